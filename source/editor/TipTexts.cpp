/*
 * Keeps the English and Spanish hover texts in two constant tables and returns them as
 * juce::String, with one function per language. A lookup casts the key to an int, takes it as the
 * row index and converts the chosen literal from UTF-8; slot tips pass through one more step that
 * may put the slot number between two pieces of text. Because the key is the index, compile-time
 * checks compare the order of both tables with the enum values. Nothing here changes at run time,
 * so the functions can be called in any order. The language switch and the export drag text have
 * no key and keep their literals in their own functions.
 */
#include "editor/TipTexts.h"

// This file is UTF-8: the Spanish tips carry their accents, and every text is
// turned into a juce::String as UTF-8 (a plain const char* would be taken as
// ASCII).

namespace
{
// One tip in both languages, as a plain aggregate: the braces of a row fill the members in this
// order. The two texts have the same type, so the compiler accepts them swapped. The pointers
// refer to string literals, which live for the whole run, so a row owns nothing.
struct TipRow
{
    // Read by the compile-time check only. rowFor goes by position and does not search for this
    // value, so it documents and proves the place of the row rather than selecting it.
    TipKey key;
    // A long text is several adjacent literals that the compiler joins without adding anything, so
    // each piece carries its own space at the break. The comma after the last piece is what ends
    // the English text: without it the Spanish pieces would be joined on and the next member would
    // be left null.
    const char* english;
    // Belongs to the same control as the English text beside it. No check compares the two, so a
    // range or behaviour changed in one has to be changed by hand in the other.
    const char* spanish;
};

// In registration order. The wording follows the window: English tips name the
// controls in English, Spanish tips by their Spanish captions, and the captions
// that stay English on the panel (Threshold, Max Level, Retrigger, Scan, Low
// Cut, High Cut, Output) keep their names in both.
constexpr TipRow rows[] = {
    { TipKey::hitScope,
      "Monitor of the last 4 seconds: the level of the detection signal and every hit with its velocity (a grey "
      "cross is a hit rejected as bleed). Drag the dashed Threshold and Max Level lines to set them by eye.",
      "Monitor de los últimos 4 segundos: el nivel de la señal de detección y cada golpe con su velocity (una cruz "
      "gris es un golpe rechazado como bleed). Arrastrá las líneas punteadas de Threshold y Max Level para "
      "ajustarlas a ojo." },

    { TipKey::hitReadout,
      "Last hit: its velocity (1 to 127) in large digits and as a bar, the note being sent and the number of hits. "
      "With Reject Bleed on it also shows how similar the last hit was to the fingerprint (0 to 1) and how many hits "
      "were rejected. It flashes red on every hit.",
      "Último golpe: su velocity (1 a 127) en números grandes y en una barra, la nota que se manda y la cantidad de "
      "golpes. Con Rechazar bleed encendido muestra también qué tan parecido fue el último golpe a la huella (0 a 1) "
      "y cuántos golpes se rechazaron. Destella en rojo con cada golpe." },

    { TipKey::threshold,
      "Threshold, -60 to 0 dB: the level the filtered detection signal has to exceed for a hit to start. Anything "
      "quieter is ignored, and a hit right at the threshold gets Vel Min. You can also drag its dashed line on the "
      "monitor.",
      "Threshold, -60 a 0 dB: el nivel que tiene que superar la señal de detección filtrada para que empiece un "
      "golpe. Lo que quede por debajo se ignora, y un golpe justo en el umbral sale con Vel Min. También podés "
      "arrastrar su línea punteada en el monitor." },

    { TipKey::maxLevel,
      "Max Level, -40 to 0 dB: the peak that gets Vel Max. Hits between Threshold and Max Level are spread from Vel "
      "Min to Vel Max along the Curve. Set it to your loudest hit, or drag its dashed line on the monitor.",
      "Max Level, -40 a 0 dB: el pico que sale con Vel Max. Los golpes entre Threshold y Max Level se reparten de Vel "
      "Min a Vel Max según la Curva. Ponelo en tu golpe más fuerte, o arrastrá su línea punteada en el monitor." },

    { TipKey::scan,
      "Scan, 0.5 to 10 ms: how long after the attack the detector looks for the hit's peak, which sets the velocity. "
      "Longer catches slow peaks better, but the note and the sample come that much later.",
      "Scan, 0.5 a 10 ms: cuánto tiempo después del ataque el detector busca el pico del golpe, que define la "
      "velocity. Más largo agarra mejor los picos lentos, pero la nota y la muestra llegan ese tiempo más tarde." },

    { TipKey::retrigger,
      "Retrigger, 5 to 250 ms: dead time after a hit, and how fast the previous hit's level fades as the bar a new "
      "hit has to beat. Stops ringing and bleed from retriggering.",
      "Retrigger, 5 a 250 ms: tiempo muerto después de un golpe y qué tan rápido decae el nivel del golpe anterior, "
      "que es lo que tiene que superar uno nuevo. Evita que el ring o el bleed retriggueen." },

    { TipKey::lowCut,
      "Low Cut, 20 Hz to 5 kHz: a 24 dB/oct high-pass on the detection signal only, so that rumble or the kick's "
      "bleed does not trigger. The audio you hear is never filtered; the monitor shows the filter curve while you "
      "turn it.",
      "Low Cut, 20 Hz a 5 kHz: un filtro pasaaltos de 24 dB/oct solo sobre la señal de detección, para que el "
      "retumbe o el bleed del bombo no disparen. El audio que escuchás nunca se filtra; el monitor muestra la curva "
      "del filtro mientras lo girás." },

    { TipKey::highCut,
      "High Cut, 100 Hz to 20 kHz: a 24 dB/oct low-pass on the detection signal only, to keep cymbals and hi-hat out "
      "of the detection. It always stays at least 1.3 times the Low Cut; the audio you hear is never filtered.",
      "High Cut, 100 Hz a 20 kHz: un filtro pasabajos de 24 dB/oct solo sobre la señal de detección, para dejar los "
      "platos y el hi-hat fuera de la detección. Siempre queda al menos en 1.3 veces el Low Cut; el audio que "
      "escuchás nunca se filtra." },

    { TipKey::attack,
      "Attack, 1 to 12 dB: how far the attack has to jump above the recent average level to count as a new hit. "
      "Lower catches soft hits in fast playing; higher ignores swells, ringing and slow bleed.",
      "Ataque, 1 a 12 dB: cuánto tiene que saltar el ataque sobre el nivel promedio reciente para contar como golpe "
      "nuevo. Más bajo agarra golpes suaves en pasajes rápidos; más alto ignora crecidas, el ring y el bleed lento." },

    { TipKey::listen,
      "Listen Detection: the output becomes the mono detection signal as the detector hears it (after Low Cut and "
      "High Cut), instead of the original and the samples. Use it to set the filters by ear, then turn it off.",
      "Oír detección: la salida pasa a ser la señal de detección en mono, tal como la oye el detector (después del "
      "Low Cut y el High Cut), en lugar del original y las muestras. Usalo para ajustar los filtros de oído y después "
      "apagalo." },

    { TipKey::calibrate,
      "Listens for about 6 seconds and sets Threshold and Max Level for you: Max Level is the loudest hit it heard, "
      "and the threshold sits above the noise floor. Play from soft to loud, with pauses between hits.",
      "Escucha unos 6 segundos y ajusta Threshold y Max Level solos: el Max Level es el golpe más fuerte que oyó y el "
      "umbral queda sobre el ruido de fondo. Tocá de suave a fuerte, con pausas entre golpes." },

    { TipKey::autoSetup,
      "Auto: listens to about 10 seconds of the track and sets the detection from it: Threshold under the softest "
      "hit of this drum, Max Level, Retrigger and, when the bleed of other drums sounds different, the fingerprint "
      "with Reject Bleed, Match and Window (and the filters, if changing them is what tells them apart). Play the "
      "track with soft and loud hits; click again to cancel. DESHACER takes it back.",
      "Auto: escucha unos 10 segundos de la pista y ajusta la detección con lo que oyó: el Threshold bajo el golpe "
      "más suave de este tambor, el Max Level, el Retrigger y, si el bleed de los otros tambores suena distinto, la "
      "huella con Rechazar bleed, Parecido mínimo y Ventana (y los filtros, si cambiarlos es lo que los separa). "
      "Pasá la pista con golpes suaves y fuertes; otro click cancela. DESHACER lo vuelve atrás." },

    { TipKey::undoAutoSetup,
      "Undo: takes back the last AUTO in one click: the settings it changed and the fingerprint return to what they "
      "were before it (a knob you moved since keeps your value). Dimmed while there is nothing to undo.",
      "Deshacer: vuelve atrás el último AUTO en un click: los ajustes que cambió y la huella vuelven a lo que eran "
      "antes (una perilla que moviste después queda como la dejaste). Atenuado mientras no hay nada que deshacer." },

    { TipKey::velMin,
      "Vel Min, 1 to 127: the velocity sent for a hit right at the Threshold. Louder hits rise from here to Vel Max "
      "at Max Level.",
      "Vel Min, 1 a 127: la velocity que sale para un golpe justo en el Threshold. Los golpes más fuertes suben desde "
      "acá hasta Vel Max en el Max Level." },

    { TipKey::velMax,
      "Vel Max, 1 to 127: the velocity sent for a hit at Max Level or louder. With Fixed Velocity on, every hit gets "
      "this velocity.",
      "Vel Max, 1 a 127: la velocity que sale para un golpe en el Max Level o más fuerte. Con Velocity fija "
      "encendida, todos los golpes salen con esta velocity." },

    { TipKey::curve,
      "Curve, -1 to +1: the shape of the velocity response between Threshold and Max Level. 0 is linear; negative "
      "values make soft hits louder, positive values give more dynamics.",
      "Curva, -1 a +1: la forma de la respuesta de velocity entre Threshold y Max Level. 0 es lineal; los valores "
      "negativos suben los golpes suaves y los positivos dan más dinámica." },

    { TipKey::fixedVelocity,
      "Fixed Velocity: every hit goes out with the Vel Max velocity, however hard it was played. Max Level, Vel Min "
      "and Curve then have no effect and are dimmed.",
      "Velocity fija: todos los golpes salen con la velocity de Vel Max, sin importar la fuerza. Max Level, Vel Min y "
      "Curva dejan de tener efecto y se ven atenuados." },

    { TipKey::note,
      "Note, 0 to 127: the MIDI note sent for every hit (38, D2, is the snare in General MIDI). With MIDI IN on NOTE, "
      "incoming notes of this number play the samples.",
      "Nota, 0 a 127: la nota MIDI que se manda con cada golpe (38, D2, es el redoblante en General MIDI). Con MIDI IN "
      "en NOTA, las notas entrantes de este número tocan las muestras." },

    { TipKey::channel,
      "Channel, 1 to 16: the MIDI channel of the notes sent for hits. Drum instruments usually listen on channel 10.",
      "Canal, 1 a 16: el canal MIDI de las notas que se mandan con cada golpe. Los instrumentos de batería suelen "
      "escuchar en el canal 10." },

    { TipKey::noteLength,
      "Note Length, 5 to 500 ms: how long each MIDI note is held before its note-off. The exported MIDI file uses it "
      "too, cut short when the next hit on the same note comes sooner.",
      "Largo de nota, 5 a 500 ms: cuánto dura cada nota MIDI antes de su note-off. El archivo MIDI exportado también "
      "lo usa, y la acorta si el golpe siguiente en la misma nota llega antes." },

    { TipKey::learn,
      "Learn: play only this instrument (8 to 12 hits, soft and loud ones) and press again to close. It closes by "
      "itself at 24 hits and sets Match just below the least alike hit it learned.",
      "Aprender: tocá solo este instrumento (unos 8 a 12 golpes, suaves y fuertes) y apretá de nuevo para cerrar. "
      "Cierra sola a los 24 y deja Parecido mínimo justo debajo del golpe aprendido menos parecido." },

    { TipKey::clearFingerprint,
      "Clear Fingerprint: forgets the learned fingerprint, so Reject Bleed lets every hit through until you learn a "
      "new one.",
      "Borrar huella: olvida la huella aprendida, así que Rechazar bleed deja pasar todos los golpes hasta que "
      "aprendas una nueva." },

    { TipKey::rejectBleed,
      "Reject Bleed: compares every hit with the learned fingerprint and drops the ones that sound different (below "
      "Match): no note, no sample, a grey cross on the monitor. Learn the fingerprint first; without one every hit "
      "passes.",
      "Rechazar bleed: compara cada golpe con la huella aprendida y descarta los que suenan distinto (por debajo de "
      "Parecido mínimo): sin nota, sin muestra y una cruz gris en el monitor. Primero aprendé la huella; sin huella "
      "pasan todos los golpes." },

    { TipKey::match,
      "Match, 0.30 to 0.99: how similar to the fingerprint a hit must be to pass while Reject Bleed is on (1 would be "
      "identical). Learning sets it when it closes; learn with soft and loud hits so both pass. Raise it if bleed "
      "still gets through, lower it if real hits are rejected.",
      "Parecido mínimo, 0.30 a 0.99: cuánto se tiene que parecer un golpe a la huella para pasar con Rechazar bleed "
      "encendido (1 sería idéntico). Aprender lo ajusta al cerrar; aprendé con golpes suaves y fuertes para que "
      "pasen los dos. Subilo si todavía pasa bleed, bajalo si se rechazan golpes buenos." },

    { TipKey::fingerprintWindow,
      "Fingerprint window, 4 to 30 ms: how much of the hit after the attack is analysed. If you change it, learn the "
      "fingerprint again. With Reject Bleed and Align Original on, the latency is the longer of this window and Scan.",
      "Ventana de la huella, 4 a 30 ms: cuánto del golpe, después del ataque, se analiza. Si la cambiás, volvé a "
      "aprender la huella. Con Rechazar bleed y Alinear original encendidos, la latencia es la más larga entre esta "
      "ventana y Scan." },

    { TipKey::fingerprintView,
      "Fingerprint: the learned sound of the hit as 12 bars from 90 Hz to 11 kHz, with a light tick per band for the "
      "last hit. The more the ticks follow the shape of the bars, the more the hit resembles the fingerprint.",
      "Huella: el sonido aprendido del golpe en 12 barras de 90 Hz a 11 kHz, con una marca clara por banda para el "
      "último golpe. Cuanto más siguen las marcas la forma de las barras, más se parece el golpe a la huella." },

    { TipKey::recordHits,
      "Record Hits: logs every detected hit with its place in the song's timeline, for the MIDI export, and a short "
      "audio take of each (up to 64), for Create Samples. Press again to stop; a new recording adds to the previous "
      "one.",
      "Grabar golpes: registra cada golpe detectado con su lugar en la línea de tiempo del tema, para exportar MIDI, "
      "y una toma corta de audio de cada uno (hasta 64), para Crear muestras. Apretá de nuevo para parar; una "
      "grabación nueva se suma a la anterior." },

    { TipKey::createSamples,
      "Create Samples: cuts the recorded takes into WAV samples (velocity layers x round-robin alternations, 8 at "
      "most) in a new folder in your Documents, under Tolvane Trigger. They are loaded into the slots with their "
      "velocity ranges, and the player switches to Replace.",
      "Crear muestras: corta las tomas grabadas en muestras WAV (capas de velocity x alternancias round-robin, hasta "
      "8) en una carpeta nueva de tus Documentos, dentro de Tolvane Trigger. Se cargan en los slots con sus rangos de "
      "velocity y el reproductor pasa a Reemplazar." },

    { TipKey::exportMidi,
      "Export MIDI: writes the recorded hits to a MIDI file, with the host's tempo and meter, in your Documents under "
      "Tolvane Trigger. The message tells you on which bar to drop it so that it lines up with the song.",
      "Exportar MIDI: escribe los golpes grabados en un archivo MIDI, con el tempo y el compás del host, en tus "
      "Documentos dentro de Tolvane Trigger. El mensaje te dice en qué compás soltarlo para que quede alineado con el "
      "tema." },

    { TipKey::clearAll,
      "Clear All: stops recording and deletes the recorded hits and audio takes. Files already exported stay on "
      "disk.",
      "Borrar todo: para la grabación y borra los golpes y las tomas de audio grabados. Los archivos ya exportados "
      "quedan en el disco." },

    { TipKey::openFolder,
      "Open Folder: shows the last exported MIDI file or sample folder in your file manager.",
      "Abrir carpeta: muestra en el explorador de archivos el último MIDI exportado o la última carpeta de "
      "muestras." },

    { TipKey::namePrefix,
      "Name: how the names of exported MIDI files and of created sample folders and samples begin. Characters that "
      "file names cannot hold are left out.",
      "Nombre: cómo empiezan los nombres de los archivos MIDI exportados y de las carpetas y muestras creadas. Los "
      "caracteres que no pueden ir en un nombre de archivo se quitan." },

    { TipKey::captureLength,
      "Length, 100 to 1000 ms: the longest audio take recorded for each hit. A take also ends at the next hit or "
      "after 40 ms of silence.",
      "Largo, 100 a 1000 ms: la toma de audio más larga que se graba por golpe. Una toma también termina con el golpe "
      "siguiente o después de 40 ms de silencio." },

    { TipKey::captureLayers,
      "Layers, 1 to 4: how many velocity layers Create Samples makes from the takes, from soft to loud. Each layer "
      "gets its own velocity range.",
      "Capas, 1 a 4: cuántas capas de velocity arma Crear muestras con las tomas, de suave a fuerte. Cada capa recibe "
      "su propio rango de velocity." },

    { TipKey::captureAlternations,
      "Alternations, 1 to 4: how many round-robin variations per layer Create Samples makes, so that repeated hits do "
      "not sound identical. Layers x alternations is kept to 8 at most.",
      "Alternancias, 1 a 4: cuántas variaciones round-robin por capa arma Crear muestras, para que los golpes "
      "repetidos no suenen idénticos. Capas x alternancias se limita a 8 como máximo." },

    { TipKey::onlyMidi,
      "Only MIDI: the plugin only sends notes and the original audio passes untouched; the built-in samples do not "
      "play. Use it to drive a sampler later in the chain.",
      "Solo MIDI: el plugin solo manda notas y el audio original pasa sin cambios; las muestras propias no suenan. "
      "Usalo para manejar un sampler que sigue en la cadena." },

    { TipKey::reinforce,
      "Reinforce: every hit plays a built-in sample on top of the original audio, whose level you set with Original.",
      "Reforzar: cada golpe toca una muestra propia encima del audio original, cuyo nivel ajustás con Original." },

    { TipKey::replace,
      "Replace: the original audio is muted and only the built-in samples sound, one per hit, chosen by velocity.",
      "Reemplazar: se silencia el audio original y suenan solo las muestras propias, una por golpe, elegida por "
      "velocity." },

    { TipKey::sampleLevel,
      "Samples, -24 to +12 dB: the level of all built-in samples in Reinforce and Replace. Each slot also has its own "
      "gain.",
      "Muestras, -24 a +12 dB: el nivel de todas las muestras propias en Reforzar y Reemplazar. Cada slot tiene además "
      "su propia ganancia." },

    { TipKey::originalLevel,
      "Original, -60 to 0 dB: the level of the original audio in Reinforce; all the way down mutes it. In Only MIDI "
      "the original passes at full level, in Replace it is muted.",
      "Original, -60 a 0 dB: el nivel del audio original en Reforzar; al mínimo se silencia. En Solo MIDI el original "
      "pasa a nivel completo y en Reemplazar se silencia." },

    { TipKey::velocityToVolume,
      "Vel>Vol, 0 to 100 %: how much the hit's velocity sets the sample's volume. At 0 % every sample plays at full "
      "level; at 100 % a velocity of 64 plays at about half.",
      "Vel>Vol, 0 a 100 %: cuánto define la velocity del golpe el volumen de la muestra. En 0 % todas suenan a nivel "
      "completo; en 100 % una velocity de 64 suena a más o menos la mitad." },

    { TipKey::sampleOffset,
      "Offset, -10 to +10 ms: moves the samples against the original. Positive = later. Negative = skips the start "
      "of the sample (recorded ones carry 3 ms of pre-roll: try -3).",
      "Desfase, -10 a +10 ms: mueve las muestras contra el audio original. Positivo = más tarde. Negativo = se salta "
      "el comienzo de la muestra (las grabadas traen 3 ms de pre-roll: probá -3)." },

    { TipKey::alignOriginal,
      "Align Original: delays the original audio by the analysis window (Scan, or with Reject Bleed on the longer of "
      "Scan and the fingerprint window) and reports that delay to the host as latency, so that audio, samples and MIDI "
      "line up at the attack. Without it, notes and samples come a few ms late.",
      "Alinear original: retrasa el audio original lo que dura la ventana de análisis (Scan o, con Rechazar bleed "
      "encendido, la más larga entre Scan y la ventana de la huella) y se lo informa al host como latencia, así el "
      "audio, las muestras y el MIDI quedan alineados en el ataque. Sin esto, las notas y las muestras llegan unos ms "
      "tarde." },

    { TipKey::cutPrevious,
      "Cut Previous: each new hit fades out the samples still ringing, in 4 ms, as its own starts. Good for long "
      "samples that should not pile up.",
      "Cortar anterior: cada golpe nuevo apaga en 4 ms las muestras que siguen sonando mientras arranca la suya. "
      "Sirve para muestras largas que no se tienen que apilar." },

    { TipKey::invertPolarity,
      "Invert Polarity: plays the samples with inverted polarity; the original audio is not inverted. Try it when "
      "samples and original sound thin together.",
      "Invertir fase: toca las muestras con la polaridad invertida; el audio original no se invierte. Probalo si la "
      "muestra y el original juntos suenan finitos." },

    { TipKey::midiIn,
      "MIDI IN: plays the built-in samples with the MIDI notes that reach the plugin. NO ignores MIDI, NOTE listens "
      "only to the configured note, ALL takes any note. Needs Reinforce or Replace; the notes it plays are consumed, "
      "the rest pass through.",
      "MIDI IN: toca las muestras propias con las notas MIDI que llegan al plugin. NO ignora el MIDI, NOTA escucha "
      "solo la nota configurada, TODAS toma cualquiera. Necesita Reforzar o Reemplazar; las notas que toca se "
      "consumen, el resto pasa de largo." },

    { TipKey::mode,
      "Switch between the common mode (only the essentials) and the advanced mode (every control: filters, "
      "velocity, fingerprint, capture and all 8 samples). Hidden settings keep working.",
      "Cambia entre el modo común (solo lo esencial) y el avanzado (todos los controles: filtros, velocity, huella, "
      "captura y las 8 muestras). Lo que queda oculto sigue funcionando." },

    { TipKey::showAdvanced,
      "Show Advanced: some hidden advanced settings are not at their defaults (the ones listed here). Opens the "
      "advanced mode to see and change them.",
      "Ver avanzado: hay ajustes avanzados ocultos que no están en su valor por defecto (los de esta lista). Abre el "
      "modo avanzado para verlos y cambiarlos." },

    { TipKey::outputTrim,
      "Output, -24 to +12 dB: the final level of everything that leaves the plugin: original, samples or the "
      "detection signal.",
      "Output, -24 a +12 dB: el nivel final de todo lo que sale del plugin: original, muestras o la señal de "
      "detección." },

    { TipKey::bypass,
      "Bypass: the audio passes through untouched (the dot goes grey).",
      "Bypass: el audio pasa sin tocarse (el punto se pone gris)." },
};

// The table is declared without a size, so its length is the number of rows written. This comes
// first because the check below walks exactly numTipKeys rows: a shorter table would be indexed
// past its end, and the surplus rows of a longer one would not be looked at.
static_assert (sizeof (rows) / sizeof (rows[0]) == numTipKeys);

// Compares each position with the key stored there and gives up at the first difference. With the
// rows for hitReadout and threshold swapped, position 1 would hold threshold, whose value is 2,
// and the result would be false. It is constexpr so that the assertion after it can run it during
// the build, at no cost when the plug-in runs.
constexpr bool rowsFollowTheKeys()
{
    // The assertion on the length has already shown that numTipKeys equals the number of rows, so
    // the index stays inside the table. The position is cast to a TipKey to compare two values of
    // the same type.
    for (int i = 0; i < numTipKeys; ++i)
        if (rows[i].key != (TipKey) i)
            return false;
    // Getting here also rules out duplicates and gaps: a key written twice would sit at one
    // position that is not its value, and the loop would have returned there.
    return true;
}

// rowFor relies on this to use a key directly as an index. Without it a row inserted in the wrong
// place would still compile, and from there on controls would show the tip of a neighbour. A new
// key therefore needs its row at the position of its value in the enum.
static_assert (rowsFollowTheKeys(), "the tip rows must be in registration order, one per key");

// One tip of the sample slots, in one of two shapes. Either the text is cut in two around the slot
// number, as for slotButton, or the prefix holds the complete text and the suffix is null, as in
// the other four rows. slotText tells the shapes apart by the suffix alone.
struct SlotRow
{
    // Serves the order check, like the key of TipRow; slotRowFor finds the row by position.
    SlotTipKey key;
    // The slot tips that name their slot are built as prefix + N + suffix.
    const char* englishPrefix;
    // Null means that the prefix is already the whole tip and the slot number is left out. It is
    // the only marker for that, so a row without a number has to say nullptr here.
    const char* englishSuffix;
    // The Spanish sentence is cut independently of the English one, so the number can stand
    // wherever Spanish grammar wants it.
    const char* spanishPrefix;
    // Tested separately from the English suffix. Both are null or both are set in each row, which
    // keeps the number present in both languages or absent from both.
    const char* spanishSuffix;
};

// Rows stand in the order of the SlotTipKey values, because the value is the index. For slot 3 the
// first row gives "Sample slot 3: click to choose a file..." and "Slot de muestra 3: click para
// elegir..."; the space before the number belongs to the prefix and the colon after it to the
// suffix. The remaining rows read the same for every slot.
constexpr SlotRow slotRows[] = {
    { SlotTipKey::slotButton,
      "Sample slot ", ": click to choose a file, or drop audio files on the window. Right-click for more options.",
      "Slot de muestra ",
      ": click para elegir un archivo, o soltá archivos de audio en la ventana. Click derecho para más opciones." },

    { SlotTipKey::velLo,
      "Lowest velocity this sample responds to (double-click to type it). Samples with the same range take turns "
      "(round-robin).",
      nullptr,
      "Velocity mínima a la que responde esta muestra (doble click para escribirla). Las muestras con el mismo rango "
      "se turnan (round-robin).",
      nullptr },

    { SlotTipKey::velHi,
      "Highest velocity this sample responds to (double-click to type it). Samples with the same range take turns "
      "(round-robin).",
      nullptr,
      "Velocity máxima a la que responde esta muestra (doble click para escribirla). Las muestras con el mismo rango "
      "se turnan (round-robin).",
      nullptr },

    { SlotTipKey::gain,
      "Gain of this sample in dB, -24 to +12 (double-click to type it).", nullptr,
      "Ganancia de esta muestra en dB, de -24 a +12 (doble click para escribirla).", nullptr },

    { SlotTipKey::tune,
      "Tuning of this sample in semitones, -12 to +12 (double-click to type it).", nullptr,
      "Afinación de esta muestra en semitonos, de -12 a +12 (doble click para escribirla).", nullptr },
};

// The same position check for the slot table, with its bound taken from the table itself. velLo
// has to be at position 1 and velHi at position 2, for instance; exchanging the two rows makes it
// return false at position 1.
constexpr bool slotRowsFollowTheKeys()
{
    // The division gives the number of rows, 5, as an unsigned size; the cast to int keeps the
    // comparison with the signed counter free of mixed signs.
    for (int i = 0; i < (int) (sizeof (slotRows) / sizeof (slotRows[0])); ++i)
        if (slotRows[i].key != (SlotTipKey) i)
            return false;
    // From here slotRowFor may treat the value of any key that has a row as its index.
    return true;
}

// Stops the build when a slot row is out of place. The velocity tips differ by little more than
// one word, so an exchange of "Lowest" and "Highest" would be easy to miss on screen.
static_assert (slotRowsFollowTheKeys(), "the slot rows must follow SlotTipKey");

// The one place where a literal becomes a juce::String, used for every text returned from here,
// plain ASCII ones included. The pointer has to be non-null and the text zero-terminated, since no
// length goes with it. The String keeps its own copy of the characters, so the result does not
// depend on the table.
juce::String utf8 (const char* text)
{
    // The wrapper only labels the bytes as UTF-8 and copies nothing itself. It makes the two bytes
    // of "ó" (C3 B3) one character; read byte by byte they would become two wrong ones.
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Finds the row by direct indexing, with no search, which holds only because the assertions above
// tie positions to keys. The reference points into the constant table, so it stays valid for the
// whole run and callers need not copy the row.
const TipRow& rowFor (TipKey key)
{
    // jlimit wants its three arguments in one type, so the key becomes an int before it is checked
    // and limited.
    const auto index = (int) key;
    // Reports a value that is no key, such as a cast from a loop that ran one step too far:
    // numTipKeys itself already fails. It checks in debug builds; a release build normally goes
    // straight on to the limit below.
    jassert (index >= 0 && index < numTipKeys);
    // Keeps the access inside the table whatever value was cast to a TipKey. A value of -1 gives
    // the first row, hitScope, and numTipKeys gives the last one, bypass: the wrong text, but no
    // read outside the array.
    return rows[juce::jlimit (0, numTipKeys - 1, index)];
}

// The counterpart of rowFor for the slot table, with the same contract: a reference into constant
// data, an assertion in debug builds and a limited index otherwise. Which slot is meant plays no
// part here; the slot number enters later, in slotText.
const SlotRow& slotRowFor (SlotTipKey key)
{
    // Counted from the table, so the limits below follow when a row is added. With the present 5
    // rows the valid indices are 0 to 4.
    constexpr auto count = (int) (sizeof (slotRows) / sizeof (slotRows[0]));
    const auto index = (int) key;
    // Checked before the limit is applied, because afterwards a bad key could no longer be told
    // from a good one.
    jassert (index >= 0 && index < count);
    // A key value of 7 would end at index 4, the tune row, and -2 at index 0, the slotButton row.
    return slotRows[juce::jlimit (0, count - 1, index)];
}

// Puts a slot tip together for either language; the caller chooses the language by the pair of
// pieces it passes. The number is printed exactly as given, with no offset and no range check, so
// callers pass the number the user should read, not a zero-based index.
juce::String slotText (const char* prefix, const char* suffix, int slotNumber)
{
    // Has to come before the pieces are joined, since utf8 needs a real pointer. The velocity,
    // gain and tune tips leave here, and their slot number goes unused.
    if (suffix == nullptr)
        return utf8 (prefix);
    // Each piece is converted before the joining, so that + works on juce::Strings. On the raw
    // pointer, adding the number would move the pointer instead of appending digits. Nothing is
    // inserted around the number: "Slot de muestra ", 3 and ": click para..." supply their own
    // space and colon.
    return utf8 (prefix) + juce::String (slotNumber) + utf8 (suffix);
}
} // namespace

// Builds a new string from the literal on each call. The language is fixed by the choice of
// function; the stored language setting is not consulted here, so the caller decides which of the
// two to ask for.
juce::String tipEnglish (TipKey key)
{
    return utf8 (rowFor (key).english);
}

// Reads the same row as tipEnglish, so for one key the two functions describe the same control,
// also when the key is out of range and the index had to be limited.
juce::String tipSpanish (TipKey key)
{
    return utf8 (rowFor (key).spanish);
}

// The slot number matters only for a row that has a suffix: slotButton with 3 names slot 3, while
// gain returns the same text for any number.
juce::String slotTipEnglish (SlotTipKey key, int slotNumber)
{
    // Bound by reference to the constant table; the row outlives the call, so no copy is needed.
    const auto& row = slotRowFor (key);
    // Both pieces have to come from the same language and in this order. All four text members are
    // plain char pointers, so the compiler would not notice a mixture.
    return slotText (row.englishPrefix, row.englishSuffix, slotNumber);
}

// Follows the same path as slotTipEnglish with the Spanish pair of pieces. For tune and slot 5 the
// suffix is null, so the result is the full "Afinación de esta muestra..." text without a 5 in it.
juce::String slotTipSpanish (SlotTipKey key, int slotNumber)
{
    const auto& row = slotRowFor (key);
    return slotText (row.spanishPrefix, row.spanishSuffix, slotNumber);
}

// This tip stands outside the table: it has no TipKey, does not count towards numTipKeys and is
// not covered by the order checks, so its text can be edited without touching the enum.
juce::String languageSwitchTipEnglish()
{
    return utf8 ("Language of these hover tips: English / Spanish");
}

// Needs the UTF-8 conversion for "inglés" and "español". It is paired with the English version by
// name only, so the two have to be kept in step by hand.
juce::String languageSwitchTipSpanish()
{
    return utf8 ("Idioma de estos textos de ayuda: inglés / español");
}

// Describes the gesture that ExportDragSource::mouseDrag carries out. That code accepts a file or
// a folder, hence the two cases in the text, and starts nothing until an existing one is
// available, hence "After". If the conditions for dragging change there, this wording has to
// follow.
juce::String exportDragTipEnglish()
{
    // The two literals form a single argument; the space before the closing quote of the first
    // keeps "folder)" and "to" apart.
    return utf8 ("After EXPORTAR MIDI or CREAR MUESTRAS, drag this text onto a track of your DAW (or into a folder) "
                 "to take the MIDI file or the folder of samples along.");
}

// The Spanish side of the drag tip, also without a key or a table row. It states the same
// condition and the same two results as the English one, and a change to either belongs in both.
juce::String exportDragTipSpanish()
{
    // "Después" and "arrastrá" hold characters outside ASCII, so this text too has to go through
    // utf8 rather than straight into a juce::String.
    return utf8 ("Después de EXPORTAR MIDI o CREAR MUESTRAS, arrastrá este texto a una pista de tu DAW (o a una "
                 "carpeta) para llevarte el archivo MIDI o la carpeta de muestras.");
}

#pragma once

// The window's own words, in one place: its labels and button texts are
// Spanish whatever language the hover tips use, and the tests quote these
// same constants.
namespace EditorTexts
{
// Mode switch and the hint row.
inline constexpr const char* advancedMode = "AVANZADO";
inline constexpr const char* commonMode = "MODO COMUN";
inline constexpr const char* showAdvanced = "VER AVANZADO";

// Section names; the headers read "[ " + name + " ]".
inline constexpr const char* detectionSection = "DETECCION";
inline constexpr const char* velocitySection = "VELOCITY";
inline constexpr const char* midiOutSection = "MIDI DE SALIDA";
inline constexpr const char* playerSection = "REPRODUCTOR PROPIO";
inline constexpr const char* fingerprintSection = "HUELLA DEL GOLPE";
inline constexpr const char* captureSection = "CAPTURA: MUESTRAS Y MIDI";
// Carries its own brackets, unlike the section names above; putting it through the same header
// pattern would double them.
inline constexpr const char* outputCaption = "[ OUTPUT ]";

// Knob captions.
inline constexpr const char* thresholdKnob = "THRESHOLD";
inline constexpr const char* maxLevelKnob = "MAX LEVEL";
inline constexpr const char* scanKnob = "SCAN";
inline constexpr const char* retriggerKnob = "RETRIGGER";
inline constexpr const char* lowCutKnob = "LOW CUT";
inline constexpr const char* highCutKnob = "HIGH CUT";
inline constexpr const char* onsetKnob = "ATAQUE";
inline constexpr const char* minVelKnob = "VEL MIN";
inline constexpr const char* maxVelKnob = "VEL MAX";
inline constexpr const char* curveKnob = "CURVA";
inline constexpr const char* noteKnob = "NOTA";
inline constexpr const char* channelKnob = "CANAL";
inline constexpr const char* noteLenKnob = "LARGO NOTA";
inline constexpr const char* sampleLevelKnob = "MUESTRAS";
inline constexpr const char* origLevelKnob = "ORIGINAL";
inline constexpr const char* velSensKnob = "VEL>VOL";
inline constexpr const char* sampleOffsetKnob = "DESFASE";
inline constexpr const char* matchKnob = "PARECIDO MIN";
inline constexpr const char* fpWindowKnob = "VENTANA";
inline constexpr const char* capLengthKnob = "LARGO";
inline constexpr const char* capLayersKnob = "CAPAS";
inline constexpr const char* capRRKnob = "ALTERNAN.";

// Buttons.
inline constexpr const char* listen = "OIR DETECCION";
inline constexpr const char* calibrate = "CALIBRAR";
inline constexpr const char* autoSetup = "AUTO";
inline constexpr const char* undoAutoSetup = "DESHACER";
inline constexpr const char* fixedVel = "VELOCITY FIJA";
inline constexpr const char* learn = "APRENDER";
inline constexpr const char* clearFingerprint = "BORRAR HUELLA";
inline constexpr const char* rejectBleed = "RECHAZAR BLEED";
inline constexpr const char* record = "GRABAR GOLPES";
inline constexpr const char* createSamples = "CREAR MUESTRAS";
inline constexpr const char* exportMidi = "EXPORTAR MIDI";
inline constexpr const char* clearAll = "BORRAR TODO";
inline constexpr const char* revealFolder = "ABRIR CARPETA";
inline constexpr const char* midiOnly = "SOLO MIDI";
inline constexpr const char* reinforce = "REFORZAR";
inline constexpr const char* replace = "REEMPLAZAR";
inline constexpr const char* align = "ALINEAR ORIGINAL";
inline constexpr const char* choke = "CORTAR ANTERIOR";
inline constexpr const char* polarity = "INVERTIR FASE";
// Shares its "MIDI IN: " beginning with midiInNote and midiInAll in StatusTexts; a change to the
// wording has to reach the three of them.
inline constexpr const char* midiInOff = "MIDI IN: NO";

// The file name prefix field and its caption.
inline constexpr const char* nameCaption = "NOMBRE";
// This is a value and not a label: it goes into file names, so it should keep to characters that
// file systems accept.
inline constexpr const char* defaultNamePrefix = "Golpe";

// Captions over the slot value boxes (advanced mode).
inline constexpr const char* velLoCaption = "VEL LO";
inline constexpr const char* velHiCaption = "VEL HI";
inline constexpr const char* gainCaption = "GAIN dB";
inline constexpr const char* tuneCaption = "TUNE st";

// Captions over slots 1 and 2 in common mode, followed by their velocity range.
inline constexpr const char* softSlotCaption = "MUESTRA 1: GOLPES SUAVES";
inline constexpr const char* hardSlotCaption = "MUESTRA 2: GOLPES FUERTES";

// The brand line after the logos.
inline constexpr const char* brandWord = "TRIGGER";
} // namespace EditorTexts

// What the refresh writes: button texts while a command runs and the status
// lines. Numbers are put in between by the refresh.
namespace StatusTexts
{
// The bracket is left open on purpose: the text that follows has to supply the value and the
// closing bracket. The same goes for closeLearning, stopRecording and advancedActive.
inline constexpr const char* cancelCalibration = "CANCELAR (";
inline constexpr const char* calibrationListening = "Toca de suave a fuerte: va midiendo el piso y el golpe mas fuerte.";
// The 6 s is typed into the sentence, as is the 24 in learningNow. Neither follows a constant, so
// a change of those limits means editing the words by hand.
inline constexpr const char* calibrationNotYet = "Toca unos 6 s (suave a fuerte) y ajusta Threshold y Max Level solo.";
inline constexpr const char* calibrationNoHits = "No oi golpes: sube el nivel de entrada o toca mas fuerte.";

// AUTO shares the status line with CALIBRAR: the one used last speaks there.
// Its outcome is put together from the pieces below (AutoSetupStatus.cpp).
// These texts hold accented letters: they are UTF-8 and read as such.
inline constexpr const char* cancelAutoSetup = cancelCalibration;
inline constexpr const char* autoListening =
    "AUTO escuchando: pasa la pista con el tambor tocando, golpes suaves y fuertes.";
inline constexpr const char* autoCancelled = "AUTO cancelado: no cambió nada.";
inline constexpr const char* autoUndone = "AUTO deshecho: volvieron los ajustes y la huella de antes.";
inline constexpr const char* autoDone = "AUTO: umbral ";
inline constexpr const char* autoMaxLevel = ", máximo ";
inline constexpr const char* autoRetrigger = ", retrigger ";
inline constexpr const char* autoFilters = ", filtros ";
inline constexpr const char* autoFiltersTo = " a ";
inline constexpr const char* autoRejectBleed = ", rechazo de bleed (parecido ";
inline constexpr const char* autoWindow = ", ventana ";
inline constexpr const char* autoNoRejectBleed = ", sin rechazo de bleed";
inline constexpr const char* autoOwnHits = ": ";
inline constexpr const char* autoOwnHitsWord = " golpes propios, ";
inline constexpr const char* autoOtherHits = " de bleed";
inline constexpr const char* autoNoOtherHits = "sin bleed";
// After a change, when the settings before it gave a note on none of them.
inline constexpr const char* autoNothingBefore =
    ". Antes no daba nota en ninguno: si el tambor no sonaba, DESHACER.";
inline constexpr const char* autoFailed = "AUTO no cambió nada: ";
// Settings that already did as well as anything AUTO tried stay as they were.
inline constexpr const char* autoKept = "AUTO no encontró nada mejor que los ajustes de ahora y los dejó como estaban";
// Why AUTO set nothing, one text per reason (after autoFailed).
inline constexpr const char* autoSilence = "no oyó golpes. Sube el nivel de entrada o pasa un tramo con el tambor.";
inline constexpr const char* autoTooFewHits = "oyó muy pocos golpes (";
inline constexpr const char* autoTooFewHitsEnd = "). Pasa un tramo donde toque más.";
inline constexpr const char* autoFloorTooHot = "el ruido de fondo (";
inline constexpr const char* autoFloorTooHotEnd = ") queda muy cerca de los golpes.";
inline constexpr const char* autoNoDominantDrum =
    "ningún tambor se destaca del resto (¿un overhead o un room?).";
inline constexpr const char* autoInterrupted =
    "se cortó la escucha (cambió la frecuencia de muestreo o se cargó otro estado).";
inline constexpr const char* autoUnknown = "no pudo decidir con lo que oyó.";

inline constexpr const char* closeLearning = "CERRAR (";
inline constexpr const char* learningNow = "Aprendiendo: toca solo este instrumento (cierra sola a los 24).";
inline constexpr const char* noFingerprint = "Sin huella.";

inline constexpr const char* stopRecording = "PARAR (";
// The line break at the end puts whatever is appended on a second line.
inline constexpr const char* recordingNow = "GRABANDO...\n";
// Quotes the caption of the record button in capitals; renaming that button without this sentence
// would send the user looking for a label that is gone.
inline constexpr const char* nothingRecorded = "Sin golpes grabados. Apreta GRABAR GOLPES y toca (o pasa tu pista).";
inline constexpr const char* noAudioTakes = "Sin tomas de audio";

// Ends in a space, ready for the note to follow, whereas midiInAll is complete as it stands.
inline constexpr const char* midiInNote = "MIDI IN: NOTA ";
inline constexpr const char* midiInAll = "MIDI IN: TODAS";

// Three hints in the order MIDI only, reinforce, replace, so the position in the array is the
// mode. Neighbouring literals without a comma join into one string; a comma lost between two hints
// would merge them and shift the later ones.
inline constexpr const char* modeHintAdvanced[] = {
    "Solo MIDI: manda notas con velocity a lo que sigue en la cadena (un sampler). Para sonar sin otro plugin, "
    "elegi Reforzar o Reemplazar y carga muestras.",
    "Reforzar: el audio original suena junto con la muestra de la capa que corresponde a la fuerza del golpe. "
    "Con ALINEAR ORIGINAL coinciden en tiempo.",
    "Reemplazar: se silencia el original y suena solo la muestra. Varias muestras con el mismo rango de velocity "
    "se turnan (round-robin).",
};
// Shorter hints in the same order as modeHintAdvanced, so that one mode index can serve both
// arrays.
inline constexpr const char* modeHintCommon[] = {
    "Solo MIDI: manda notas con velocity a lo que sigue en la cadena.",
    "Reforzar: suena el original junto con la muestra.",
    "Reemplazar: suena solo la muestra.",
};
// Starts with a line break so that it can be added straight after a mode hint. Its numbering has
// to agree with softSlotCaption and hardSlotCaption: 1 for soft hits, 2 for hard ones.
inline constexpr const char* modeHintDropSamples =
    "\nArrastra un archivo a cada muestra: la 1 suena con los golpes suaves y la 2 con los fuertes.";

inline constexpr const char* advancedActive = "AVANZADO ACTIVO (";
inline constexpr const char* slotsGainTune = "Gain / afinacion de muestras";
} // namespace StatusTexts

/*
 * Checks the wording of the hover tips in English and Spanish, from exact text down to
 * punctuation, encoding and the numeric ranges they name. The tips come from lookup functions that
 * take a key and, for the sample slots, also a slot number from 1 to 8. Some tests compare against
 * literal copies kept here; others gather the tips through one helper and apply general rules to
 * them. The last test derives the expected range text from the parameters of a live processor, so
 * a changed range and its tip have to be edited together.
 */
#include <gtest/gtest.h>

#include "editor/TipTexts.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <cmath>
#include <set>
#include <string>
#include <tuple>

// This file is UTF-8, like the tips it checks.

namespace
{
// Holds plain char pointers rather than juce::String, so the expected bytes stay exactly as they
// stand in the source and are not decoded before the comparison.
struct QuotedRow
{
    TipKey key;
    const char* english;
    const char* spanish;
};

// The rows whose wording is given, to the character.
const QuotedRow quotedRows[] = {
    { TipKey::hitScope,
      "Monitor of the last 4 seconds: the level of the detection signal and every hit with its velocity (a grey cross "
      "is a hit rejected as bleed). Drag the dashed Threshold and Max Level lines to set them by eye.",
      "Monitor de los últimos 4 segundos: el nivel de la señal de detección y cada golpe con su velocity (una cruz gris "
      "es un golpe rechazado como bleed). Arrastrá las líneas punteadas de Threshold y Max Level para ajustarlas a "
      "ojo." },
    { TipKey::retrigger,
      "Retrigger, 5 to 250 ms: dead time after a hit, and how fast the previous hit's level fades as the bar a new hit "
      "has to beat. Stops ringing and bleed from retriggering.",
      "Retrigger, 5 a 250 ms: tiempo muerto después de un golpe y qué tan rápido decae el nivel del golpe anterior, que "
      "es lo que tiene que superar uno nuevo. Evita que el ring o el bleed retriggueen." },
    { TipKey::calibrate,
      "Listens for about 6 seconds and sets Threshold and Max Level for you: Max Level is the loudest hit it heard, and "
      "the threshold sits above the noise floor. Play from soft to loud, with pauses between hits.",
      "Escucha unos 6 segundos y ajusta Threshold y Max Level solos: el Max Level es el golpe más fuerte que oyó y el "
      "umbral queda sobre el ruido de fondo. Tocá de suave a fuerte, con pausas entre golpes." },
    { TipKey::learn,
      "Learn: play only this instrument (8 to 12 hits, soft and loud ones) and press again to close. It closes by "
      "itself at 24 hits and sets Match just below the least alike hit it learned.",
      "Aprender: tocá solo este instrumento (unos 8 a 12 golpes, suaves y fuertes) y apretá de nuevo para cerrar. "
      "Cierra sola a los 24 y deja Parecido mínimo justo debajo del golpe aprendido menos parecido." },
    { TipKey::fingerprintWindow,
      "Fingerprint window, 4 to 30 ms: how much of the hit after the attack is analysed. If you change it, learn the "
      "fingerprint again. With Reject Bleed and Align Original on, the latency is the longer of this window and Scan.",
      "Ventana de la huella, 4 a 30 ms: cuánto del golpe, después del ataque, se analiza. Si la cambiás, volvé a "
      "aprender la huella. Con Rechazar bleed y Alinear original encendidos, la latencia es la más larga entre esta "
      "ventana y Scan." },
    { TipKey::sampleOffset,
      "Offset, -10 to +10 ms: moves the samples against the original. Positive = later. Negative = skips the start of "
      "the sample (recorded ones carry 3 ms of pre-roll: try -3).",
      "Desfase, -10 a +10 ms: mueve las muestras contra el audio original. Positivo = más tarde. Negativo = se salta el "
      "comienzo de la muestra (las grabadas traen 3 ms de pre-roll: probá -3)." },
    { TipKey::midiIn,
      "MIDI IN: plays the built-in samples with the MIDI notes that reach the plugin. NO ignores MIDI, NOTE listens "
      "only to the configured note, ALL takes any note. Needs Reinforce or Replace; the notes it plays are consumed, "
      "the rest pass through.",
      "MIDI IN: toca las muestras propias con las notas MIDI que llegan al plugin. NO ignora el MIDI, NOTA escucha solo "
      "la nota configurada, TODAS toma cualquiera. Necesita Reforzar o Reemplazar; las notas que toca se consumen, el "
      "resto pasa de largo." },
    { TipKey::mode,
      "Switch between the common mode (only the essentials) and the advanced mode (every control: filters, velocity, "
      "fingerprint, capture and all 8 samples). Hidden settings keep working.",
      "Cambia entre el modo común (solo lo esencial) y el avanzado (todos los controles: filtros, velocity, huella, "
      "captura y las 8 muestras). Lo que queda oculto sigue funcionando." },
    { TipKey::bypass, "Bypass: the audio passes through untouched (the dot goes grey).",
      "Bypass: el audio pasa sin tocarse (el punto se pone gris)." },
};

// Compared as UTF-8 bytes, so a wrong decoding on both sides cannot pass.
::testing::AssertionResult sameText (const juce::String& actual, const char* expectedUtf8)
{
    // toStdString gives the UTF-8 bytes of the string, so an accented letter counts as its two
    // bytes and a single differing byte fails the comparison.
    if (actual.toStdString() == std::string (expectedUtf8))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual:   " << actual << "\n  expected: " << expectedUtf8;
}

// Sentences end in a full stop followed by a blank or by the end of the text;
// the dot of "0.5" ends none.
int sentencesIn (const juce::String& text)
{
    // The retrigger tip gives 2: one stop before "Stops" and one at the very end. A closing
    // bracket before the stop does not matter, because only the character after the stop is looked
    // at.
    int count = 0;
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '.' && (i + 1 == text.length() || text[i + 1] == ' '))
            ++count;
    return count;
}

// Pairs each English tip with its Spanish one, so that a test can check both texts and also
// compare them. The order is the switch, the named controls, then five tips for each slot, but
// callers here do not depend on it.
std::vector<std::pair<juce::String, juce::String>> everyTip()
{
    std::vector<std::pair<juce::String, juce::String>> tips { { languageSwitchTipEnglish(),
                                                                 languageSwitchTipSpanish() } };
    for (const auto key : allTipKeys)
        tips.emplace_back (tipEnglish (key), tipSpanish (key));
    // Slot numbers start at 1 here, as the user reads them, not at 0 like an array index. Eight
    // slots with five tips each add 40 pairs.
    for (int n = 1; n <= 8; ++n)
        for (const auto key : { SlotTipKey::slotButton, SlotTipKey::velLo, SlotTipKey::velHi, SlotTipKey::gain,
                                SlotTipKey::tune })
            tips.emplace_back (slotTipEnglish (key, n), slotTipSpanish (key, n));
    return tips;
}
} // namespace

TEST (TipTexts, TheQuotedRowsAreUsedToTheCharacter)
{
    for (const auto& row : quotedRows)
    {
        // The key is printed as its number, which tells a failing row apart from the others; the
        // loop goes on, so one run reports all the rows that differ.
        EXPECT_TRUE (sameText (tipEnglish (row.key), row.english)) << (int) row.key;
        EXPECT_TRUE (sameText (tipSpanish (row.key), row.spanish)) << (int) row.key;
    }

    // The switch has no TipKey of its own, so its two texts cannot sit in the table and are
    // compared here.
    EXPECT_TRUE (sameText (languageSwitchTipEnglish(), "Language of these hover tips: English / Spanish"));
    EXPECT_TRUE (sameText (languageSwitchTipSpanish(), "Idioma de estos textos de ayuda: inglés / español"));
}

TEST (TipTexts, SlotTipsCarryTheSlotNumber)
{
    // The boxes' tips are the same for every slot.
    const std::tuple<SlotTipKey, const char*, const char*> boxes[] = {
        { SlotTipKey::velLo,
          "Lowest velocity this sample responds to (double-click to type it). Samples with the same range take turns "
          "(round-robin).",
          "Velocity mínima a la que responde esta muestra (doble click para escribirla). Las muestras con el mismo "
          "rango se turnan (round-robin)." },
        { SlotTipKey::velHi,
          "Highest velocity this sample responds to (double-click to type it). Samples with the same range take turns "
          "(round-robin).",
          "Velocity máxima a la que responde esta muestra (doble click para escribirla). Las muestras con el mismo "
          "rango se turnan (round-robin)." },
        { SlotTipKey::gain, "Gain of this sample in dB, -24 to +12 (double-click to type it).",
          "Ganancia de esta muestra en dB, de -24 a +12 (doble click para escribirla)." },
        { SlotTipKey::tune, "Tuning of this sample in semitones, -12 to +12 (double-click to type it).",
          "Afinación de esta muestra en semitonos, de -12 a +12 (doble click para escribirla)." },
    };

    for (int n = 1; n <= 8; ++n)
    {
        // Only the slot button's text contains the number, so its expected text is built anew in
        // each round: for n = 3 it starts with "Sample slot 3:" and "Slot de muestra 3:".
        const auto number = std::to_string (n);
        const auto english = "Sample slot " + number
                             + ": click to choose a file, or drop audio files on the window. Right-click for more "
                               "options.";
        const auto spanish = "Slot de muestra " + number
                             + ": click para elegir un archivo, o soltá archivos de audio en la ventana. Click derecho "
                               "para más opciones.";
        EXPECT_TRUE (sameText (slotTipEnglish (SlotTipKey::slotButton, n), english.c_str()));
        EXPECT_TRUE (sameText (slotTipSpanish (SlotTipKey::slotButton, n), spanish.c_str()));

        // The four box texts are asked for with each slot number although the answer must not
        // change, which catches a number slipping into one of them.
        for (const auto& [key, boxEnglish, boxSpanish] : boxes)
        {
            EXPECT_TRUE (sameText (slotTipEnglish (key, n), boxEnglish)) << n;
            EXPECT_TRUE (sameText (slotTipSpanish (key, n), boxSpanish)) << n;
        }
    }
}

TEST (TipTexts, TheSpanishAccentsAreRealCharacters)
{
    // "últimos", "inglés / español": decoded as UTF-8, each accented letter is
    // one character, and no byte of its encoding shows up as a letter of its own.
    const auto scope = tipSpanish (TipKey::hitScope);
    // The character is searched for by its code point. Had the bytes been taken one by one, ú (C3
    // BA in UTF-8) would have become two other characters and the search would fail.
    EXPECT_TRUE (scope.containsChar ((juce::juce_wchar) 0x00fa)); // ú
    EXPECT_TRUE (scope.containsChar ((juce::juce_wchar) 0x00e1)); // á
    // The length counts characters, not bytes. The text has two accented letters, é and ñ, of two
    // bytes each, so it takes 51 bytes, and a bytewise decoding would give 51 here instead of 49.
    EXPECT_EQ (languageSwitchTipSpanish().length(), 49);

    // The braces copy both strings into a list, so the same checks run on either language without
    // being written twice.
    for (const auto& [english, spanish] : everyTip())
        for (const auto& text : { english, spanish })
        {
            EXPECT_FALSE (text.containsChar ((juce::juce_wchar) 0x00c3)) << text; // Ã: UTF-8 read as Latin-1
            EXPECT_FALSE (text.containsChar ((juce::juce_wchar) 0xfffd)) << text; // a broken sequence
            // The number is only an upper limit on the bytes read; the check stops earlier, at the
            // terminating zero.
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 100000)) << text;
        }
}

TEST (TipTexts, EveryTipIsOneToThreeSentencesInBothLanguages)
{
    for (const auto& [english, spanish] : everyTip())
    {
        for (const auto& text : { english, spanish })
        {
            EXPECT_TRUE (text.trim().isNotEmpty());
            // A blank at either end would also defeat the test for a final full stop further down,
            // so it is reported here under its own check.
            EXPECT_EQ (text, text.trim()) << text;
            // Long tips are joined from literals split over several source lines, and two blanks
            // in a row appear when both pieces carry the separating one.
            EXPECT_FALSE (text.contains ("  ")) << text;
            // The two captions skipped below still go through the blank checks above and the
            // language comparison after the loop; only the rules on full stops are waived for
            // them. The Spanish ending is wrapped in CharPointer_UTF8 because a plain char literal
            // given to juce::String is expected to be ASCII.
            const auto sentences = sentencesIn (text);
            // The switch's own tip is a caption without a full stop.
            if (text.endsWith ("Spanish") || text.endsWith (juce::CharPointer_UTF8 ("español")))
                continue;
            // Asked separately from the count, because a text such as "One. Two" has a sentence by
            // the count and still lacks its final stop.
            EXPECT_TRUE (text.endsWithChar ('.')) << text;
            EXPECT_GE (sentences, 1) << text;
            EXPECT_LE (sentences, 3) << text;
        }
        // Equal texts would mean that one language was left untranslated or pasted into the other.
        EXPECT_NE (english, spanish);
    }
}

TEST (TipTexts, EveryNamedControlHasItsOwnTip)
{
    // A set drops duplicates, so two controls sharing a tip leave it one entry short of the number
    // of keys. The languages are kept apart because a translation can collide where the original
    // does not.
    std::set<juce::String> english, spanish;
    for (const auto key : allTipKeys)
    {
        english.insert (tipEnglish (key));
        spanish.insert (tipSpanish (key));
    }
    EXPECT_EQ (english.size(), (size_t) numTipKeys);
    EXPECT_EQ (spanish.size(), (size_t) numTipKeys);
}

namespace
{
// A range as the tips write it: whole numbers without decimals, the end of a
// range that starts below zero with its sign, frequencies of 1000 Hz and more
// in kHz, and the unit once at the end (frequencies carry theirs on both).
juce::String rangeText (const juce::NormalisableRange<float>& range, const juce::String& unit, const char* to)
{
    // Formats one end of a range. signedEnd asks for a plus sign, which is added to values above
    // zero only; a negative value brings its own minus.
    auto number = [&range] (float v, bool signedEnd)
    {
        // The tolerance absorbs float noise, so 249.99999 is still written as 250.
        const auto whole = std::abs (v - std::round (v)) < 1.0e-4f;
        // The decimals follow from the step of the range: 0.1 gives 1, 0.01 gives 2 and 0.5 gives
        // ceil(0.301) = 1. The small subtraction keeps rounding noise in the logarithm from adding
        // a decimal, as when 2.0000001 would be raised to 3. An end that is not whole therefore
        // needs a range with a non-zero interval.
        auto text = whole ? juce::String ((int) std::lround (v))
                          : juce::String (v, (int) std::ceil (-std::log10 (range.interval) - 1.0e-4f));
        return signedEnd && v > 0.0f ? "+" + text : text;
    };

    if (unit == "Hz")
    {
        // Each end picks its unit by itself, so a range from 20 to 20000 reads "20 Hz to 20 kHz".
        // The limit is inclusive: 1000 becomes "1 kHz".
        auto frequency = [&number] (float hz)
        { return hz >= 1000.0f ? number (hz / 1000.0f, false) + " kHz" : number (hz, false) + " Hz"; };
        return frequency (range.start) + to + frequency (range.end);
    }

    // The upper end gets its plus only when the range starts below zero: -10 and 10 with "ms" give
    // "-10 to +10 ms", while 5 and 250 give "5 to 250 ms".
    auto text = number (range.start, false) + to + number (range.end, range.start < 0.0f);
    return unit.isEmpty() ? text : text + " " + unit;
}
} // namespace

TEST (TipTexts, EveryKnobAndTheFaderNameTheirParametersRange)
{
    // Tip keys and parameter ids are paired by hand because their names differ in places, such as
    // attack with onset or velocityToVolume with velSens. A new knob needs a row here to have its
    // range checked.
    const std::pair<TipKey, const char*> knobs[] = {
        { TipKey::threshold, ParamIds::threshold },
        { TipKey::maxLevel, ParamIds::maxLevel },
        { TipKey::scan, ParamIds::scan },
        { TipKey::retrigger, ParamIds::retrigger },
        { TipKey::lowCut, ParamIds::lowCut },
        { TipKey::highCut, ParamIds::highCut },
        { TipKey::attack, ParamIds::onset },
        { TipKey::velMin, ParamIds::minVel },
        { TipKey::velMax, ParamIds::maxVel },
        { TipKey::curve, ParamIds::curve },
        { TipKey::note, ParamIds::note },
        { TipKey::channel, ParamIds::channel },
        { TipKey::noteLength, ParamIds::noteLen },
        { TipKey::match, ParamIds::match },
        { TipKey::fingerprintWindow, ParamIds::fpWindow },
        { TipKey::captureLength, ParamIds::capLength },
        { TipKey::captureLayers, ParamIds::capLayers },
        { TipKey::captureAlternations, ParamIds::capRR },
        { TipKey::sampleLevel, ParamIds::sampleLevel },
        { TipKey::originalLevel, ParamIds::origLevel },
        { TipKey::velocityToVolume, ParamIds::velSens },
        { TipKey::sampleOffset, ParamIds::sampleOffset },
        { TipKey::outputTrim, ParamIds::outputTrim },
    };

    TolvaneTriggerProcessor processor;
    for (const auto& [key, id] : knobs)
    {
        auto* parameter = processor.apvts.getParameter (id);
        // An unknown id yields a null pointer, so the test has to stop before the range is read
        // through it.
        ASSERT_NE (parameter, nullptr) << id;
        const auto& range = parameter->getNormalisableRange();
        const auto unit = parameter->getLabel();

        const auto english = rangeText (range, unit, " to ");
        const auto spanish = rangeText (range, unit, " a ");
        // The colon after the range belongs to the search: it pins the end, so that "5 to 25"
        // cannot match inside "5 to 250 ms:". The control's name in front is left out because it
        // is not part of the parameter's range.
        EXPECT_TRUE (tipEnglish (key).contains (english + ":")) << id << ": " << english;
        EXPECT_TRUE (tipSpanish (key).contains (spanish + ":")) << id << ": " << spanish;
    }
}

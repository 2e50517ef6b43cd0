#include "EditorTestSupport.h"

#include "editor/AutoSetupStatus.h"

// Status and result texts are read whole at the smallest sizes a host may
// give the window: fitted by a smaller font down to a floor and wrapped,
// never cut with an ellipsis or a lost line.

using gui::EditorTest;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// The longest of each kind, as the window writes them: three-digit counts,
// negative levels, a folder path under a user's documents.
const juce::String calibrationDone = "Listo: Threshold -47.5 dB, Max Level -12.5 dB (128 golpes, piso -75 dB)";
const juce::String midiExported = "GRABANDO...\n48 tomas de audio (velocity 12 a 127)\n148 golpes MIDI\n"
                                  "148 golpes MIDI a 127.5 bpm: Bombo_Abierto_20261214-170512.mid "
                                  "(soltalo en el compas 117)";
const juce::String samplesCreated = "GRABANDO...\n48 tomas de audio (velocity 12 a 127)\n148 golpes MIDI\n"
                                    "16 muestras (4 capas, hasta 4 alternancias) en "
                                    "/home/musico/Documentos/Tolvane Trigger/Bombo_Abierto_20261214-170512";
const juce::String writeFailed = "48 tomas de audio (velocity 12 a 127)\n148 golpes MIDI\n"
                                 "No se pudo escribir /home/musico/Documentos/Tolvane Trigger/"
                                 "Bombo_Abierto_20261214-170512.mid";
const juce::String fullSummary = "AVANZADO ACTIVO (20): Oir deteccion, Low Cut, High Cut, Scan, Ataque, Vel Min, "
                                 "Vel Max, Curva, Velocity fija, Canal, Largo nota, Rechazar bleed, Vel>Vol, "
                                 "Desfase, Invertir fase, MIDI IN, Alinear original, Cortar anterior, "
                                 "6 muestras mas (3 a 8), Gain / afinacion de muestras";

// AUTO's texts on the line it shares with CALIBRAR: the longest success, with
// narrowed filters, bleed rejection and three-digit counts, and every other.
std::vector<juce::String> autoSetupTexts()
{
    AutoSetupResult done;
    done.valid = done.succeeded = true;
    done.thresholdDb = -47.5f;
    done.maxLevelDb = -12.5f;
    done.retriggerMs = 125.0f;
    done.filtersChanged = true;
    done.lowCutHz = 1250.0f;
    done.highCutHz = 12500.0f;
    done.rejectBleed = true;
    done.matchMin = 0.91f;
    done.fingerprintWindowMs = 12.5f;
    done.ownHits = 388;
    done.otherHits = 412;
    done.nothingFoundBefore = true;

    AutoSetupResult kept = done;
    kept.keptCurrent = true;

    std::vector<juce::String> texts { autoSetupStatusText (done), autoSetupStatusText (kept),
                                      utf8 (StatusTexts::autoListening), utf8 (StatusTexts::autoCancelled),
                                      utf8 (StatusTexts::autoUndone) };
    for (const auto failure : { AutoSetupFailure::silence, AutoSetupFailure::tooFewHits, AutoSetupFailure::floorTooHot,
                                AutoSetupFailure::noDominantDrum, AutoSetupFailure::interrupted })
    {
        AutoSetupResult failed;
        failed.valid = true;
        failed.failure = failure;
        failed.hitsHeard = 999;
        failed.floorDb = -42.5f;
        texts.push_back (autoSetupStatusText (failed));
    }
    return texts;
}

struct Row
{
    const char* label;
    juce::String text;
    bool advanced;
    bool hintRow = true;
};

// Each mode at its smallest size; common mode with its hint row, which takes
// 38 px from the player.
std::vector<Row> rows()
{
    std::vector<Row> list;
    for (const bool advanced : { false, true })
    {
        for (const auto& text : { calibrationDone, utf8 (StatusTexts::calibrationNotYet),
                                  utf8 (StatusTexts::calibrationListening), utf8 (StatusTexts::calibrationNoHits) })
            list.push_back ({ "calibrationStatus", text, advanced });
        for (const auto& text : autoSetupTexts())
            list.push_back ({ "calibrationStatus", text, advanced });
        for (const auto& text : { midiExported, samplesCreated, writeFailed })
            list.push_back ({ "captureStatus", text, advanced });
    }
    // The sampler mode's hint of the common mode; with the hint row, as in
    // the advanced mode at its smallest, the layout leaves it no room at all
    // (below).
    for (int mode = 0; mode < 3; ++mode)
        list.push_back ({ "modeHint", utf8 (StatusTexts::modeHintCommon[mode]) + StatusTexts::modeHintDropSamples,
                          false, false });
    list.push_back ({ "advancedHint", fullSummary, false });
    list.push_back ({ "fingerprintStatus", utf8 (StatusTexts::learningNow), true });
    list.push_back ({ "fingerprintStatus", "Huella de 124 golpes - rechazando bleed", true });
    return list;
}

int visibleCharacters (const juce::String& text)
{
    return text.removeCharacters (" \n\r\t").length();
}

int visibleGlyphs (juce::GlyphArrangement glyphs)
{
    int count = 0;
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (! glyphs.getGlyph (i).isWhitespace())
            ++count;
    return count;
}

// Rows of a painting that hold ink brighter than the background.
juce::Range<int> inkedRows (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (gui::brightness (image.getPixelAt (x, y)) > 60)
            {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace

TEST_F (EditorTest, StatusTextsAreReadWholeAtTheSmallestSizes)
{
    auto* lookAndFeel = dynamic_cast<TolvaneLookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);

    for (const auto& row : rows())
    {
        editor->setAdvanced (row.advanced);
        editor->setAdvancedSummaryCount (row.advanced || ! row.hintRow ? 0 : 20);
        editor->setSize (row.advanced ? 1100 : 900, row.advanced ? 840 : 660);

        auto& label = control<juce::Label> (row.label);
        SCOPED_TRACE (juce::String (row.label) + (row.advanced ? " advanced 1100 x 840 " : " common 900 x 660 ")
                      + (row.advanced || row.hintRow ? "" : "without the hint row ")
                      + label.getBounds().toString() + ": " + row.text.replace ("\n", " | "));
        ASSERT_TRUE (label.isVisible());
        label.setText (row.text, juce::dontSendNotification);

        const auto fitted = lookAndFeel->layoutLabelText (label);
        EXPECT_TRUE (fitted.fits) << fitted.lines << " lines at " << fitted.fontHeight;
        EXPECT_GE (fitted.fontHeight, TolvaneLookAndFeel::labelFloorHeight);
        // Every letter is drawn: no ellipsis, nothing cut.
        EXPECT_EQ (visibleGlyphs (fitted.glyphs), visibleCharacters (row.text));
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        const auto block = fitted.glyphs.getBoundingBox (0, -1, false);
        EXPECT_TRUE (textArea.expanded (0.5f).contains (block)) << block.toString() << " outside " << textArea.toString();

        // What is painted reaches the last line.
        auto painted = gui::blankImage (label.getWidth(), label.getHeight());
        {
            juce::Graphics g (painted);
            label.paintEntireComponent (g, false);
        }
        const auto ink = inkedRows (painted);
        EXPECT_GE (ink.getEnd(), juce::roundToInt (block.getBottom() - fitted.fontHeight * 0.5f)) << ink.getEnd();
    }
}

TEST_F (EditorTest, AHintWithRoomForOnlySomeOfItsLinesEndsInAnEllipsis)
{
    // The common mode with its hint row: the player is 38 px shorter, and
    // near the smallest height the sampler mode's hint has one or two lines.
    auto* lookAndFeel = dynamic_cast<TolvaneLookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    editor->setAdvancedSummaryCount (1);
    auto& hint = control<juce::Label> ("modeHint");
    const auto text = utf8 (StatusTexts::modeHintCommon[0]) + StatusTexts::modeHintDropSamples;

    int checked = 0;
    for (int height = 660; height <= 700; height += 4)
    {
        editor->setSize (900, height);
        hint.setText (text, juce::dontSendNotification);
        if (hint.getHeight() < 11)
            continue;

        auto fitted = lookAndFeel->layoutLabelText (hint);
        if (fitted.fits)
            break;

        ++checked;
        SCOPED_TRACE ("900 x " + juce::String (height) + ", hint " + hint.getBounds().toString());
        ASSERT_GT (fitted.glyphs.getNumGlyphs(), 0);
        EXPECT_EQ (fitted.glyphs.getGlyph (fitted.glyphs.getNumGlyphs() - 1).getCharacter(), (juce::juce_wchar) 0x2026);
        EXPECT_LE (fitted.glyphs.getBoundingBox (0, -1, false).getBottom(), (float) hint.getHeight() + 0.5f);
    }
    EXPECT_GT (checked, 0) << "no height left the hint part of its room";
}

#include "EditorTestSupport.h"

#include "common/Signals.h"
#include "editor/AutoSetupStatus.h"
#include "host/PluginHost.h"

#include <functional>
#include <map>

// AUTO in the window: the button starts and cancels the processor's
// listening, counts its seconds down, and the status line it shares with
// CALIBRAR says what AUTO set, why it set nothing, or that it was undone.

using gui::EditorTest;
using Command = TolvaneTriggerProcessor::AutoCommand;

namespace
{
constexpr double rate = 48000.0;
// A component keeps its alpha in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A snare played soft and loud, every 0.4 s: the drum alone, as a clean
// close mic hears it.
juce::AudioBuffer<float> snareTrack (double seconds)
{
    std::vector<std::pair<int, float>> hits;
    const int length = (int) (seconds * rate);
    for (int i = 0; (i + 1) * 19200 + 6000 < length; ++i)
        hits.push_back ({ (i + 1) * 19200, i % 3 == 0 ? 0.9f : (i % 3 == 1 ? 0.25f : 0.5f) });
    return testsignals::snareHits (length, hits, 5);
}

// The parameters AUTO may set, as plain values.
std::map<juce::String, float> detectionSettings (TolvaneTriggerProcessor& p)
{
    std::map<juce::String, float> values;
    for (const char* id : { ParamIds::threshold, ParamIds::maxLevel, ParamIds::retrigger, ParamIds::lowCut,
                            ParamIds::highCut, ParamIds::fingerprint, ParamIds::match, ParamIds::fpWindow })
        values[id] = gui::plainValue (p, id);
    return values;
}
} // namespace

class EditorAutoSetup : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        head.sampleRate = rate;
        processor->setPlayHead (&head);
        processor->prepareToPlay (rate, 480);
    }

    void TearDown() override
    {
        processor->setPlayHead (nullptr);
        EditorTest::TearDown();
    }

    // One tick of the window's timer and of the processor's, as they run.
    void tick() { static_cast<juce::Timer&> (*editor).timerCallback(); }
    void processorTick() { static_cast<juce::Timer&> (*processor).timerCallback(); }

    void play (const juce::AudioBuffer<float>& input) { gui::playThrough (*processor, head, input); }
    void playSilence (double seconds)
    {
        juce::AudioBuffer<float> quiet (2, (int) (seconds * rate));
        quiet.clear();
        play (quiet);
    }

    // An outcome handed over as the processor's timer does it.
    void handOver (const AutoSetupResult& result)
    {
        processor->autoResult = result;
        processor->autoOutcomeCount.fetch_add (1);
        tick();
    }

    // The whole of AUTO from the window: a click, ten seconds of a clean
    // snare, the processor's timer deciding and the window's next tick.
    void autoOnACleanSnare()
    {
        gui::click (autoButton());
        play (snareTrack (10.5));
        processorTick();
        tick();
        ASSERT_TRUE (processor->autoResult.succeeded)
            << "AUTO set nothing on a clean snare: " << autoSetupStatusText (processor->autoResult);
        ASSERT_TRUE (processor->canUndoAutoSetup());
    }

    // Reject Bleed on with a fingerprint that matches no snare: every stroke
    // is rejected, so AUTO has something to mend (settings that already
    // find every stroke it keeps as they are).
    void rejectWithAnotherDrumsFingerprint()
    {
        FingerprintSnapshot other;
        other.values = { 0.9f, 0.4f, 0.15f, 0.05f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        other.has = true;
        other.hits = 4;
        processor->setFingerprint (other);
        gui::hostSets (*processor, ParamIds::fingerprint, 1.0f);
        gui::hostSets (*processor, ParamIds::match, 0.99f);
    }

    TolvanePillButton& autoButton() const { return control<TolvanePillButton> ("autoSetup"); }
    TolvanePillButton& undoButton() const { return control<TolvanePillButton> ("undoAutoSetup"); }
    juce::String status() const { return control<juce::Label> ("calibrationStatus").getText(); }

    tolvane::host::OfflinePlayHead head;
};

TEST_F (EditorAutoSetup, AClickStartsAndAClickWhileRequestedOrListeningCancels)
{
    struct Case
    {
        bool listening;
        int commandBefore, commandAfter;
    };
    for (const auto& c : { Case { false, Command::none, Command::start }, Case { false, Command::start, Command::cancel },
                           Case { true, Command::none, Command::cancel }, Case { false, Command::cancel, Command::start } })
    {
        processor->autoListening = c.listening;
        processor->autoCommand = c.commandBefore;
        gui::click (autoButton());
        EXPECT_EQ (processor->autoCommand.load(), c.commandAfter)
            << "listening " << c.listening << ", command " << c.commandBefore;
    }
    processor->autoListening = false;
    processor->autoCommand = Command::none;
}

TEST_F (EditorAutoSetup, ListeningCountsItsSecondsDownAndACancelChangesNothing)
{
    const auto before = detectionSettings (*processor);
    const int outcomes = processor->autoOutcomeCount.load();

    // Requested, not yet taken by a block: all ten seconds are left.
    gui::click (autoButton());
    tick();
    EXPECT_EQ (autoButton().getButtonText(), "CANCELAR (10)");
    EXPECT_TRUE (autoButton().getToggleState());
    EXPECT_EQ (status(), utf8 (StatusTexts::autoListening));

    // 3.5 s heard: 6.5 s left, shown as 7.
    play (snareTrack (3.5));
    ASSERT_TRUE (processor->autoListening.load());
    tick();
    EXPECT_EQ (autoButton().getButtonText(), "CANCELAR (7)");
    EXPECT_EQ (status(), utf8 (StatusTexts::autoListening));
    EXPECT_NEAR (control<HitScope> ("scope").getAutoSetupProgress(), 0.35f, 0.005f);
    EXPECT_EQ (control<TolvanePillButton> ("calibrate").getButtonText(), "CALIBRAR");

    gui::click (autoButton());
    EXPECT_EQ (processor->autoCommand.load(), Command::cancel);
    playSilence (0.01);
    EXPECT_FALSE (processor->autoListening.load());

    // Long past the listening time: no outcome comes and nothing was set.
    play (snareTrack (8.0));
    processorTick();
    tick();
    EXPECT_EQ (autoButton().getButtonText(), "AUTO");
    EXPECT_FALSE (autoButton().getToggleState());
    EXPECT_LT (control<HitScope> ("scope").getAutoSetupProgress(), 0.0f);
    EXPECT_EQ (status(), utf8 (StatusTexts::autoCancelled));
    EXPECT_EQ (processor->autoOutcomeCount.load(), outcomes);
    EXPECT_EQ (detectionSettings (*processor), before);
    EXPECT_FALSE (processor->canUndoAutoSetup());
}

TEST_F (EditorAutoSetup, AListeningHeardToItsEndSaysWhatAutoDecided)
{
    const int outcomes = processor->autoOutcomeCount.load();
    gui::click (autoButton());
    play (snareTrack (10.5));
    EXPECT_FALSE (processor->autoListening.load());
    processorTick();
    tick();

    ASSERT_EQ (processor->autoOutcomeCount.load(), outcomes + 1);
    ASSERT_TRUE (processor->autoResult.valid);
    EXPECT_EQ (autoButton().getButtonText(), "AUTO");
    EXPECT_EQ (status(), autoSetupStatusText (processor->autoResult));
    EXPECT_TRUE (status().startsWith ("AUTO")) << status();
}

TEST_F (EditorAutoSetup, TheStatusSaysWhatWasSetOrWhyNothingWas)
{
    const auto success = [] (std::function<void (AutoSetupResult&)> adjust)
    {
        AutoSetupResult r;
        r.valid = r.succeeded = true;
        adjust (r);
        return r;
    };
    const auto failure = [] (AutoSetupFailure why)
    {
        AutoSetupResult r;
        r.valid = true;
        r.failure = why;
        r.hitsHeard = 3;
        r.floorDb = -38.4f;
        return r;
    };

    const std::pair<AutoSetupResult, const char*> cases[] = {
        { success ([] (auto& r)
                   {
                       r.thresholdDb = -41.0f;
                       r.maxLevelDb = -3.0f;
                       r.retriggerMs = 30.0f;
                       r.rejectBleed = true;
                       r.matchMin = 0.91f;
                       r.fingerprintWindowMs = 6.0f;
                       r.ownHits = 23;
                       r.otherHits = 41;
                   }),
          "AUTO: umbral −41 dB, máximo −3 dB, retrigger 30 ms, rechazo de bleed (parecido 0.91, ventana 6 ms): "
          "23 golpes propios, 41 de bleed" },
        { success ([] (auto& r)
                   {
                       r.thresholdDb = -37.5f;
                       r.maxLevelDb = -0.04f;
                       r.retriggerMs = 12.4f;
                       r.filtersChanged = true;
                       r.lowCutHz = 180.0f;
                       r.highCutHz = 7520.0f;
                       r.rejectBleed = true;
                       r.matchMin = 0.8f;
                       r.fingerprintWindowMs = 5.5f;
                       r.ownHits = 140;
                       r.otherHits = 2;
                   }),
          "AUTO: umbral −37.5 dB, máximo 0 dB, retrigger 12 ms, filtros 180 Hz a 7.5 kHz, rechazo de bleed "
          "(parecido 0.80, ventana 5.5 ms): 140 golpes propios, 2 de bleed" },
        // A clean track: no bleed heard, so none to reject.
        { success ([] (auto& r)
                   {
                       r.thresholdDb = -52.0f;
                       r.maxLevelDb = -8.2f;
                       r.retriggerMs = 45.0f;
                       r.ownHits = 31;
                   }),
          "AUTO: umbral −52 dB, máximo −8.2 dB, retrigger 45 ms, sin rechazo de bleed: 31 golpes propios, sin bleed" },
        // The settings before it sent a note on none of what it heard: the
        // drum may not have been playing.
        { success ([] (auto& r)
                   {
                       r.thresholdDb = -56.0f;
                       r.maxLevelDb = -30.9f;
                       r.retriggerMs = 30.0f;
                       r.rejectBleed = true;
                       r.matchMin = 0.96f;
                       r.fingerprintWindowMs = 4.0f;
                       r.ownHits = 48;
                       r.otherHits = 10;
                       r.nothingFoundBefore = true;
                   }),
          "AUTO: umbral −56 dB, máximo −30.9 dB, retrigger 30 ms, rechazo de bleed (parecido 0.96, ventana 4 ms): "
          "48 golpes propios, 10 de bleed. Antes no daba nota en ninguno: si el tambor no sonaba, DESHACER." },
        // Nothing it tried did better than the settings as they were.
        { success ([] (auto& r)
                   {
                       r.keptCurrent = true;
                       r.ownHits = 31;
                       r.otherHits = 4;
                   }),
          "AUTO no encontró nada mejor que los ajustes de ahora y los dejó como estaban: 31 golpes propios, "
          "4 de bleed." },
        { failure (AutoSetupFailure::silence),
          "AUTO no cambió nada: no oyó golpes. Sube el nivel de entrada o pasa un tramo con el tambor." },
        { failure (AutoSetupFailure::tooFewHits),
          "AUTO no cambió nada: oyó muy pocos golpes (3). Pasa un tramo donde toque más." },
        { failure (AutoSetupFailure::floorTooHot),
          "AUTO no cambió nada: el ruido de fondo (−38.4 dB) queda muy cerca de los golpes." },
        { failure (AutoSetupFailure::noDominantDrum),
          "AUTO no cambió nada: ningún tambor se destaca del resto (¿un overhead o un room?)." },
        { failure (AutoSetupFailure::interrupted),
          "AUTO no cambió nada: se cortó la escucha (cambió la frecuencia de muestreo o se cargó otro estado)." },
    };

    for (const auto& [result, expected] : cases)
    {
        handOver (result);
        EXPECT_EQ (status(), utf8 (expected));
        EXPECT_EQ (autoButton().getButtonText(), "AUTO");
    }

    // The same outcome again is news again: a cancel said before it is replaced.
    gui::click (autoButton());
    gui::click (autoButton());
    tick();
    EXPECT_EQ (status(), utf8 (StatusTexts::autoCancelled));
    handOver (cases[0].first);
    EXPECT_EQ (status(), utf8 (cases[0].second));
}

TEST_F (EditorAutoSetup, CalibrarAndAutoShareTheLineAndTheOneStartedLastWins)
{
    const auto calibrationListening = utf8 (StatusTexts::calibrationListening);

    // CALIBRAR, then AUTO while it listens: AUTO takes over.
    gui::click (control<TolvanePillButton> ("calibrate"));
    playSilence (0.01);
    ASSERT_TRUE (processor->calibrating.load());
    tick();
    EXPECT_EQ (status(), calibrationListening);

    gui::click (autoButton());
    playSilence (0.01);
    EXPECT_FALSE (processor->calibrating.load());
    EXPECT_TRUE (processor->autoListening.load());
    tick();
    EXPECT_EQ (status(), utf8 (StatusTexts::autoListening));
    EXPECT_EQ (control<TolvanePillButton> ("calibrate").getButtonText(), "CALIBRAR");
    EXPECT_EQ (autoButton().getButtonText(), "CANCELAR (10)");

    // CALIBRAR while AUTO listens: CALIBRAR takes over, AUTO sets nothing.
    gui::click (control<TolvanePillButton> ("calibrate"));
    playSilence (0.01);
    EXPECT_FALSE (processor->autoListening.load());
    tick();
    EXPECT_EQ (status(), calibrationListening);
    EXPECT_EQ (autoButton().getButtonText(), "AUTO");

    // A finished calibration keeps the line over an older AUTO outcome...
    AutoSetupResult failed;
    failed.valid = true;
    failed.failure = AutoSetupFailure::silence;
    processor->autoResult = failed;
    processor->calibrating = false;
    processor->calibrationResult = { true, true, -31.3f, -4.5f, -3.0f, -62.4f, 7 };
    tick();
    EXPECT_EQ (status(), "Listo: Threshold -31.3 dB, Max Level -4.5 dB (7 golpes, piso -62 dB)");

    // ...until AUTO has news.
    handOver (failed);
    EXPECT_EQ (status(), autoSetupStatusText (failed));
}

TEST_F (EditorAutoSetup, AListeningThatAprenderDropsEndsAsCancelledOnceNoOutcomeCame)
{
    editor->setAdvanced (true);
    gui::click (autoButton());
    play (snareTrack (1.0));
    tick();
    ASSERT_TRUE (processor->autoListening.load());

    // APRENDER wins over a listening AUTO, which ends setting nothing.
    gui::click (control<TolvanePillButton> ("learn"));
    playSilence (0.01);
    ASSERT_FALSE (processor->autoListening.load());
    ASSERT_TRUE (processor->learning.load());
    processorTick();
    tick();
    EXPECT_EQ (autoButton().getButtonText(), "AUTO");
    // The processor's timer decides within 0.1 s of a listening's end, so for
    // a while the line waits for an outcome...
    EXPECT_EQ (status(), utf8 (StatusTexts::autoListening));

    // ...and says, when none came, that nothing was set.
    juce::Thread::sleep (1100);
    processorTick();
    tick();
    EXPECT_EQ (status(), utf8 (StatusTexts::autoCancelled));
}

TEST_F (EditorAutoSetup, AWindowOpenedAfterAutoFinishedShowsWhatItDid)
{
    AutoSetupResult done;
    done.valid = done.succeeded = true;
    done.ownHits = 12;

    // The window was closed while AUTO listened; the processor finished.
    close();
    processor->autoResult = done;
    processor->autoOutcomeCount.fetch_add (1);
    open();
    tick();
    EXPECT_EQ (status(), autoSetupStatusText (done));

    // Without any AUTO yet, the line is CALIBRAR's.
    close();
    processor->autoResult = {};
    open();
    tick();
    EXPECT_EQ (status(), utf8 (StatusTexts::calibrationNotYet));
}

TEST_F (EditorAutoSetup, DeshacerIsDimmedUntilThereIsSomethingToUndoAndThenTakesAutoBack)
{
    // Nothing to undo: dimmed, and a click changes nothing.
    tick();
    EXPECT_NEAR (undoButton().getAlpha(), 0.5f, alphaStep);
    const auto statusBefore = status();
    gui::click (undoButton());
    tick();
    EXPECT_EQ (status(), statusBefore);

    // The user's own settings, then AUTO over a whole listening.
    gui::hostSets (*processor, ParamIds::threshold, -18.0f);
    gui::hostSets (*processor, ParamIds::retrigger, 90.0f);
    rejectWithAnotherDrumsFingerprint();
    const auto before = detectionSettings (*processor);
    const auto fingerprintBefore = processor->getFingerprint();

    ASSERT_NO_FATAL_FAILURE (autoOnACleanSnare());
    EXPECT_NE (detectionSettings (*processor), before);
    EXPECT_NEAR (undoButton().getAlpha(), 1.0f, alphaStep);

    gui::click (undoButton());
    tick();
    EXPECT_EQ (detectionSettings (*processor), before);
    EXPECT_TRUE (processor->getFingerprint() == fingerprintBefore);
    EXPECT_EQ (status(), utf8 (StatusTexts::autoUndone));
    EXPECT_NEAR (undoButton().getAlpha(), 0.5f, alphaStep);
    EXPECT_FALSE (processor->canUndoAutoSetup());
}

TEST_F (EditorAutoSetup, SettingsThatAlreadyFindEveryStrokeStayAndTheStatusSaysSo)
{
    // The user's settings already find every stroke of the clean snare.
    gui::hostSets (*processor, ParamIds::threshold, -18.0f);
    gui::hostSets (*processor, ParamIds::retrigger, 90.0f);
    const auto before = detectionSettings (*processor);
    const auto fingerprintBefore = processor->getFingerprint();

    gui::click (autoButton());
    play (snareTrack (10.5));
    processorTick();
    tick();
    ASSERT_TRUE (processor->autoResult.succeeded) << autoSetupStatusText (processor->autoResult);
    EXPECT_TRUE (processor->autoResult.keptCurrent);
    EXPECT_EQ (detectionSettings (*processor), before);
    EXPECT_TRUE (processor->getFingerprint() == fingerprintBefore);
    EXPECT_TRUE (status().startsWith (utf8 (StatusTexts::autoKept))) << status();
    EXPECT_FALSE (processor->canUndoAutoSetup());
    EXPECT_NEAR (undoButton().getAlpha(), 0.5f, alphaStep);
}

TEST_F (EditorAutoSetup, AKnobTurnedAfterAutoKeepsTheUsersValueWhenDeshacerTakesAutoBack)
{
    // A threshold under everything, which AUTO raises to the softest stroke.
    gui::hostSets (*processor, ParamIds::threshold, -50.0f);
    gui::hostSets (*processor, ParamIds::retrigger, 90.0f);
    rejectWithAnotherDrumsFingerprint();
    const auto before = detectionSettings (*processor);
    ASSERT_NO_FATAL_FAILURE (autoOnACleanSnare());
    ASSERT_NE (gui::plainValue (*processor, ParamIds::threshold), -50.0f);

    // The user sets the threshold by hand, then takes AUTO back: the rest of
    // what AUTO set returns, the threshold stays where the user put it.
    gui::hostSets (*processor, ParamIds::threshold, -12.0f);
    gui::click (undoButton());
    tick();
    auto expected = before;
    expected[ParamIds::threshold] = -12.0f;
    EXPECT_EQ (detectionSettings (*processor), expected);
    EXPECT_EQ (status(), utf8 (StatusTexts::autoUndone));
}

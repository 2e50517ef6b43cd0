/*
 * Clicks the editor's buttons and checks what reaches the processor: calibration and learn
 * commands, plain parameter values, and recorded takes with the files made from them. Where a
 * button's effect depends on what the processor is doing, the test sets that flag by hand before
 * the click. The recording test is one chain in which each step feeds the next: arm, play three
 * hits, export, create samples, clear, then wait for the sample loads.
 */
#include "EditorTestSupport.h"

#include "common/Signals.h"
#include "host/PluginHost.h"

using gui::EditorTest;

namespace
{
// Counts value changes and gesture starts separately, so a test can tell a plain write from one
// wrapped in a gesture. The empty override is there because the listener interface declares that
// callback pure virtual.
struct ChangeCounter : public juce::AudioProcessorListener
{
    int changes = 0, gestures = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
};
} // namespace

TEST_F (EditorTest, CalibrarStartsACalibrationAndCancelsARequestedOrRunningOne)
{
    // The result depends on both fields. Idle with command 0 asks for a start (1), a pending 1 or
    // a running calibration becomes a cancel (2), and a pending 2 goes back to 1.
    struct Case
    {
        bool calibrating;
        int commandBefore, commandAfter;
    };
    for (const auto& c : { Case { false, 0, 1 }, Case { false, 1, 2 }, Case { true, 0, 2 }, Case { false, 2, 1 } })
    {
        processor->calibrating = c.calibrating;
        processor->calibrationCommand = c.commandBefore;
        gui::click (control<TolvanePillButton> ("calibrate"));
        EXPECT_EQ (processor->calibrationCommand.load(), c.commandAfter)
            << "calibrating " << c.calibrating << ", command " << c.commandBefore;
    }
    processor->calibrating = false;
}

TEST_F (EditorTest, FingerprintButtonsSendTheLearnCommands)
{
    editor->setAdvanced (true);
    gui::click (control<TolvanePillButton> ("learn"));
    EXPECT_EQ (processor->learnCommand.load(), 1);

    processor->learning = true; // as the audio thread reports it once it took the command
    // The same button now sends 2 instead of 1, because learning is true.
    gui::click (control<TolvanePillButton> ("learn"));
    EXPECT_EQ (processor->learnCommand.load(), 2);
    processor->learning = false;

    gui::click (control<TolvanePillButton> ("clearFingerprint"));
    EXPECT_EQ (processor->learnCommand.load(), 3);
}

TEST_F (EditorTest, SamplerAndMidiInButtonsWritePlainValuesWithoutAGesture)
{
    editor->setAdvanced (true);
    ChangeCounter host;
    processor->addListener (&host);

    const std::pair<const char*, float> samplerButtons[] = {
        { "samplerReplace", 2.0f }, { "samplerReinforce", 1.0f }, { "samplerMidiOnly", 0.0f }
    };
    for (const auto& [id, mode] : samplerButtons)
    {
        gui::click (control<TolvanePillButton> (id));
        EXPECT_EQ (gui::plainValue (*processor, ParamIds::sampler), mode) << id;
    }

    // The value steps 1, 2, 0 and then 1 again, so the fourth click proves the wrap.
    for (const float expected : { 1.0f, 2.0f, 0.0f, 1.0f })
    {
        gui::click (control<TolvanePillButton> ("midiInStep"));
        EXPECT_EQ (gui::plainValue (*processor, ParamIds::midiIn), expected);
    }

    // Three mode clicks and four MIDI IN steps make 3 + 4 = 7, one change per click.
    EXPECT_EQ (host.changes, 7);
    EXPECT_EQ (host.gestures, 0);
    // The processor outlives this local and holds a pointer to it, so the listener must go before
    // the scope ends.
    processor->removeListener (&host);
}

TEST_F (EditorTest, RecordingButtonsRecordExportCreateSamplesAndClear)
{
    testsignals::TempFolder tmp;
    gui::ScratchHome home (tmp.dir);
    editor->setAdvanced (true);

    tolvane::host::OfflinePlayHead head;
    head.sampleRate = 48000.0;
    processor->setPlayHead (&head);
    processor->prepareToPlay (48000.0, 480);

    auto& record = control<TolvanePillButton> ("record");
    gui::click (record);
    EXPECT_TRUE (processor->captureArmed());
    // The button alternates between arming and disarming; the third click leaves capture armed for
    // the hits below.
    gui::click (record);
    EXPECT_FALSE (processor->captureArmed());
    gui::click (record);
    ASSERT_TRUE (processor->captureArmed());

    // At 48 kHz the hits fall at 0.2, 0.8 and 1.4 s of a two-second input. Their three different
    // levels suit the three layers asked for later.
    const auto input = testsignals::snareHits (48000 * 2, { { 9600, 0.9f }, { 38400, 0.3f }, { 67200, 0.6f } }, 3);
    gui::playThrough (*processor, head, input);
    // The processor stores the play head as a raw pointer and head is a local, so it is detached
    // once playback is over.
    processor->setPlayHead (nullptr);
    ASSERT_EQ (processor->recordedHitCount(), 3);
    ASSERT_EQ (processor->takeCount(), 3);

    // The name field's text names the files.
    control<juce::TextEditor> ("namePrefix").setText ("Caja", false);

    gui::click (control<TolvanePillButton> ("exportMidi"));
    const juce::File midiFile (editor->getLastExportPath());
    EXPECT_TRUE (midiFile.existsAsFile()) << editor->getExportMessage();
    EXPECT_TRUE (midiFile.isAChildOf (tmp.dir)) << midiFile.getFullPathName();
    EXPECT_TRUE (midiFile.getFileName().startsWith ("Caja")) << midiFile.getFileName();
    EXPECT_TRUE (editor->getExportMessage().isNotEmpty());

    gui::hostSets (*processor, ParamIds::capLayers, 3.0f);
    gui::hostSets (*processor, ParamIds::capRR, 1.0f);
    gui::click (control<TolvanePillButton> ("createSamples"));
    const juce::File folder (editor->getLastExportPath());
    EXPECT_TRUE (folder.isDirectory()) << editor->getExportMessage();
    EXPECT_TRUE (folder.isAChildOf (tmp.dir));
    const auto wavs = folder.findChildFiles (juce::File::findFiles, false, "*.wav");
    EXPECT_EQ (wavs.size(), 3) << "three layers of one variation from three takes";
    for (const auto& f : wavs)
        EXPECT_TRUE (f.getFileName().startsWith ("Caja")) << f.getFileName();
    // The new samples replace the original from now on.
    EXPECT_EQ (gui::plainValue (*processor, ParamIds::sampler), 2.0f);

    gui::click (control<TolvanePillButton> ("clearAll"));
    EXPECT_FALSE (processor->captureArmed());
    EXPECT_EQ (processor->recordedHitCount(), 0);
    EXPECT_EQ (processor->takeCount(), 0);
    EXPECT_TRUE (editor->getExportMessage().isEmpty());

    // Exporting nothing says so and keeps the last file to reveal.
    gui::click (control<TolvanePillButton> ("exportMidi"));
    EXPECT_TRUE (editor->getExportMessage().isNotEmpty());
    EXPECT_EQ (editor->getLastExportPath(), folder.getFullPathName());

    // Loads of the created samples finish before the processor goes: each
    // slot they went to holds its sample.
    int filled = 0;
    EXPECT_TRUE (testsignals::runMessagesUntil ([&]
    {
        // The predicate can run more than once, and a slot still loading ends a run with a partial
        // count, so each run counts from zero.
        filled = 0;
        for (int slot = 0; slot < kNumSlots; ++slot)
        {
            const auto info = processor->getSlotInfo (slot);
            if (info.loading)
                return false;
            filled += info.loaded ? 1 : 0;
        }
        return true;
    }));
    EXPECT_EQ (filled, 3) << "three layers, three slots";
}

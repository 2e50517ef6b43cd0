// The built bundle's window while a drum track flows through the plug-in:
// what the window shows must come from the audio side through its own timer,
// as a DAW would show it.

#include "host/EditorWindow.h"
#include "host/HostFixture.h"
#include "host/PacedPlayback.h"

#include "demo/DemoTrack.h"
#include "editor/TolvaneTriggerEditor.h"
#include "gui/SettingsHome.h"
#include "host/EditorScreenshot.h"
#include "widgets/HitReadout.h"
#include "widgets/TolvaneColours.h"
#include "widgets/TolvaneLookAndFeel.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace tolvane::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int samplesPerBlock = 512;

juce::File writeSample (const juce::File& file)
{
    juce::AudioBuffer<float> sample (1, 4800);
    for (int i = 0; i < sample.getNumSamples(); ++i)
        sample.setSample (0, i, 0.3f * std::sin (0.05f * (float) i));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (sample, 0, sample.getNumSamples());
    return file;
}

// Where a control lies in the common mode's default layout: the same window
// built in-process, at the size the host shows.
juce::Rectangle<int> boundsInCommonLayout (const juce::String& id)
{
    TolvaneTriggerProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    return editor->findChildWithID (id)->getBounds();
}

// The largest difference of one colour channel between two pictures of the
// same size.
int largestDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs ((int) p.getRed() - (int) q.getRed()),
                                  std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                  std::abs ((int) p.getBlue() - (int) q.getBlue()));
        }
    return largest;
}
} // namespace

TEST (HostLiveWindow, ASlotFlashesWhenItsSamplePlays)
{
    gui::ScopedSettingsHome home;
    const auto slotArea = boundsInCommonLayout ("slot1");
    ASSERT_FALSE (slotArea.isEmpty());

    auto plugin = loadBuiltPlugin (rate, samplesPerBlock);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, samplesPerBlock);

    // Slot 1 holds a sample and the player replaces the original with it.
    const auto sample = writeSample (home.folder().getChildFile ("slot1.wav"));
    auto state = readPluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    bool pathSet = false;
    if (auto* samples = state->getChildByName ("TRIGGER_SAMPLES"))
        for (auto* e : samples->getChildIterator())
            if (e->getIntAttribute ("slot", -1) == 0)
            {
                e->setAttribute ("path", sample.getFullPathName());
                pathSet = true;
            }
    ASSERT_TRUE (pathSet) << "no slot element in the plug-in's state";
    ASSERT_TRUE (writePluginStateXml (*plugin, *state));
    auto* sampler = findParameter (*plugin, "sampler");
    ASSERT_NE (sampler, nullptr);
    sampler->setValueNotifyingHost (1.0f);

    juce::String error;
    auto window = EditorWindow::open (*plugin, error);
    ASSERT_NE (window, nullptr) << error;

    // Inside the slot, right of its number and below its name: the panel, or
    // the panel lit red while the slot flashes.
    const juce::Point<int> probe (slotArea.getRight() - 8, slotArea.getBottom() - 5);
    const auto idle = window->capture().getPixelAt (probe.x, probe.y);
    EXPECT_LT (std::abs ((int) idle.getRed() - (int) TolvaneColours::panel.getRed()), 12) << idle.toDisplayString (false);

    PacedPlayback audio (*plugin, makeDemoTrack (rate, "snare").audio, rate, samplesPerBlock);
    int brightestRed = 0;
    const bool flashed = pumpUntil (
        [&]
        {
            const auto c = window->capture().getPixelAt (probe.x, probe.y);
            brightestRed = juce::jmax (brightestRed, (int) c.getRed());
            return c.getRed() > idle.getRed() + 40 && c.getRed() > c.getBlue() + 30;
        },
        8000);
    const int blocks = audio.blocksProcessed();
    audio.stop();
    EXPECT_TRUE (flashed) << "brightest red in slot 1: " << brightestRed << " after " << blocks << " blocks";

    window.reset();
}

TEST (HostLiveWindow, TheReadoutCountsTheHitsTheHostReceivedAsMidi)
{
    gui::ScopedSettingsHome home;
    const auto readoutArea = boundsInCommonLayout ("readout");
    ASSERT_FALSE (readoutArea.isEmpty());

    auto plugin = loadBuiltPlugin (rate, samplesPerBlock);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, samplesPerBlock);
    juce::String error;
    ASSERT_TRUE (setParameterFromText (*plugin, "threshold", "-24", error)) << error;

    RenderResult result;
    const auto demo = makeDemoTrack (rate, "snare");
    const auto shot = captureEditorAfterRender (*plugin, demo.audio, nullptr, rate, BlockPolicy {}, nullptr, false,
                                                result, error);
    ASSERT_TRUE (shot.isValid()) << error;
    // At this threshold every snare of the track is a hit, the ghost notes too.
    const auto hits = noteOns (result.midi);
    ASSERT_EQ (hits.size(), demo.onsets.size()) << listedNotes (hits);

    // The readout as it must look after those hits, painted here with the
    // same widget and fonts, against the window's own pixels. Only the inside
    // of the box: its rounded corners show the panel behind it.
    const auto inside = juce::Rectangle<int> (readoutArea.getWidth(), readoutArea.getHeight()).reduced (8);
    const auto windowReadout = shot.getClippedImage (readoutArea).getClippedImage (inside);

    TolvaneLookAndFeel lookAndFeel (TolvaneAccent::product());
    const auto painted = [&] (int hitCount)
    {
        HitReadout readout;
        readout.setLookAndFeel (&lookAndFeel);
        readout.setSize (readoutArea.getWidth(), readoutArea.getHeight());
        ReadoutState state;
        state.lastVelocity = hits.back().velocity;
        state.noteName = "D2";
        state.hitCount = hitCount;
        readout.update (state);
        juce::Image image (juce::Image::ARGB, readoutArea.getWidth(), readoutArea.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (TolvaneColours::panel);
            readout.paintEntireComponent (g, false);
        }
        readout.setLookAndFeel (nullptr);
        return image.getClippedImage (inside);
    };

    const int count = (int) hits.size();
    const int same = largestDifference (windowReadout, painted (count));
    EXPECT_LE (same, 40) << count << " hits as MIDI";
    EXPECT_GT (largestDifference (windowReadout, painted (count + 1)), same + 60) << "the count must show in the picture";
}

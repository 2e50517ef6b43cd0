// One tick of the window's 33 ms timer without the painting it asks for: the
// monitor holding its full four seconds, all eight slots loaded (so the slot
// buttons, the value boxes and the summary all have something to show) and,
// in common mode, the summary row shown. Between ticks the processor plays
// the 33 ms of the demo drums that a tick would find waiting.

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "demo/DemoTrack.h"
#include "editor/TolvaneTriggerEditor.h"

#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 528; // three blocks make one 33 ms tick

void BM_EditorTick (benchmark::State& state)
{
    const bool advanced = state.range (0) != 0;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("tolvane-tick-bench", {}, false);
    folder.createDirectory();

    TolvaneTriggerProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    std::unique_ptr<TolvaneTriggerEditor> editor (dynamic_cast<TolvaneTriggerEditor*> (processor.createEditorIfNeeded()));
    editor->setAdvanced (advanced);
    auto& timer = static_cast<juce::Timer&> (*editor);

    // Eight short samples, one per slot.
    juce::WavAudioFormat wavFormat;
    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        const auto file = folder.getChildFile ("s" + juce::String (slot) + ".wav");
        juce::AudioBuffer<float> sample (1, 4800);
        sample.clear();
        sample.setSample (0, 0, 0.5f);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wavFormat.createWriterFor (new juce::FileOutputStream (file), rate, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (sample, 0, sample.getNumSamples());
        writer.reset();
        processor.loadSample (slot, file);
    }
    for (int i = 0; i < 2000 && [&] {
             for (int s = 0; s < kNumSlots; ++s)
                 if (processor.getSlotInfo (s).loading)
                     return true;
             return false;
         }();
         ++i)
    {
        processor.handleUpdateNowIfNeeded();
        juce::Thread::sleep (1);
    }

    // A hidden setting away from its default: the summary row shows in common mode.
    auto* lowCut = processor.apvts.getParameter (ParamIds::lowCut);
    lowCut->setValueNotifyingHost (0.5f);

    const auto track = makeDemoTrack (rate, "snare").audio;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    const auto playBlocks = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (position + blockSize > track.getNumSamples())
                position = 0;
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, track, ch, position, blockSize);
            position += blockSize;
            midi.clear();
            processor.processBlock (block, midi);
        }
    };

    // Five seconds first, so the monitor's history is full.
    playBlocks ((int) (5.0 * rate) / blockSize);
    timer.timerCallback();

    for (auto _ : state)
    {
        state.PauseTiming();
        playBlocks (3);
        state.ResumeTiming();
        timer.timerCallback();
    }

    state.counters["summary_entries"] = editor->getAdvancedSummaryCount();
    editor.reset();
    folder.deleteRecursively();
}
BENCHMARK (BM_EditorTick)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

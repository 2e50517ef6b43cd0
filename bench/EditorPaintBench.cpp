// The product's window in-process: opening it (construction to the end of its
// first full paint) and one full software paint at each mode's default size,
// with the monitor holding four seconds of the demo drums. A paint right
// after a layout draws the panel anew (argument 1); the others reuse it, as
// the timer's repaints of the monitor and the meters do.

#include <benchmark/benchmark.h>

#include "demo/DemoTrack.h"
#include "editor/TolvaneTriggerEditor.h"

#include <memory>

namespace
{
constexpr double rate = 48000.0;

juce::Image softwareImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void BM_EditorOpenToFirstPaint (benchmark::State& state)
{
    TolvaneTriggerProcessor processor;
    auto image = softwareImage (TolvaneTriggerEditor::commonWidth, TolvaneTriggerEditor::commonHeight);

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, false);
        }
        benchmark::DoNotOptimize (image.getPixelAt (100, 100));

        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorOpenToFirstPaint)->Unit (benchmark::kMillisecond);

void paintFullWindow (benchmark::State& state, bool advanced)
{
    TolvaneTriggerProcessor processor;
    processor.prepareToPlay (rate, 512);
    std::unique_ptr<TolvaneTriggerEditor> editor (
        dynamic_cast<TolvaneTriggerEditor*> (processor.createEditorIfNeeded()));
    editor->setAdvanced (advanced);

    // The demo drums through the processor, then one tick of the window's
    // timer moves the monitor's columns in.
    const auto track = makeDemoTrack (rate, "snare").audio;
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int pos = 0; pos + 512 <= track.getNumSamples(); pos += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, track, ch, pos, 512);
        midi.clear();
        processor.processBlock (block, midi);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    const bool afterLayout = state.range (0) != 0;
    auto image = softwareImage (editor->getWidth(), editor->getHeight());
    for (auto _ : state)
    {
        if (afterLayout)
        {
            state.PauseTiming();
            editor->resized();
            state.ResumeTiming();
        }
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (300, 150));
    }
    state.counters["width"] = editor->getWidth();
    state.counters["height"] = editor->getHeight();
    editor.reset();
}

void BM_EditorPaintCommon (benchmark::State& state) { paintFullWindow (state, false); }
BENCHMARK (BM_EditorPaintCommon)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);

void BM_EditorPaintAdvanced (benchmark::State& state) { paintFullWindow (state, true); }
BENCHMARK (BM_EditorPaintAdvanced)->Arg (1)->Arg (0)->Unit (benchmark::kMillisecond);
} // namespace

// Throughput of the engine, per second of 48 kHz stereo audio, one instance on
// one core. The "rtf" counter is the real-time factor: seconds of audio
// processed per second of CPU.

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <random>

namespace
{
// Synthesises one second of drum-like audio and pushes it through a TolvaneTriggerProcessor block
// by block, so an iteration stands for one second of sound. The detection cases prepare a
// processor, set what differs and hand over to runSeconds, which holds their timed loop; the
// sampler case has its own loop because it also feeds notes in. Learning and sample loading come
// before the loop, where the clock is not yet running. A processor keeps its state from one
// iteration to the next.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// A second of noise floor with a hit every 125 ms.
juce::AudioBuffer<float> drumSecond()
{
    // The buffer must hold all eight hits: they start 6000 samples apart and last 2000, so the
    // final one ends at 7 * 6000 + 1999 = 43999, inside the 48000 samples. A rate below 44000
    // would make addSample run past the end.
    juce::AudioBuffer<float> b (2, (int) rate);
    // The fixed seed gives the same noise on each call, so the fingerprint case learns from the
    // very audio it is later timed on.
    std::mt19937 rng (1);
    std::uniform_real_distribution<float> noise (-0.003f, 0.003f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (ch, i, noise (rng));
    for (int hit = 0; hit < 8; ++hit)
        for (int i = 0; i < 2000; ++i)
        {
            const int at = hit * 6000 + i;
            // The envelope falls by a factor of e every 300 samples. At i = 1999 it is about 0.8 *
            // exp (-6.66) = 0.001, below the 0.003 noise floor, so cutting the hit off there
            // leaves no step that could pass for another onset.
            const float s = 0.8f * std::exp (-i / 300.0f) * std::sin (0.07f * (float) i);
            b.addSample (0, at, s);
            b.addSample (1, at, s);
        }
    return b;
}

// Takes the value in the parameter's own units and normalises it, because setValueNotifyingHost
// expects 0 to 1. The id has to be one the processor registered.
void setParam (TolvaneTriggerProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void runSeconds (benchmark::State& state, TolvaneTriggerProcessor& proc, int framesPerBlock = ::blockSize)
{
    // Built before the loop, so the synthesis is not timed.
    const auto audio = drumSecond();
    juce::AudioBuffer<float> block (2, framesPerBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    for (auto _ : state)
    {
        for (int pos = 0; pos < audio.getNumSamples(); pos += framesPerBlock)
        {
            // A second rarely divides evenly: at 512 frames there are 93 full blocks and a last
            // one of 48000 - 47616 = 384. At 32 frames it is exactly 1500 full blocks.
            const int n = std::min (framesPerBlock, audio.getNumSamples() - pos);
            // The last argument keeps the existing allocation, so shrinking to the short block and
            // growing back to full size costs no heap work inside the timing.
            block.setSize (2, n, false, false, true);
            // processBlock works in place, so the input has to be copied in afresh each time; the
            // copies are part of the measured time.
            block.copyFrom (0, 0, audio, 0, pos, n);
            block.copyFrom (1, 0, audio, 1, pos, n);
            midi.clear();
            proc.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }
    // One iteration is one second of audio, so iterations divided by CPU seconds is already the
    // real-time factor: 400 iterations in 2 s read as 200.
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_DetectionDefaults (benchmark::State& state)
{
    // Declared before the processor so that it is destroyed after it. BENCHMARK_MAIN sets up
    // nothing of JUCE, so each case here brings its own.
    juce::ScopedJuceInitialiser_GUI juce;
    TolvaneTriggerProcessor proc;
    proc.prepareToPlay (rate, blockSize);
    runSeconds (state, proc);
}
BENCHMARK (BM_DetectionDefaults)->Unit (benchmark::kMillisecond);

// The same in the small blocks of live tracking: what each block costs on top
// of its samples.
void BM_DetectionDefaultsBlocksOf32 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TolvaneTriggerProcessor proc;
    // The prepared size matches the block size passed to runSeconds, which makes 1500 processBlock
    // calls per iteration against 94 at 512 frames.
    proc.prepareToPlay (rate, 32);
    runSeconds (state, proc, 32);
}
BENCHMARK (BM_DetectionDefaultsBlocksOf32)->Unit (benchmark::kMillisecond);

void BM_DetectionRejectBleedWindow (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TolvaneTriggerProcessor proc;
    // Turns the parameter on without giving a learn command, in contrast to
    // BM_DetectionRejectBleedLearned.
    setParam (proc, ParamIds::fingerprint, 1.0f);
    proc.prepareToPlay (rate, blockSize);
    runSeconds (state, proc);
}
BENCHMARK (BM_DetectionRejectBleedWindow)->Unit (benchmark::kMillisecond);

// Reject Bleed matching every hit against a fingerprint learned beforehand
// from the same drum, the way it runs in a session.
void BM_DetectionRejectBleedLearned (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TolvaneTriggerProcessor proc;
    proc.prepareToPlay (rate, blockSize);

    const auto audio = drumSecond();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    proc.learnCommand = 1;
    // The fingerprint is checked between seconds, so a second that has begun is played to its end,
    // and learning gets at most four of them.
    for (int second = 0; second < 4 && ! proc.getFingerprint().has; ++second)
        for (int pos = 0; pos < audio.getNumSamples(); pos += blockSize)
        {
            const int n = std::min (blockSize, audio.getNumSamples() - pos);
            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, audio, 0, pos, n);
            block.copyFrom (1, 0, audio, 1, pos, n);
            midi.clear();
            proc.processBlock (block, midi);
        }
    if (! proc.getFingerprint().has)
    {
        state.SkipWithError ("no fingerprint was learned");
        return;
    }

    setParam (proc, ParamIds::fingerprint, 1.0f);
    // Taken after learning, so the hits of the learning pass stay out of the counters.
    // kAvgIterations then divides by the iterations, giving hits per second of audio: 8 if each
    // drum hit is counted once.
    const int hitsBefore = proc.hitCount.load(), rejectedBefore = proc.rejectedCount.load();
    runSeconds (state, proc);
    state.counters["accepted"] = benchmark::Counter ((double) (proc.hitCount.load() - hitsBefore), benchmark::Counter::kAvgIterations);
    state.counters["rejected"] = benchmark::Counter ((double) (proc.rejectedCount.load() - rejectedBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK (BM_DetectionRejectBleedLearned)->Unit (benchmark::kMillisecond);

// The sampler's worst case: sixteen voices sounding at once, stereo samples,
// every slot tuned off unity so every voice interpolates.
void BM_SixteenVoicesTuned (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tolvane-bench");
    dir.createDirectory();
    const auto file = dir.getChildFile ("long-stereo.wav");
    {
        juce::AudioBuffer<float> b (2, (int) rate * 4);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, 0.1f * std::sin (0.01f * (float) i * (float) (ch + 1)));
        // FileOutputStream appends to a file that already exists, so one left by an earlier run
        // has to go first. The enclosing braces destroy the writer, which completes the file
        // before loadSample opens it.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, {}, 0));
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }

    TolvaneTriggerProcessor proc;
    proc.prepareToPlay (rate, blockSize);
    setParam (proc, ParamIds::sampler, 1.0f);
    setParam (proc, ParamIds::midiIn, 2.0f);
    for (int s = 0; s < 8; ++s)
    {
        proc.loadSample (s, file);
        proc.setSlotTuneSemitones (s, -3.0f + 0.5f * (float) s);
    }
    // Loading finishes in the background and no message loop runs here, so pending updates are
    // delivered by hand. The wait ends once every slot reports loaded, or after 5000 tries of
    // about 1 ms.
    for (int tries = 0; tries < 5000; ++tries)
    {
        proc.handleUpdateNowIfNeeded();
        bool busy = false;
        for (int s = 0; s < 8; ++s)
            busy = busy || ! proc.getSlotInfo (s).loaded;
        if (! busy)
            break;
        juce::Thread::sleep (1);
    }

    const auto audio = drumSecond();
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // Runs on across iterations, so the notes come every eighth block throughout: 8 * 512 = 4096
    // samples, about 85 ms, far less than the four-second sample lasts.
    int blocks = 0;
    for (auto _ : state)
    {
        for (int pos = 0; pos < audio.getNumSamples(); pos += blockSize)
        {
            const int n = std::min (blockSize, audio.getNumSamples() - pos);
            block.setSize (2, n, false, false, true);
            block.copyFrom (0, 0, audio, 0, pos, n);
            block.copyFrom (1, 0, audio, 1, pos, n);
            midi.clear();
            // Sixteen notes at the start keep all voices busy (the oldest are stolen).
            if (blocks++ % 8 == 0)
                for (int k = 0; k < 16; ++k)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (40 + k)), k);
            proc.processBlock (block, midi);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }
    }
    state.counters["rtf"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["voices"] = proc.getVoices().activeVoices();
    dir.deleteRecursively();
}
BENCHMARK (BM_SixteenVoicesTuned)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();

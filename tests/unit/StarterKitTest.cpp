#include <gtest/gtest.h>

#include "common/Signals.h"
#include "presets/FactoryPresets.h"
#include "presets/StarterKit.h"

#include <cmath>

using namespace tolvane::presets;

namespace
{
double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-12)); }

double rms (const float* x, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) x[i] * x[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

struct Hit
{
    juce::AudioBuffer<float> audio;
    unsigned int bits = 0;
    double rate = 0.0;
};

// A kit file as a sampler reads it.
Hit readKitFile (const juce::File& file)
{
    Hit hit;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return hit;
    hit.bits = reader->bitsPerSample;
    hit.rate = reader->sampleRate;
    hit.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&hit.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return hit;
}

double correlation (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int n = std::min (a.getNumSamples(), b.getNumSamples());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = a.getSample (0, i), y = b.getSample (0, i);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return ab / std::sqrt (aa * bb);
}
} // namespace

// The kit as a listener hears it, file by file as written: 24-bit mono WAV at
// 48 kHz; each hit starts and ends in silence (no click), carries no offset,
// decays steadily from its loudest moment into silence; the layers of a drum
// grow louder from soft to hard, and the two variations of a layer are two
// different strokes of the same loudness.
TEST (StarterKit, SoundsAsAListenerExpects)
{
    testsignals::TempFolder tmp;
    juce::String error;
    ASSERT_TRUE (writeKit (tmp.dir, error)) << error;

    const double lsb = 1.0 / 8388608.0; // one step of 24 bits
    for (const char* drum : kitDrums)
    {
        double previousLayerPeak = 0.0;
        for (int layer = 0; layer < kitLayers; ++layer)
        {
            Hit variations[kitVariations];
            for (int v = 0; v < kitVariations; ++v)
            {
                const auto file = tmp.dir.getChildFile (kitFileName (drum, layer, v));
                SCOPED_TRACE (file.getFileName());
                auto& hit = variations[v];
                hit = readKitFile (file);
                ASSERT_EQ (hit.bits, 24u);
                ASSERT_EQ (hit.rate, kitSampleRate);
                ASSERT_EQ (hit.audio.getNumChannels(), 1);
                const int n = hit.audio.getNumSamples();
                ASSERT_GT (n, (int) (0.3 * kitSampleRate));
                const float* x = hit.audio.getReadPointer (0);

                // Silence at both ends; no step into or out of the file.
                EXPECT_LE (std::abs (x[0]), lsb);
                EXPECT_LE (std::abs (x[n - 1]), lsb);
                const double peak = hit.audio.getMagnitude (0, 0, n);
                EXPECT_GT (peak, 0.05);
                EXPECT_LT (peak, 0.99); // no clipping
                // The strike rises out of silence instead of jumping in: its
                // first 0.1 ms stays below a fifth of the peak.
                EXPECT_LT (hit.audio.getMagnitude (0, 0, (int) (0.0001 * kitSampleRate)), 0.2 * peak);

                // No offset: the mean stays below a thousandth of the peak.
                double sum = 0.0;
                for (int i = 0; i < n; ++i)
                    sum += x[i];
                EXPECT_LT (std::abs (sum / n), 1.0e-3 * peak);

                // A natural decay: from the loudest 50 ms on, every 50 ms
                // is quieter than the one before, and the last is 50 dB down.
                const int window = (int) (0.05 * kitSampleRate);
                std::vector<double> levels;
                for (int start = 0; start + window <= n; start += window)
                    levels.push_back (rms (x + start, window));
                const auto loudest = std::max_element (levels.begin(), levels.end());
                EXPECT_LE (loudest - levels.begin(), 1);
                for (auto it = loudest + 1; it != levels.end(); ++it)
                    EXPECT_LT (*it, *(it - 1)) << "window " << (it - levels.begin());
                EXPECT_LT (toDb (levels.back()) - toDb (*loudest), -50.0);
            }

            // The two variations: different strokes, the same loudness.
            const double peaks[] = { variations[0].audio.getMagnitude (0, 0, variations[0].audio.getNumSamples()),
                                     variations[1].audio.getMagnitude (0, 0, variations[1].audio.getNumSamples()) };
            EXPECT_LT (correlation (variations[0].audio, variations[1].audio), 0.95) << drum << " layer " << layer;
            EXPECT_LT (std::abs (toDb (peaks[0]) - toDb (peaks[1])), 2.0) << drum << " layer " << layer;

            // Louder with every layer, by a step a player hears.
            if (layer > 0)
            {
                EXPECT_GT (toDb (peaks[0]) - toDb (previousLayerPeak), 4.0) << drum << " layer " << layer;
            }
            previousLayerPeak = peaks[0];
        }
    }
}

// The kit is made by the build, so it must come out the same every time.
TEST (StarterKit, IsTheSameEveryTime)
{
    for (const char* drum : kitDrums)
    {
        const auto a = synthesizeKitHit (drum, 1, 1), b = synthesizeKitHit (drum, 1, 1);
        ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
        EXPECT_EQ (memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * (size_t) a.getNumSamples()), 0) << drum;
    }
    EXPECT_EQ (synthesizeKitHit ("cowbell", 0, 0).getNumSamples(), 0);
    EXPECT_EQ (synthesizeKitHit ("kick", kitLayers, 0).getNumSamples(), 0);
}

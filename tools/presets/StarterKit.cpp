#include "presets/StarterKit.h"

#include "presets/FactoryPresets.h"

#include <cmath>

namespace tolvane::presets
{
namespace
{
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

// A noise source of our own: the standard library's distributions may differ
// between library builds, and the kit must be the same wherever it is made.
class Noise
{
public:
    explicit Noise (uint32_t seed) : state (seed * 2654435761u + 1u) {}

    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 2147483648.0 - 1.0);
    }

private:
    uint32_t state;
};

struct Voice
{
    double seconds;     // length of the file
    double pitch;       // Hz of the body after the strike
    double pitchDrop;   // how far above `pitch` the strike starts, as a ratio
    double pitchFall;   // how fast it falls, 1/s
    double bodyDecay;   // 1/s
    double overtone;    // ratio of a second partial (0: none)
    double noiseLevel;  // relative to the body
    double noiseDecay;  // 1/s
    double noiseTone;   // 0..1: 0 dark, 1 bright (a one-pole high-pass's pole)
};

Voice voiceOf (const juce::String& drum)
{
    if (drum == "kick")
        return { 0.8, 50.0, 1.6, 35.0, 9.0, 0.0, 0.25, 250.0, 0.9 };
    if (drum == "snare")
        return { 0.5, 185.0, 0.15, 40.0, 28.0, 1.78, 0.9, 16.0, 0.7 };
    if (drum == "tom-rack")
        return { 1.0, 200.0, 0.3, 25.0, 7.0, 1.5, 0.2, 120.0, 0.6 };
    return { 1.1, 105.0, 0.3, 22.0, 6.5, 1.5, 0.2, 110.0, 0.6 }; // tom-floor
}

// The unscaled hit: the body's pitch and decay and the noise differ a little
// between variations, the strike's noise grows brighter with the layer.
juce::AudioBuffer<float> rawHit (const juce::String& drum, int layer, int variation)
{
    const auto v = voiceOf (drum);
    const double sr = kitSampleRate;
    const int length = (int) std::lround (v.seconds * sr);
    juce::AudioBuffer<float> out (1, length);
    auto* data = out.getWritePointer (0);

    const double detune = variation == 0 ? 1.0 : 1.015;
    const double decayScale = variation == 0 ? 1.0 : 1.06;
    const double brightness = 0.6 + 0.2 * layer;
    Noise noise ((uint32_t) (1 + layer * 7 + variation * 131 + drum.hashCode()));

    double phase = 0.0, phase2 = 0.0;
    float lastNoise = 0.0f, highPassed = 0.0f;
    const float pole = (float) (v.noiseTone * brightness);
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sr;
        const double f = v.pitch * detune * (1.0 + v.pitchDrop * std::exp (-t * v.pitchFall));
        phase += twoPi * f / sr;
        phase2 += twoPi * f * v.overtone / sr;
        double body = std::sin (phase);
        if (v.overtone > 0.0)
            body += 0.35 * std::sin (phase2) * std::exp (-t * v.bodyDecay * 0.5);
        body *= std::exp (-t * v.bodyDecay * decayScale);

        // The strike and, on the snare, the wires: noise through a one-pole
        // high-pass whose pole sets how bright it is.
        const float n = noise.next();
        highPassed = pole * (highPassed + n - lastNoise);
        lastNoise = n;
        const double strike = highPassed * v.noiseLevel * brightness * std::exp (-t * v.noiseDecay * decayScale);
        data[i] = (float) (body + strike);
    }
    return out;
}

// What a listener would otherwise hear as faults: an offset (a first-order
// high-pass at 20 Hz), a click at the start (0.5 ms fade-in from silence) and
// at the end (20 ms fade-out to silence).
void finish (juce::AudioBuffer<float>& hit)
{
    auto* data = hit.getWritePointer (0);
    const int n = hit.getNumSamples();
    const double r = std::exp (-twoPi * 20.0 / kitSampleRate);
    double x1 = 0.0, y1 = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = data[i];
        const double y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        data[i] = (float) y;
    }
    const int fadeIn = (int) (0.0005 * kitSampleRate), fadeOut = (int) (0.02 * kitSampleRate);
    for (int i = 0; i < fadeIn && i < n; ++i)
        data[i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeIn));
    for (int i = 0; i < fadeOut && i < n; ++i)
        data[n - 1 - i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeOut));
}
} // namespace

juce::AudioBuffer<float> synthesizeKitHit (const juce::String& drum, int layer, int variation)
{
    if (! std::any_of (std::begin (kitDrums), std::end (kitDrums), [&] (const char* d) { return drum == d; })
        || layer < 0 || layer >= kitLayers || variation < 0 || variation >= kitVariations)
        return {};

    // Every layer is scaled against the loudest hit of the drum, whose peak
    // is -1 dBFS: the layers sit 7 dB apart.
    const float layerGain[kitLayers] = { 0.2f, 0.45f, 1.0f };
    auto loudest = rawHit (drum, kitLayers - 1, 0);
    finish (loudest);
    const float scale = juce::Decibels::decibelsToGain (-1.0f) / loudest.getMagnitude (0, 0, loudest.getNumSamples());

    auto hit = rawHit (drum, layer, variation);
    finish (hit);
    hit.applyGain (scale * layerGain[layer]);
    return hit;
}

bool writeKit (const juce::File& folder, juce::String& error)
{
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    for (const char* drum : kitDrums)
        for (int layer = 0; layer < kitLayers; ++layer)
            for (int variation = 0; variation < kitVariations; ++variation)
            {
                const auto hit = synthesizeKitHit (drum, layer, variation);
                const auto file = folder.getChildFile (kitFileName (drum, layer, variation));
                // Written beside the file and moved into place: a kit being
                // read by a running plug-in never sees half a file.
                const juce::TemporaryFile temp (file);
                {
                    auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
                    if (! stream->openedOk())
                    {
                        error = "cannot write " + file.getFullPathName();
                        return false;
                    }
                    std::unique_ptr<juce::AudioFormatWriter> writer (
                        wav.createWriterFor (stream.get(), kitSampleRate, 1, kitBitsPerSample, {}, 0));
                    if (writer == nullptr)
                    {
                        error = "cannot write " + file.getFullPathName();
                        return false;
                    }
                    stream.release();
                    if (! writer->writeFromAudioSampleBuffer (hit, 0, hit.getNumSamples()))
                    {
                        error = "cannot write " + file.getFullPathName();
                        return false;
                    }
                }
                if (! temp.overwriteTargetFileWithTemporary())
                {
                    error = "cannot write " + file.getFullPathName();
                    return false;
                }
            }
    return true;
}
} // namespace tolvane::presets

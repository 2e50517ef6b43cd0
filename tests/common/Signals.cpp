/*
 * Builds repeatable test signals, compares and checks buffers, cuts a length into random block
 * sizes, and writes audio to disk. Positions and delays are counted in samples, and the signal
 * builders start from a cleared buffer returned by value. Accented clicks are a click train with
 * some clicks overwritten, and the WAV writer passes its own format object to the general one.
 */
#include "common/Signals.h"

#include <random>

namespace testsignals
{
juce::AudioBuffer<float> snareHits (int length, const std::vector<std::pair<int, float>>& at, int seed)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    juce::Random r (seed);
    // One generator runs through the whole list, so hits differ in their noise while the same seed
    // and list repeat the same buffer. A hit near the end is cut off at length.
    for (const auto& [pos, gain] : at)
        for (int i = 0; i < 6000 && pos + i < length; ++i)
        {
            // The envelope falls to about 37% after 900 samples and to about 0.1% by sample 6000,
            // so stopping there leaves no audible step.
            const float s = gain * std::exp (-(float) i / 900.0f)
                            * (0.7f * std::sin (0.025f * (float) i) + 0.3f * (2.0f * r.nextFloat() - 1.0f));
            // Added rather than set, so that hits closer than 6000 samples overlap and sum.
            b.addSample (0, pos + i, s);
            b.addSample (1, pos + i, s);
        }
    return b;
}

juce::AudioBuffer<float> clickTrain (int channels, int length, const std::vector<int>& positions, float amplitude)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    // Positions must lie within 0..length - 1, as setSample does no clipping of its own.
    for (int p : positions)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, p, amplitude);
    return b;
}

juce::AudioBuffer<float> accentedClicks (int channels, int length, const std::vector<int>& positions, float soft, float loud)
{
    auto b = clickTrain (channels, length, positions, loud);
    // Alternation follows the order of the list, not time: indices 0, 2, 4 become soft.
    for (size_t k = 0; k < positions.size(); k += 2)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, positions[k], soft);
    return b;
}

long firstDifferenceFromDelayed (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& in, int delay)
{
    const int length = out.getNumSamples();
    // The comparison is exact, with no tolerance, and takes its channel count and length from
    // `out`; `in` needs at least as many channels. With length 1000, a mismatch at sample 5 of
    // channel 1 returns 1005.
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
            if (out.getSample (ch, i) != (i >= delay ? in.getSample (ch, i - delay) : 0.0f))
                return (long) ch * length + i;
    return -1;
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;
    return true;
}

std::vector<int> randomBlockSizes (int total, int lo, int hi, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> d (lo, hi);
    std::vector<int> sizes;
    int covered = 0;
    while (covered < total)
    {
        // The last block is clipped to what remains and may fall below lo: a total of 100 with lo
        // and hi both 64 gives 64, 36.
        const int n = std::min (d (rng), total - covered);
        sizes.push_back (n);
        covered += n;
    }
    return sizes;
}
} // namespace testsignals

namespace testsignals
{
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::WavAudioFormat wav;
    return writeAudio (wav, file, audio, rate, bits);
}

bool writeAudio (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                 double rate, int bits, int quality)
{
    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));
    if (writer == nullptr)
        return false;
    // A writer that was created owns the stream and deletes it; without this release it would be
    // deleted twice. On failure the unique_ptr still holds it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

TempFolder::TempFolder()
    : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile ("tolvane-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())))
{
    dir.createDirectory();
}

TempFolder::~TempFolder() { dir.deleteRecursively(); }
} // namespace testsignals

#include <gtest/gtest.h>

#include "common/Signals.h"
#include "processor/SampleDecoder.h"

#include <future>
#include <thread>

using testsignals::TempFolder;
using testsignals::writeWav;

namespace
{
juce::AudioBuffer<float> sine (int channels, int length, double rate, double freq = 440.0)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, (float) (0.5 * std::sin (2.0 * M_PI * freq * i / rate)) * (ch == 0 ? 1.0f : -1.0f));
    return b;
}
} // namespace

TEST (SampleDecoder, LengthsChannelsAndResampling)
{
    TempFolder tmp;
    struct Case
    {
        const char* what;
        int channels, length;
        double fileRate, hostRate;
        int expectedChannels, expectedLength;
    };
    const Case cases[] = {
        { "96 kHz file at a 48 kHz host", 2, 9601, 96000.0, 48000.0, 2, 4801 }, // ceil(9601 / 2)
        { "same rate copies", 1, 5000, 48000.0, 48000.0, 1, 5000 },
        { "0.4 Hz apart copies", 2, 5000, 48000.0, 48000.4, 2, 5000 },
        { "30 s file keeps its first 10 s", 1, 8000 * 30, 8000.0, 8000.0, 1, 80000 },
        { "4 channels load as 2", 4, 1000, 44100.0, 44100.0, 2, 1000 },
        { "44.1 kHz up to 48 kHz", 1, 44100, 44100.0, 48000.0, 1, 48000 },
    };

    for (const auto& c : cases)
    {
        const auto file = tmp.dir.getChildFile ("in.wav");
        const auto audio = sine (c.channels, c.length, c.fileRate);
        ASSERT_TRUE (writeWav (file, audio, c.fileRate)) << c.what;

        const auto decoded = decodeSampleFile (file.getFullPathName(), c.hostRate);
        ASSERT_NE (decoded.sample, nullptr) << c.what << ": " << decoded.error;
        EXPECT_TRUE (decoded.error.isEmpty());
        EXPECT_EQ (decoded.sample->buffer.getNumChannels(), c.expectedChannels) << c.what;
        EXPECT_EQ (decoded.sample->buffer.getNumSamples(), c.expectedLength) << c.what;

        if (std::abs (c.fileRate - c.hostRate) <= 0.5)
        {
            for (int i = 0; i < std::min (c.length, 300); ++i)
                ASSERT_NEAR (decoded.sample->buffer.getSample (0, i), audio.getSample (0, i), 1.0e-6f) << c.what;
        }
    }

    // Resampled audio keeps its pitch: the 96 kHz sine at 48 kHz still crosses zero every 48000/880 samples.
    const auto file = tmp.dir.getChildFile ("hi.wav");
    ASSERT_TRUE (writeWav (file, sine (1, 96000, 96000.0, 1000.0), 96000.0));
    const auto d = decodeSampleFile (file.getFullPathName(), 48000.0);
    ASSERT_NE (d.sample, nullptr);
    int crossings = 0;
    for (int i = 1000; i < 47000; ++i)
        crossings += (d.sample->buffer.getSample (0, i - 1) < 0.0f) != (d.sample->buffer.getSample (0, i) < 0.0f);
    EXPECT_NEAR (crossings, 2 * 1000 * 46000 / 48000, 2);
}

TEST (SampleDecoder, ResampledSineKeepsItsLevelAndFrequency)
{
    // The sine fitted to the decoded audio at the sine's own frequency, by
    // least squares over all but the edges: a wrong speed smears the fit, a
    // wrong gain shows in its amplitude, and what the fit leaves over is the
    // interpolator's own error.
    TempFolder tmp;
    struct Case
    {
        double fileRate, hostRate, frequency;
    };
    const Case cases[] = { { 96000.0, 48000.0, 1000.0 }, { 44100.0, 48000.0, 1000.0 }, { 48000.0, 44100.0, 3000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.fileRate) + " -> " + std::to_string ((int) c.hostRate));
        const auto file = tmp.dir.getChildFile ("tone.wav");
        ASSERT_TRUE (writeWav (file, sine (1, (int) c.fileRate, c.fileRate, c.frequency), c.fileRate, 32));
        const auto d = decodeSampleFile (file.getFullPathName(), c.hostRate);
        ASSERT_NE (d.sample, nullptr);
        const auto& b = d.sample->buffer;

        const double w = 2.0 * M_PI * c.frequency / c.hostRate;
        double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
        const int first = 100, last = b.getNumSamples() - 100;
        for (int i = first; i < last; ++i)
        {
            const double si = std::sin (w * i), ci = std::cos (w * i), y = b.getSample (0, i);
            ss += si * si;
            sc += si * ci;
            cc += ci * ci;
            ys += y * si;
            yc += y * ci;
        }
        const double det = ss * cc - sc * sc;
        const double a = (ys * cc - yc * sc) / det, q = (yc * ss - ys * sc) / det;
        EXPECT_NEAR (std::hypot (a, q), 0.5, 0.005);

        double worst = 0.0;
        for (int i = first; i < last; ++i)
            worst = std::max (worst, std::abs (b.getSample (0, i) - (a * std::sin (w * i) + q * std::cos (w * i))));
        EXPECT_LT (worst, 0.005);
        // The phase is the interpolator's delay of two source samples, no more.
        const double delay = -std::atan2 (q, a) / w;
        EXPECT_NEAR (delay, 2.0 * c.hostRate / c.fileRate, 0.05);
    }
}

TEST (SampleDecoder, Failures)
{
    TempFolder tmp;
    const auto text = tmp.dir.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio at all, just text in a file called .wav");
    const auto emptyWav = tmp.dir.getChildFile ("empty.wav");
    ASSERT_TRUE (writeWav (emptyWav, juce::AudioBuffer<float> (1, 0), 48000.0));
    const auto folder = tmp.dir.getChildFile ("folder.wav");
    folder.createDirectory();

    const std::pair<juce::String, const char*> cases[] = {
        { text.getFullPathName(), "Formato no soportado" },
        { emptyWav.getFullPathName(), "Formato no soportado" },
        { folder.getFullPathName(), "No existe el archivo" },
        { tmp.dir.getChildFile ("missing.wav").getFullPathName(), "No existe el archivo" },
        { "", "No existe el archivo" },
        { "relative/path.wav", "No existe el archivo" },
    };
    for (const auto& [path, message] : cases)
    {
        const auto d = decodeSampleFile (path, 48000.0);
        EXPECT_EQ (d.sample, nullptr) << path;
        EXPECT_EQ (d.error, message) << path;
    }
}

TEST (SampleDecoder, AFrameWiderThanTheReaderCanTakeIsRefused)
{
    // A WAV header claiming 4000 channels of 16 bits: 8000 bytes a frame, more
    // than the framework's reader gets through (it would loop for ever). 2000
    // channels fit and load their first two.
    TempFolder tmp;
    struct Case
    {
        int channels;
        bool loads;
    };
    for (const auto& c : { Case { 4000, false }, Case { 2000, true } })
    {
        SCOPED_TRACE (c.channels);
        const int frameBytes = c.channels * 2, frames = 4;
        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt (36 + frameBytes * frames);
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (16);
        wav.writeShort (1);
        wav.writeShort ((short) c.channels);
        wav.writeInt (48000);
        wav.writeInt (48000 * frameBytes);
        wav.writeShort ((short) frameBytes);
        wav.writeShort (16);
        wav.write ("data", 4);
        wav.writeInt (frameBytes * frames);
        for (int i = 0; i < frameBytes * frames / 2; ++i)
            wav.writeShort (8192);
        const auto file = tmp.dir.getChildFile ("wide.wav");
        ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));

        // On a thread of its own, so that a decode that never ends fails the
        // test at the deadline instead of holding it.
        std::packaged_task<DecodedSample()> task ([path = file.getFullPathName()] { return decodeSampleFile (path, 48000.0); });
        auto result = task.get_future();
        std::thread (std::move (task)).detach();
        ASSERT_EQ (result.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "the decode never ended";
        const auto d = result.get();
        EXPECT_EQ (d.sample != nullptr, c.loads);
        EXPECT_EQ (d.error, c.loads ? juce::String() : juce::String ("Formato no soportado"));
        if (d.sample != nullptr)
        {
            EXPECT_EQ (d.sample->buffer.getNumChannels(), 2);
            EXPECT_EQ (d.sample->buffer.getNumSamples(), frames);
            EXPECT_FLOAT_EQ (d.sample->buffer.getSample (1, 3), 0.25f);
        }
    }
}

TEST (SampleDecoder, SlotNames)
{
    EXPECT_EQ (slotNameForPath ("/home/me/kits/Snare Hard.wav"), "Snare Hard");
    EXPECT_EQ (slotNameForPath ("C:\\kits\\kick.v2.flac"), "kick.v2");
    EXPECT_EQ (slotNameForPath ("/home/me/noext"), "noext");
}

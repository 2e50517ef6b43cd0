#include <gtest/gtest.h>

#include "common/Signals.h"
#include "processor/AiffCountCheck.h"
#include "processor/SampleDecoder.h"

#include <cstring>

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

// The sine a sin(wi) + q cos(wi) fitted by least squares to samples
// first..last-1 of one channel: its amplitude is hypot(a, q).
struct SineFit
{
    double a = 0.0, q = 0.0;
    double amplitude() const { return std::hypot (a, q); }
    double at (double w, int i) const { return a * std::sin (w * i) + q * std::cos (w * i); }
};

SineFit fitSine (const juce::AudioBuffer<float>& b, int channel, double w, int first, int last)
{
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int i = first; i < last; ++i)
    {
        const double si = std::sin (w * i), ci = std::cos (w * i), y = b.getSample (channel, i);
        ss += si * si;
        sc += si * ci;
        cc += ci * ci;
        ys += y * si;
        yc += y * ci;
    }
    const double det = ss * cc - sc * sc;
    return { (ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det };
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
        const int first = 100, last = b.getNumSamples() - 100;
        const auto fit = fitSine (b, 0, w, first, last);
        EXPECT_NEAR (fit.amplitude(), 0.5, 0.005);

        double worst = 0.0;
        for (int i = first; i < last; ++i)
            worst = std::max (worst, std::abs (b.getSample (0, i) - fit.at (w, i)));
        EXPECT_LT (worst, 0.005);
        // The phase is the interpolator's delay of two source samples, no more.
        const double delay = -std::atan2 (fit.q, fit.a) / w;
        EXPECT_NEAR (delay, 2.0 * c.hostRate / c.fileRate, 0.05);
    }
}

TEST (SampleDecoder, FlacAiffOggAndMp3LoadWithTheirLengthChannelsAndLevel)
{
    // A 1 kHz sine, left at 0.5 and right at 0.25, so that a lost, copied or
    // swapped channel shows in the levels. FLAC, AIFF and Ogg Vorbis are
    // written here with the framework's own writers. The framework cannot
    // write MP3: that file was made once with LAME 3.100 from the same sine,
    // 4410 samples at 44.1 kHz in 16 bits (lame --noreplaygain -m s -b 128).
    // The framework's reader keeps the encoder's delay and padding: the file
    // reads as its five frames of 1152 samples, the sine starting after
    // LAME's 576 samples of delay and the decoder's 529. LAME's own decoder
    // reads the sine back at 0.4752 and 0.2374: the encoder's loss, not ours.
    TempFolder tmp;
    juce::FlacAudioFormat flac;
    juce::AiffAudioFormat aiff;
    juce::OggVorbisAudioFormat ogg;
    const juce::File mp3 = juce::File (TOLVANE_UNIT_FIXTURES).getChildFile ("sine-1k-stereo.mp3");

    struct Case
    {
        const char* what;
        juce::AudioFormat* format; // nullptr: the MP3 file
        int channels, length, bits, quality;
        double fileRate, hostRate;
        int expectedLength;
        int sineStart; // in file samples
        float sampleTolerance; // sample for sample; 0 when only the level can be compared
        double left, right, levelTolerance;
    };
    const Case cases[] = {
        { "FLAC 24-bit stereo, same rate", &flac, 2, 4800, 24, 5, 48000.0, 48000.0, 4800, 0, 1.0e-6f, 0.5, 0.25, 1.0e-6 },
        { "FLAC 16-bit mono at 96 kHz, host at 48 kHz", &flac, 1, 9601, 16, 5, 96000.0, 48000.0, 4801, 0, 0.0f, 0.5, 0.25, 0.005 },
        { "AIFF 24-bit stereo, same rate", &aiff, 2, 4410, 24, 0, 44100.0, 44100.0, 4410, 0, 1.0e-6f, 0.5, 0.25, 1.0e-6 },
        { "AIFF 16-bit stereo at 44.1 kHz, host at 48 kHz", &aiff, 2, 4410, 16, 0, 44100.0, 48000.0, 4800, 0, 0.0f, 0.5, 0.25, 0.005 },
        { "Ogg Vorbis 128 kbps stereo, same rate", &ogg, 2, 4800, 32, 4, 48000.0, 48000.0, 4800, 0, 0.0f, 0.5, 0.25, 0.01 },
        { "MP3 128 kbps stereo, same rate", nullptr, 2, 4410, 16, 0, 44100.0, 44100.0, 5760, 1105, 0.0f, 0.4752, 0.2374, 0.0005 },
        { "MP3 128 kbps stereo at 44.1 kHz, host at 48 kHz", nullptr, 2, 4410, 16, 0, 44100.0, 48000.0, 6270, 1105, 0.0f, 0.4752, 0.2374, 0.005 }, // ceil (5760 / 0.91875)
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::AudioBuffer<float> audio (c.channels, c.length);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.length; ++i)
                audio.setSample (ch, i, (ch == 0 ? 0.5f : 0.25f) * (float) std::sin (2.0 * M_PI * 1000.0 * i / c.fileRate));

        juce::File file = mp3;
        if (c.format != nullptr)
        {
            file = tmp.dir.getChildFile ("sine").withFileExtension (c.format->getFileExtensions()[0]);
            ASSERT_TRUE (testsignals::writeAudio (*c.format, file, audio, c.fileRate, c.bits, c.quality));
        }

        const auto d = decodeSampleFile (file.getFullPathName(), c.hostRate);
        ASSERT_NE (d.sample, nullptr) << d.error;
        const auto& b = d.sample->buffer;
        EXPECT_EQ (b.getNumChannels(), c.channels);
        EXPECT_EQ (b.getNumSamples(), c.expectedLength);

        if (c.sampleTolerance > 0.0f)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < c.length; ++i)
                    ASSERT_NEAR (b.getSample (ch, i), audio.getSample (ch, i), c.sampleTolerance) << ch << ", " << i;
        }

        const double w = 2.0 * M_PI * 1000.0 / c.hostRate, ratio = c.hostRate / c.fileRate;
        const int first = (int) (c.sineStart * ratio) + 200, last = (int) ((c.sineStart + c.length) * ratio) - 200;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            const auto fit = fitSine (b, ch, w, first, last);
            EXPECT_NEAR (fit.amplitude(), ch == 0 ? c.left : c.right, c.levelTolerance) << ch;
        }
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

TEST (SampleDecoder, AnAiffWhoseMarkerOrCommentCountDoesNotFitIsRefused)
{
    // An AIFF as the framework writes it, with two markers: their count sits
    // at the start of the "MARK" chunk. A count the chunk cannot hold (every
    // entry takes eight bytes or more) is a lying header, which the framework's
    // reader would follow through 65 535 entries past the end of the file.
    juce::StringPairArray markers;
    markers.set ("NumCuePoints", "2");
    markers.set ("Cue0Identifier", "1");
    markers.set ("Cue0Offset", "10");
    markers.set ("Cue1Identifier", "2");
    markers.set ("Cue1Offset", "200");
    juce::MemoryBlock written;
    {
        juce::AiffAudioFormat aiff;
        std::unique_ptr<juce::AudioFormatWriter> w (aiff.createWriterFor (new juce::MemoryOutputStream (written, false),
                                                                          44100.0, 1, 16, markers, 0));
        ASSERT_NE (w, nullptr);
        const auto audio = sine (1, 441, 44100.0);
        ASSERT_TRUE (w->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }
    const auto* bytes = static_cast<const char*> (written.getData());
    int mark = -1;
    for (int i = 12; i + 4 <= (int) written.getSize() && mark < 0; ++i)
        if (std::memcmp (bytes + i, "MARK", 4) == 0)
            mark = i;
    ASSERT_GT (mark, 0) << "the writer wrote no markers";

    // A few bytes that claim a full count of comments.
    juce::MemoryOutputStream comments;
    comments.write ("FORM", 4);
    comments.writeIntBigEndian (4 + 8 + 2);
    comments.write ("AIFFCOMT", 8);
    comments.writeIntBigEndian (2);
    comments.writeShortBigEndian ((short) 0xffff);

    struct Case
    {
        const char* what;
        juce::MemoryBlock file;
        bool loads;
    };
    std::vector<Case> cases;
    cases.push_back ({ "as written, two markers", written, true });
    // The most eight-byte entries the chunk has room for passes (the reader
    // takes what it finds there); one more is refused.
    const int mostThatFit = ((int) juce::ByteOrder::bigEndianInt (bytes + mark + 4) - 2) / 8;
    for (const int count : { mostThatFit, mostThatFit + 1 })
    {
        auto recounted = written;
        static_cast<char*> (recounted.getData())[mark + 9] = (char) count;
        cases.push_back ({ count == mostThatFit ? "as many markers as the chunk has room for" : "one marker more than that",
                           recounted, count == mostThatFit });
    }
    auto allMarkers = written;
    static_cast<char*> (allMarkers.getData())[mark + 8] = (char) 0xff;
    static_cast<char*> (allMarkers.getData())[mark + 9] = (char) 0xff;
    cases.push_back ({ "65 535 markers", allMarkers, false });
    cases.push_back ({ "65 535 comments in 22 bytes", comments.getMemoryBlock(), false });

    TempFolder tmp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MemoryInputStream in (c.file, false);
        EXPECT_EQ (aiffCountsFitTheirChunks (in), c.loads);
        const auto file = tmp.dir.getChildFile ("marked.aif");
        ASSERT_TRUE (file.replaceWithData (c.file.getData(), c.file.getSize()));
        const auto d = decodeSampleFile (file.getFullPathName(), 44100.0);
        EXPECT_EQ (d.sample != nullptr, c.loads);
        EXPECT_EQ (d.error, c.loads ? juce::String() : juce::String ("Formato no soportado"));
        if (d.sample != nullptr)
        {
            EXPECT_EQ (d.sample->buffer.getNumSamples(), 441);
        }
    }

    // Anything that is not an AIFF is left to the readers.
    for (const char* other : { "", "FORM", "RIFF\x10\0\0\0WAVEfmt ", "FORM\x04\0\0\0WAVE" })
    {
        juce::MemoryInputStream in (other, std::strlen (other), false);
        EXPECT_TRUE (aiffCountsFitTheirChunks (in)) << other;
    }
}

TEST (SampleDecoder, ALengthWorkedOutAtTheRateTheFileOpenedWith)
{
    // A FLAC stream (found by fuzzing) whose decoder reports another rate once
    // it is under way. Its length was limited at the rate the file opened
    // with; resampled at the other one it would ask for 2^31 samples.
    const auto file = juce::File (TOLVANE_UNIT_FIXTURES).getChildFile ("second-stream-header.flac");
    ASSERT_TRUE (file.existsAsFile());
    for (const double hostRate : { 48000.0, 44100.0 })
    {
        const auto d = decodeSampleFile (file.getFullPathName(), hostRate);
        if (d.sample == nullptr)
        {
            EXPECT_EQ (d.error, "Formato no soportado");
            continue;
        }
        EXPECT_GE (d.sample->buffer.getNumSamples(), 1);
        EXPECT_LE (d.sample->buffer.getNumSamples(), (int) (hostRate * 10.0) + 2);
    }
}

TEST (SampleDecoder, AFrameOfNoBytesIsRefused)
{
    // An AIFF file (found by fuzzing) whose samples are 0 bits wide: the
    // framework's reader divides by the bytes of a frame.
    const auto file = juce::File (TOLVANE_UNIT_FIXTURES).getChildFile ("aiff-frame-of-no-bytes.aif");
    ASSERT_TRUE (file.existsAsFile());
    const auto d = decodeSampleFile (file.getFullPathName(), 48000.0);
    EXPECT_EQ (d.sample, nullptr);
    EXPECT_EQ (d.error, "Formato no soportado");
}

TEST (SampleDecoder, SlotNames)
{
    EXPECT_EQ (slotNameForPath ("/home/me/kits/Snare Hard.wav"), "Snare Hard");
    EXPECT_EQ (slotNameForPath ("C:\\kits\\kick.v2.flac"), "kick.v2");
    EXPECT_EQ (slotNameForPath ("/home/me/noext"), "noext");
}

#include "processor/SampleDecoder.h"

#include "processor/AiffCountCheck.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
// Above this a header is lying; refusing it keeps a hostile file from asking
// for gigabytes.
constexpr double highestFileRate = 1536000.0;
constexpr double maxSeconds = 10.0;
constexpr int tailPadding = 64;
// The framework's WAV and AIFF readers decode through a buffer of this many
// bytes and never get past a frame wider than it: a header that claims
// thousands of channels would hold the loader thread for ever. No real
// sample comes near (it is 1440 channels of 32 bits). They also divide by
// the bytes of a frame, so a header whose frame is narrower than a byte (no
// bits a sample) would stop the process.
constexpr juce::int64 widestFrameBytes = 480 * 3 * 4;

DecodedSample failure (const char* message) { return { {}, message }; }

FileAudio unreadable (const char* message)
{
    FileAudio f;
    f.error = message;
    return f;
}

// Only a plain file can be decoded. Opening a named pipe or a device blocks
// until something writes to it, which may be never, and would hold a loader
// thread (and the plug-in's destruction) for good.
bool isRegularFile (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile();
#else
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
#endif
}
} // namespace

juce::String slotNameForPath (const juce::String& path)
{
    const auto afterSlash = path.fromLastOccurrenceOf ("\\", false, false).fromLastOccurrenceOf ("/", false, false);
    return afterSlash.containsChar ('.') ? afterSlash.upToLastOccurrenceOf (".", false, false) : afterSlash;
}

FileAudio readSampleFile (const juce::String& path, juce::int64 maxFrames)
{
    FileAudio out;
    try
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return unreadable (errorNoSuchFile);

        const juce::File file (path);
        if (! isRegularFile (file))
            return unreadable (errorNoSuchFile);

        {
            juce::FileInputStream in (file);
            if (in.openedOk() && ! aiffCountsFitTheirChunks (in))
                return unreadable (errorUnsupportedFormat);
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->lengthInSamples < 1 || ! (reader->sampleRate > 0.0)
            || reader->sampleRate > highestFileRate || reader->numChannels < 1
            || (juce::int64) reader->numChannels * reader->bitsPerSample > 8 * widestFrameBytes
            || reader->numChannels * reader->bitsPerSample < 8)
            return unreadable (errorUnsupportedFormat);

        // The rate the header gave when the file was opened: a reader may
        // change its own while it decodes (a FLAC stream with a second stream
        // header does), and the length below was worked out with this one.
        const double fileRate = reader->sampleRate;
        const int channels = (int) juce::jmin (2u, reader->numChannels);
        const auto limit = (juce::int64) (fileRate * maxSeconds);
        const int n = (int) juce::jmin (reader->lengthInSamples, limit, maxFrames);
        if (n < 1)
            return unreadable (errorUnsupportedFormat);

        out.audio.setSize (channels, n + tailPadding);
        out.audio.clear();
        if (! reader->read (&out.audio, 0, n, 0, true, channels > 1))
            return unreadable (errorUnsupportedFormat);

        out.length = n;
        out.sampleRate = fileRate;
        return out;
    }
    catch (...)
    {
        // Out of memory or a misbehaving reader: the slot shows the error, the
        // plug-in lives on.
        return unreadable (errorUnsupportedFormat);
    }
}

DecodedSample sampleForHost (const FileAudio& read, double hostRate)
{
    if (read.error.isNotEmpty())
        return { {}, read.error };

    try
    {
        const int channels = read.audio.getNumChannels();
        const int n = read.length;
        auto sample = std::make_shared<TriggerSample>();

        if (std::abs (read.sampleRate - hostRate) > 0.5 && hostRate > 0.0)
        {
            const double ratio = read.sampleRate / hostRate;
            const int outLength = (int) std::ceil ((double) n / ratio);
            sample->buffer.setSize (channels, outLength);
            for (int ch = 0; ch < channels; ++ch)
            {
                juce::LagrangeInterpolator interpolator;
                interpolator.process (ratio, read.audio.getReadPointer (ch), sample->buffer.getWritePointer (ch), outLength,
                                      n + tailPadding, 0);
            }
        }
        else
        {
            sample->buffer.setSize (channels, n);
            for (int ch = 0; ch < channels; ++ch)
                sample->buffer.copyFrom (ch, 0, read.audio, ch, 0, n);
        }

        // A file can decode to non-finite values; they would poison every mix they reach.
        for (int ch = 0; ch < sample->buffer.getNumChannels(); ++ch)
        {
            auto* d = sample->buffer.getWritePointer (ch);
            for (int i = 0; i < sample->buffer.getNumSamples(); ++i)
                if (! std::isfinite (d[i]))
                    d[i] = 0.0f;
        }

        return { std::move (sample), {} };
    }
    catch (...)
    {
        return failure (errorUnsupportedFormat);
    }
}

DecodedSample decodeSampleFile (const juce::String& path, double hostRate, juce::int64 maxFrames)
{
    return sampleForHost (readSampleFile (path, maxFrames), hostRate);
}

// Feeds arbitrary bytes to the sample loader as a file of each accepted type.

#include <juce_events/juce_events.h>

#include "processor/SampleDecoder.h"

#include <cstdint>

// Reading stops after this many frames of the file. A PCM frame takes at
// least a byte, so every byte of an input of fuzzing size still reaches the
// readers; what is left out is the silence a lying header asks for past the
// end of the data, up to ten seconds at 1.5 MHz per input.
constexpr juce::int64 maxFrames = 1 << 16;

// libFuzzer's entry point, declared as its driver declares it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3" };
    static const juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tolvane-fuzz-" + juce::String (juce::Time::currentTimeMillis()));
        d.createDirectory();
        return d;
    }();

    if (size < 1)
        return 0;

    // The first byte picks the extension, so one corpus covers every reader.
    const auto file = dir.getChildFile (juce::String ("input") + extensions[data[0] % 5]);
    file.replaceWithData (data + 1, size - 1);

    // The file is read once, as the loader reads it for any host rate, and
    // made into a sample for two rates, which is where the rate plays a part.
    const auto read = readSampleFile (file.getFullPathName(), maxFrames);
    if (read.error.isNotEmpty())
    {
        if (read.error != errorUnsupportedFormat && read.error != errorNoSuchFile)
            __builtin_trap();
    }
    else
    {
        for (double hostRate : { 48000.0, 44100.0 })
        {
            const auto decoded = sampleForHost (read, hostRate);
            if (decoded.sample == nullptr)
            {
                if (decoded.error != errorUnsupportedFormat)
                    __builtin_trap();
                continue;
            }
            const auto& b = decoded.sample->buffer;
            if (b.getNumChannels() < 1 || b.getNumChannels() > 2 || b.getNumSamples() < 1
                || b.getNumSamples() > (int) (hostRate * 10.0) + 2)
                __builtin_trap();
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    if (! std::isfinite (b.getSample (ch, i)))
                        __builtin_trap();
        }
    }
    file.deleteFile();
    return 0;
}

#include "processor/AiffCountCheck.h"

#include <cstring>

namespace
{
constexpr int chunkHeaderBytes = 8;
constexpr juce::int64 smallestEntryBytes = 8; // a marker or a comment with an empty text

bool isTag (const char* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }
} // namespace

bool aiffCountsFitTheirChunks (juce::InputStream& in)
{
    const auto fileEnd = in.getTotalLength();
    char header[12];
    if (! in.setPosition (0) || in.read (header, 12) != 12 || ! isTag (header, "FORM")
        || ! (isTag (header + 8, "AIFF") || isTag (header + 8, "AIFC")))
        return true;

    // The chunks as the reader walks them: each from where the one before
    // ended, rounded up to an even position, until the end the form declares.
    const auto formEnd = juce::jmin (fileEnd, (juce::int64) 8 + (juce::uint32) juce::ByteOrder::bigEndianInt (header + 4));
    juce::int64 pos = 12;
    while (pos + chunkHeaderBytes <= formEnd)
    {
        char chunk[chunkHeaderBytes + 2];
        if (! in.setPosition (pos) || in.read (chunk, (int) sizeof (chunk)) < chunkHeaderBytes)
            return true;
        const auto length = (juce::int64) (juce::uint32) juce::ByteOrder::bigEndianInt (chunk + 4);
        if (isTag (chunk, "MARK") || isTag (chunk, "COMT"))
        {
            const auto room = juce::jmin (length, fileEnd - pos - chunkHeaderBytes);
            const auto count = (juce::int64) juce::ByteOrder::bigEndianShort (chunk + chunkHeaderBytes);
            if (room < 2 || 2 + count * smallestEntryBytes > room)
                return false;
        }
        pos += chunkHeaderBytes + length;
        pos += pos & 1;
    }
    return true;
}

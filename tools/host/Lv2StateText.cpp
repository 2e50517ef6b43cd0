/*
 * Finds the string literal that holds the plug-in's base64 state in an LV2 host's Turtle text, and
 * reads or replaces it. All three public functions go through one search, where a start of -1
 * means the text has no such literal. Positions are character indices into the decoded text, not
 * byte offsets.
 */
#include "Lv2StateText.h"

namespace tolvane::host
{
namespace
{
constexpr const char* stateKeyEnd = ":StateString>";

struct Literal
{
    int start = -1, end = -1; // the characters between the quotes
};

// The string literal that follows the state key. The framework's base64 has
// no quote or backslash, so the literal ends at the next quote sequence.
Literal findStateLiteral (const juce::String& text)
{
    const int key = text.indexOf (stateKeyEnd);
    if (key < 0)
        return {};
    int at = key + (int) strlen (stateKeyEnd);
    while (at < text.length() && juce::CharacterFunctions::isWhitespace (text[at]))
        ++at;
    // Three quotes are tested first, because a lone quote would match the first of them and give
    // an empty literal.
    const auto quote = text.substring (at).startsWith ("\"\"\"") ? juce::String ("\"\"\"") : juce::String ("\"");
    if (! text.substring (at).startsWith (quote))
        return {};
    const int start = at + quote.length();
    const int end = text.indexOf (start, quote);
    if (end < 0)
        return {};
    return { start, end };
}

juce::String asText (const juce::MemoryBlock& block)
{
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}
} // namespace

bool isLv2State (const juce::MemoryBlock& state)
{
    return findStateLiteral (asText (state)).start >= 0;
}

juce::MemoryBlock pluginStateInLv2State (const juce::MemoryBlock& lv2State)
{
    const auto text = asText (lv2State);
    const auto literal = findStateLiteral (text);
    juce::MemoryBlock blob;
    // A failed decode empties the block, so callers never get partial bytes.
    if (literal.start >= 0 && ! blob.fromBase64Encoding (text.substring (literal.start, literal.end).trim()))
        blob.reset();
    return blob;
}

juce::MemoryBlock lv2StateWith (const juce::MemoryBlock& lv2State, const juce::MemoryBlock& pluginState)
{
    const auto text = asText (lv2State);
    const auto literal = findStateLiteral (text);
    if (literal.start < 0)
        return {};
    // The quotes lie outside start and end, so they stay, as does the host's text on both sides.
    const auto updated = text.substring (0, literal.start) + pluginState.toBase64Encoding() + text.substring (literal.end);
    return { updated.toRawUTF8(), updated.getNumBytesAsUTF8() };
}
} // namespace tolvane::host

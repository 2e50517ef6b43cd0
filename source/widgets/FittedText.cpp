#include "widgets/FittedText.h"

#include <cmath>

namespace
{
// The text word-wrapped to `width`, lines one font height apart from y = 0.
juce::GlyphArrangement wrapped (const juce::String& text, const juce::Font& font, float width,
                                juce::Justification justification)
{
    juce::GlyphArrangement glyphs;
    glyphs.addJustifiedText (font, text, 0.0f, font.getAscent(), width, justification.getOnlyHorizontalFlags());
    return glyphs;
}

// A line that ends inside a word: the wrapping found no space to break at.
bool breaksAWord (juce::GlyphArrangement& glyphs)
{
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getBaselineY() > glyphs.getGlyph (i - 1).getBaselineY() + 0.5f
            && ! glyphs.getGlyph (i - 1).isWhitespace())
            return true;
    return false;
}

int lineCount (const juce::GlyphArrangement& glyphs, float lineHeight)
{
    if (glyphs.getNumGlyphs() == 0)
        return 0;
    const auto box = glyphs.getBoundingBox (0, -1, true);
    return juce::jmax (1, juce::roundToInt (box.getHeight() / lineHeight));
}
} // namespace

FittedText fitText (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification, float floorHeight)
{
    FittedText result;
    const auto trimmed = text.trimEnd();
    const auto top = font.getHeight();
    floorHeight = juce::jmin (floorHeight, top);

    // Half a pixel at a time: the largest height at which the wrapped lines
    // stand within the area's height. One line always stands, as the
    // framework draws it: a font's height holds more than its letters, and a
    // caption or a value box is a little lower than its font. A height that
    // keeps every word whole comes first; a word too long for any line at the
    // floor (a folder path) is broken at the largest height that fits.
    for (const bool wholeWords : { true, false })
    {
        for (auto height = top;; height = juce::jmax (floorHeight, height - 0.5f))
        {
            const auto sized = font.withHeight (height);
            auto glyphs = wrapped (trimmed, sized, area.getWidth(), justification);
            const int lines = lineCount (glyphs, height);
            const bool fits = (lines <= 1 || (float) lines * height <= area.getHeight() + 0.01f)
                              && ! (wholeWords && breaksAWord (glyphs));

            if (fits || height <= floorHeight)
            {
                if (fits || ! wholeWords)
                {
                    result.glyphs = std::move (glyphs);
                    result.fontHeight = height;
                    result.lines = lines;
                    result.fits = fits;
                }
                break;
            }
        }
        if (result.fits)
            break;
    }

    if (! result.fits)
    {
        // Not silently: the lines that fit stay, the last of them ends in an
        // ellipsis, and nothing is drawn across the area's lower edge.
        const auto sized = font.withHeight (result.fontHeight);
        const int room = juce::jmax (1, (int) std::floor ((area.getHeight() + 0.01f) / result.fontHeight));
        auto kept = trimmed;
        for (int i = 0; i < result.glyphs.getNumGlyphs(); ++i)
            if (result.glyphs.getGlyph (i).getBaselineY() > sized.getAscent() + (float) room * result.fontHeight - 0.5f)
            {
                kept = trimmed.substring (0, i);
                break;
            }

        result.glyphs.clear();
        result.lines = 0;
        for (int cut = 0; room > 0 && cut <= kept.length(); ++cut)
        {
            auto glyphs = wrapped (kept.dropLastCharacters (cut).trimEnd() + juce::String::charToString (0x2026), sized,
                                   area.getWidth(), justification);
            if (const int lines = lineCount (glyphs, result.fontHeight); lines <= room)
            {
                result.glyphs = std::move (glyphs);
                result.lines = lines;
                break;
            }
        }
    }

    if (result.glyphs.getNumGlyphs() > 0)
    {
        // The block as a whole goes where the justification puts it; one that
        // does not fit starts at the top, so its first lines are the ones seen.
        const auto block = result.glyphs.getBoundingBox (0, -1, true);
        const auto place = result.fits ? justification
                                       : juce::Justification (justification.getOnlyHorizontalFlags()
                                                              | juce::Justification::top);
        const auto target = juce::Rectangle<float> (block.getWidth(), block.getHeight())
                                .withPosition (area.getPosition());
        const auto placed = place.appliedToRectangle (target, area);
        result.glyphs.moveRangeOfGlyphs (0, -1, placed.getX() - block.getX(), placed.getY() - block.getY());
    }
    return result;
}

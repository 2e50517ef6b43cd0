#pragma once

#include "GuiTestSupport.h"

#include <vector>

// Instruments for the hit monitor's tests: counted repaints, pointer events,
// expected text drawn by the same renderer, colour searches.
namespace gui
{
// Installed as a component's cached image, it sees every repaint request the
// component makes (a visible component asks its cached image first), without
// a window or a message loop.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // The component owns the counter it returns.
    static RepaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setVisible (true);
        component.setCachedComponentImage (counter);
        return *counter;
    }

    int count = 0;

    // The next `count` starts from here (resizing a component repaints it).
    void reset() { count = 0; }

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}

private:
    RepaintCounter() = default;
};

inline juce::MouseEvent pointerAt (juce::Component& c, float x, float y)
{
    const juce::Point<float> at (x, y);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, at, now, 1, false };
}

// The picture matches, inside `area`, what `draw` paints over a flat
// background with the same renderer: the way to check that a widget wrote a
// given text (glyph edges and all) without stored screenshots.
inline ::testing::AssertionResult matchesDrawing (const juce::Image& image, juce::Rectangle<float> area,
                                                  juce::Colour background,
                                                  const std::function<void (juce::Graphics&)>& draw,
                                                  const juce::String& what)
{
    // Whole pixels: a widget's background covers the edge rows of `area` too.
    const auto pixels = area.getSmallestIntegerContainer().getIntersection (image.getBounds());
    auto expected = blankImage (image.getWidth(), image.getHeight());
    {
        juce::Graphics g (expected);
        g.setColour (background);
        g.fillRect (pixels);
        draw (g);
    }

    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), expected.getPixelAt (x, y)) > 2)
                return ::testing::AssertionFailure()
                       << what << ": pixel (" << x << ", " << y << ") is "
                       << image.getPixelAt (x, y).toDisplayString (false) << ", expected "
                       << expected.getPixelAt (x, y).toDisplayString (false);
    return ::testing::AssertionSuccess();
}

// One line of text as a widget draws it (`drawText` with an ellipsis).
inline ::testing::AssertionResult showsText (const juce::Image& image, juce::Rectangle<float> area,
                                             const juce::String& text, const juce::Font& font, juce::Colour colour,
                                             juce::Justification justification, juce::Colour background)
{
    return matchesDrawing (image, area, background,
                           [&] (juce::Graphics& g)
                           {
                               g.setColour (colour);
                               g.setFont (font);
                               g.drawText (text, area, justification, true);
                           },
                           "\"" + text + "\"");
}

inline int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++n;
    return n;
}

// Mean row of the pixels of one column, between two rows, that carry the
// colour: where a stroked curve crosses that column. -1 when none does.
inline float rowOfColour (const juce::Image& image, int x, int top, int bottom, juce::Colour colour, int tolerance)
{
    float sum = 0.0f;
    int n = 0;
    for (int y = top; y < bottom; ++y)
        if (channelDistance (image.getPixelAt (x, y), colour) <= tolerance)
        {
            sum += (float) y + 0.5f;
            ++n;
        }
    return n > 0 ? sum / (float) n : -1.0f;
}
} // namespace gui

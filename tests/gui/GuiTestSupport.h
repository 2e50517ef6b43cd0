#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/TolvaneLookAndFeel.h"

#include <functional>

namespace gui
{
// Every picture starts opaque black, so a translucent fill has one known
// result: the colour laid over black.
inline juce::Image blankImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true);
    juce::Graphics (image).fillAll (juce::Colours::black);
    return image;
}

inline juce::Image paintComponent (juce::Component& component, int width, int height)
{
    component.setBounds (0, 0, width, height);
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

inline juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    auto image = blankImage (width, height);
    juce::Graphics g (image);
    draw (g);
    return image;
}

inline juce::Colour over (juce::Colour base, juce::Colour top)
{
    return base.overlaidWith (top);
}

inline juce::Colour overBlack (juce::Colour top)
{
    return over (juce::Colours::black, top);
}

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

// Anti-aliasing and the gradient tables of the renderer are off by a few
// levels at most; a wrong colour is off by far more.
inline ::testing::AssertionResult colourNear (const juce::Image& image, int x, int y, juce::Colour expected,
                                              int tolerance = 4)
{
    const auto actual = image.getPixelAt (x, y);
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (false)
                                         << ", expected " << expected.toDisplayString (false);
}

inline int brightness (juce::Colour c)
{
    return juce::jmax ((int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
}

// The brightest pixel of an area: the core of a glyph drawn there, which
// carries the text colour at full coverage.
inline juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::black;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (brightness (image.getPixelAt (x, y)) > brightness (best))
                best = image.getPixelAt (x, y);
    return best;
}

// One look and feel with the product's accent for each test, installed on the
// components under test as the editor installs it on itself.
class LookAndFeelTest : public ::testing::Test
{
protected:
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
};
} // namespace gui

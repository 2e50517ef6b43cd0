#pragma once

#include <juce_graphics/juce_graphics.h>

// The three accent colours a look and feel is built with.
struct TolvaneAccent
{
    juce::Colour light, main, mid;

    // The warm accent the product's window is always drawn in.
    static TolvaneAccent product() noexcept
    {
        return { juce::Colour (0xffff9a7a), juce::Colour (0xffe5533b), juce::Colour (0xfff07c62) };
    }
};

namespace TolvaneColours
{
inline const juce::Colour bg { 0xff06070d };
inline const juce::Colour panel { 0xff0d0f18 };
inline const juce::Colour track { 0xff11131a };
inline const juce::Colour text { 0xffc9d2e0 };
inline const juce::Colour textDim { 0xff7a87a3 };
inline const juce::Colour hot { 0xffff5a36 };

// Written once by each TolvaneLookAndFeel constructor, on the message thread
// and before anything is painted; every widget reads the accent only here.
inline juce::Colour accentLight { 0xffa6f0ff };
inline juce::Colour accent { 0xff3d7bff };
inline juce::Colour accentMid { 0xff7fa8ff };
} // namespace TolvaneColours

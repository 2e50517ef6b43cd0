#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The framework holds a Windows window's repaints back until the display's
// next vertical blank, which it learns from DXGI. Where DXGI reports no output
// (a remote or virtual display, Wine on a display without a GPU) that blank
// never comes: the window shows its first paint and then never changes. The
// editor calls `afterRefresh` from its timer; when no blank has come for a
// while, the held repaints are made there instead. Elsewhere it does nothing.
// One file per system: RepaintWithoutVBlankWindows.cpp, RepaintWithoutVBlankLinux.cpp.
class RepaintWithoutVBlank
{
public:
    explicit RepaintWithoutVBlank (juce::Component& window);
    ~RepaintWithoutVBlank();

    void afterRefresh();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

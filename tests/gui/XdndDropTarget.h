#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

namespace gui
{
// A drop target of the test's own, as a DAW's track or a file manager is one:
// a top-level X window on its own connection to the X server that announces
// XdndAware, accepts what is dragged over it as a copy, asks for the dropped
// data as text/uri-list and finishes the exchange. Xlib stays inside the .cpp.
class XdndDropTarget
{
public:
    // A window of the given screen area, mapped at once. isOpen() is false
    // without an X display.
    explicit XdndDropTarget (juce::Rectangle<int> screenArea);
    ~XdndDropTarget();

    bool isOpen() const noexcept;

    // Handles whatever the X server has delivered to the window; call it
    // between turns of the message loop.
    void processEvents();

    // A user's hand, through the X server's test extension on this connection.
    void movePointerTo (juce::Point<int> screenPosition);
    void pressButton (bool down);

    bool sawEnter() const noexcept;
    bool sawDrop() const noexcept;
    // How many XdndPosition messages were answered with an acceptance. A
    // source sends its next position only once it has read the answer to the
    // last, so with two answered it knows the drop is welcome.
    int positionsAnswered() const noexcept;
    // The text/uri-list the drop delivered; empty until then.
    juce::String droppedUriList() const;

    XdndDropTarget (const XdndDropTarget&) = delete;
    XdndDropTarget& operator= (const XdndDropTarget&) = delete;

private:
    struct State;
    std::unique_ptr<State> state;
};
} // namespace gui

/*
 * Plays the receiving side of an Xdnd drag against whatever source window sends it messages. The
 * constructor opens a connection, interns the atoms and maps the window; from then on the protocol
 * advances only inside processEvents(). Each position is answered with a status, a drop leads to a
 * selection request, and the SelectionNotify that comes back, perhaps in a later call, yields the
 * URI list and the finishing reply. All of this shares one State, whose source field says where
 * the replies go. The pointer methods inject input over the same connection and handle no events.
 */
#include "XdndDropTarget.h"

// Xlib last: its macros (None, Bool, Status...) clash with the framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace gui
{
struct XdndDropTarget::State
{
    ::Display* display = nullptr;
    ::Window window = 0;
    Atom xdndAware {}, xdndEnter {}, xdndPosition {}, xdndStatus {}, xdndLeave {}, xdndDrop {}, xdndFinished {},
        xdndSelection {}, xdndActionCopy {}, uriList {}, dropProperty {};
    ::Window source = 0;
    // These flags, like the position count, are never reset, so they cover the target's whole
    // lifetime and not just the latest drag.
    bool enter = false, drop = false;
    int positions = 0;
    juce::String uris;

    // Sends a client message to the window last stored in source, so a message from that window
    // must have been handled first. The zeroed event matters: in an XdndStatus, l[2] and l[3] then
    // describe an empty rectangle, which leaves the source free to report further moves.
    void reply (Atom type, long accept)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = source;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) window;
        e.xclient.data.l[1] = accept;
        e.xclient.data.l[4] = (long) xdndActionCopy;
        // XdndFinished carries the performed action in l[2], whereas XdndStatus carries the
        // accepted one in l[4].
        if (type == xdndFinished)
            e.xclient.data.l[2] = (long) xdndActionCopy;
        XSendEvent (display, source, False, NoEventMask, &e);
        XFlush (display);
    }
};

XdndDropTarget::XdndDropTarget (juce::Rectangle<int> area) : state (std::make_unique<State>())
{
    auto& s = *state;
    // A null name makes Xlib take the display from the DISPLAY environment variable. On failure
    // the window and atoms stay zero, and processEvents() and the destructor check the display
    // before using them.
    s.display = XOpenDisplay (nullptr);
    if (s.display == nullptr)
        return;

    // False creates an atom that does not exist yet, so the names work even if this is the first
    // client to use them.
    const auto atom = [&s] (const char* name) { return XInternAtom (s.display, name, False); };
    s.xdndAware = atom ("XdndAware");
    s.xdndEnter = atom ("XdndEnter");
    s.xdndPosition = atom ("XdndPosition");
    s.xdndStatus = atom ("XdndStatus");
    s.xdndLeave = atom ("XdndLeave");
    s.xdndDrop = atom ("XdndDrop");
    s.xdndFinished = atom ("XdndFinished");
    s.xdndSelection = atom ("XdndSelection");
    s.xdndActionCopy = atom ("XdndActionCopy");
    s.uriList = atom ("text/uri-list");
    // Names the property on this window into which the source is asked to write the dropped data.
    s.dropProperty = atom ("TOLVANE_TEST_DROP");

    const auto screen = DefaultScreen (s.display);
    s.window = XCreateSimpleWindow (s.display, RootWindow (s.display, screen), area.getX(), area.getY(),
                                    (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0,
                                    BlackPixel (s.display, screen), WhitePixel (s.display, screen));
    // Version 5 of the protocol, as a current toolkit announces.
    const long version = 5;
    // Xlib reads format 32 data as an array of long, even where long has 64 bits, so the version
    // has to be a long.
    XChangeProperty (s.display, s.window, s.xdndAware, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);
    XSelectInput (s.display, s.window, PropertyChangeMask);
    XMapRaised (s.display, s.window);
    // Without a window manager the window stands where it was asked to.
    XMoveWindow (s.display, s.window, area.getX(), area.getY());
    // Waits until the server has processed the requests above, so the window exists there when the
    // constructor returns. False keeps events that have already arrived in the queue.
    XSync (s.display, False);
}

XdndDropTarget::~XdndDropTarget()
{
    if (state->display != nullptr)
    {
        XDestroyWindow (state->display, state->window);
        XCloseDisplay (state->display);
    }
}

bool XdndDropTarget::isOpen() const noexcept { return state->display != nullptr; }
bool XdndDropTarget::sawEnter() const noexcept { return state->enter; }
bool XdndDropTarget::sawDrop() const noexcept { return state->drop; }
int XdndDropTarget::positionsAnswered() const noexcept { return state->positions; }
juce::String XdndDropTarget::droppedUriList() const { return state->uris; }

void XdndDropTarget::processEvents()
{
    auto& s = *state;
    if (s.display == nullptr)
        return;

    // XNextEvent blocks on an empty queue, so XPending is asked before each read and the call
    // returns once nothing is left.
    while (XPending (s.display) > 0)
    {
        XEvent e;
        XNextEvent (s.display, &e);

        if (e.type == ClientMessage)
        {
            const auto type = e.xclient.message_type;
            if (type == s.xdndEnter)
            {
                s.source = (::Window) e.xclient.data.l[0];
                s.enter = true;
            }
            else if (type == s.xdndPosition)
            {
                s.source = (::Window) e.xclient.data.l[0];
                s.reply (s.xdndStatus, 1); // accepted, as a copy
                ++s.positions;
            }
            else if (type == s.xdndDrop)
            {
                s.source = (::Window) e.xclient.data.l[0];
                s.drop = true;
                // Only requests the data, with the timestamp the drop message carries in l[2]. The
                // answer arrives as a separate SelectionNotify event.
                XConvertSelection (s.display, s.xdndSelection, s.uriList, s.dropProperty, s.window,
                                   (Time) e.xclient.data.l[2]);
                XFlush (s.display);
            }
        }
        else if (e.type == SelectionNotify && e.xselection.property != 0)
        {
            Atom type {};
            int format = 0;
            unsigned long items = 0, left = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so 65536 allows up to 262144 bytes. True deletes the
            // property once it has been read to its end.
            if (XGetWindowProperty (s.display, s.window, e.xselection.property, 0, 65536, True, AnyPropertyType, &type,
                                    &format, &items, &left, &data) == Success
                && data != nullptr)
            {
                s.uris = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
                XFree (data);
            }
            // Sent after the read, because the source may let go of its data once it hears that
            // the exchange is finished.
            s.reply (s.xdndFinished, 1);
        }
    }
}

void XdndDropTarget::movePointerTo (juce::Point<int> p)
{
    // Needs an open display. Screen -1 means the one the pointer is on now, and the flush sends
    // the request without waiting for a later Xlib call.
    XTestFakeMotionEvent (state->display, -1, p.x, p.y, CurrentTime);
    XFlush (state->display);
}

void XdndDropTarget::pressButton (bool down)
{
    // Button 1 is the primary button. A press stays held until a second call with false, so a drag
    // is a press, some moves and a release.
    XTestFakeButtonEvent (state->display, 1, down ? True : False, CurrentTime);
    XFlush (state->display);
}
} // namespace gui

// The framework's X declarations (its connection to the server among them)
// come with its headers only when asked for before they are first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "host/EditorWindow.h"

#include <atomic>

// Xlib last: its macros (None, Bool, Status...) would clash with the framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace tolvane::host
{
namespace
{
int ignoredXErrors = 0;

// Xlib's default handler ends the process; a host under a bare X server
// meets errors the framework does not guard against (properties of atoms
// that only a window manager creates), and they do no harm.
int ignoreXError (::Display*, XErrorEvent*)
{
    ++ignoredXErrors;
    return 0;
}
} // namespace

// Our own connection to the X server: for reading pixels back and for
// clicks, independent of the framework's (and of the plug-in's) connections.
struct EditorWindow::Display
{
    ::Display* x = nullptr;
    XErrorHandler previousHandler = nullptr;

    Display()
    {
        x = XOpenDisplay (nullptr);
        previousHandler = XSetErrorHandler (ignoreXError);
    }

    ~Display()
    {
        if (x != nullptr)
            XCloseDisplay (x);
        // Only our own handler is taken back; one installed since stays.
        if (auto current = XSetErrorHandler (previousHandler); current != ignoreXError)
            XSetErrorHandler (current);
    }
};

// The framework's message loop dispatches X events only when its connection's
// socket has data. Any round trip it makes outside that dispatch (reading a
// window's attributes while it places an embedded view, syncing after a
// paint) moves what the server has sent so far into Xlib's own queue, where
// the loop does not look; on a desktop the next event soon comes and takes
// them along, but a bare X server sends nothing more to a host window that
// does not repaint, and they stay there. For an LV2 view that is the news
// of the plug-in's window and of the embedding window's own size: the
// framework never sizes the window that holds the plug-in's, which stays 1x1,
// and the view never shows. While the window is open, this looks at that
// queue every few milliseconds and, when events wait there, has the server
// send the window a message of no meaning, whose arrival on the socket makes
// the loop dispatch them all. The host's window holds one.
namespace
{
class QueuedEventWake : private juce::Timer
{
public:
    explicit QueuedEventWake (juce::Component& windowToWake) : window (windowToWake) { startTimer (10); }
    ~QueuedEventWake() override { stopTimer(); }

private:
    void timerCallback() override
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* peer = window.getPeer();
        auto* d = system != nullptr ? system->getDisplay() : nullptr;
        if (peer == nullptr || d == nullptr)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued (d, QueuedAlready) == 0)
            return;

        if (wakeAtom == 0)
            wakeAtom = XInternAtom (d, "TOLVANE_HOST_WAKE", False);
        XEvent wake {};
        wake.xclient.type = ClientMessage;
        wake.xclient.window = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
        wake.xclient.message_type = wakeAtom;
        wake.xclient.format = 32;
        // Sent with no event mask, it goes to the window's own client: the
        // framework's connection, which ignores a message type it does not know.
        XSendEvent (d, wake.xclient.window, False, NoEventMask, &wake);
        XFlush (d);
    }

    juce::Component& window;
    Atom wakeAtom = 0;
};
} // namespace

// The host's window around the plug-in's view. It follows the view's size,
// as a DAW's plug-in window does when the plug-in resizes itself.
struct EditorWindow::Frame : public juce::Component, private juce::ComponentListener
{
    explicit Frame (juce::Component& view) : content (&view)
    {
        setOpaque (true);
        addAndMakeVisible (view);
        setBounds (0, 0, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()));
        view.addComponentListener (this);
    }

    // Before the view goes.
    void release()
    {
        if (content != nullptr)
        {
            content->removeComponentListener (this);
            removeChildComponent (content);
            content = nullptr;
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void componentMovedOrResized (juce::Component& c, bool, bool wasResized) override
    {
        if (wasResized)
            setSize (juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()));
    }

    juce::Component* content = nullptr;
    QueuedEventWake wake { *this };
};

void drainMessages()
{
    // Messages run in the order they were posted, so once a marker posted now
    // has run, so has everything posted before it.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([ran] { ran->store (true); });
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! ran->load() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    while (! predicate())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        mm->runDispatchLoopUntil (10);
    }
    return true;
}

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioProcessor& plugin, juce::String& error)
{
    std::unique_ptr<EditorWindow> window (new EditorWindow());
    window->display = std::make_unique<Display>();
    if (window->display->x == nullptr)
    {
        error = "no X display to open the editor on (run under xvfb-run)";
        return {};
    }

    window->editor.reset (plugin.createEditorIfNeeded());
    if (window->editor == nullptr)
    {
        error = "the plug-in gave no editor";
        return {};
    }

    window->frame = std::make_unique<Frame> (*window->editor);
    window->frame->setTopLeftPosition (0, 0);
    window->frame->addToDesktop (0);
    window->frame->setVisible (true);
    XSync (window->display->x, False);

    // The view attaches to the window once it shows and paints on its own
    // timer, later on a busy machine: wait until the window shows more than
    // the frame's black fill (or a deadline passes; a caller that reads the
    // window then sees what there is).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    pumpUntil ([&window]
    {
        const auto image = window->capture();
        if (! image.isValid())
            return true;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (pixels.getPixelColour (x, y) != juce::Colours::black)
                    return true;
        return false;
    }, 10000);
    return window;
}

EditorWindow::~EditorWindow()
{
    // The framework's X embedding posts messages that point at the hosted
    // window (a resize of the plug-in's view is answered asynchronously).
    // One still queued when the window is deleted would run on freed memory,
    // so the queue is emptied while the window exists, the window is deleted
    // with nothing dispatched in between, and what the closing itself posts
    // is run after.
    if (frame != nullptr && editor != nullptr)
        settle();
    if (frame != nullptr)
        frame->release();
    editor.reset();
    frame.reset();
    if (display != nullptr && display->x != nullptr)
        XSync (display->x, False);
    // Requests of the closed window still in flight may fail; let them arrive
    // while the ignoring handler is in place.
    drainMessages();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    drainMessages();
    display.reset();
}

void EditorWindow::settle()
{
    // X events answer requests asynchronously: each round lets the server
    // deliver what it owes for the last one before the queue is emptied, and
    // the rounds go on until the plug-in's view has the host's size.
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    for (int round = 0; round < 3 || (! viewHasWindowSize() && juce::Time::getMillisecondCounter() < end); ++round)
    {
        if (display != nullptr && display->x != nullptr)
            XSync (display->x, False);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        drainMessages();
    }
}

juce::Rectangle<int> EditorWindow::getSize() const
{
    return { editor->getWidth(), editor->getHeight() };
}

juce::Rectangle<int> EditorWindow::resizeTo (int width, int height)
{
    editor->setSize (width, height);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    return getSize();
}

namespace
{
// The most deeply nested window under `w`: the host's window holds the
// embedding window, which holds the plug-in's own (beside small helper
// windows of the framework's).
std::pair<int, ::Window> innermostWindow (::Display* d, ::Window w, int depth)
{
    std::pair<int, ::Window> best { depth, w };
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (depth < 6 && XQueryTree (d, w, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (const auto inner = innermostWindow (d, children[i], depth + 1); inner.first > best.first)
                best = inner;
        if (children != nullptr)
            XFree (children);
    }
    return best;
}
} // namespace

juce::Rectangle<int> EditorWindow::getViewSize() const
{
    auto* peer = frame != nullptr ? frame->getPeer() : nullptr;
    if (peer == nullptr || display == nullptr || display->x == nullptr)
        return {};

    const auto host = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    const auto view = innermostWindow (display->x, host, 0);
    XWindowAttributes a {};
    if (view.first == 0 || XGetWindowAttributes (display->x, view.second, &a) == 0)
        return {};
    return { a.width, a.height };
}

bool EditorWindow::viewHasWindowSize() const
{
    return getViewSize() == getSize();
}

juce::Point<int> EditorWindow::screenPosition() const
{
    auto* peer = frame->getPeer();
    if (peer == nullptr)
        return {};

    int x = 0, y = 0;
    ::Window child = 0;
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    XTranslateCoordinates (display->x, handle, DefaultRootWindow (display->x), 0, 0, &x, &y, &child);
    return { x, y };
}

void EditorWindow::clickAt (int x, int y)
{
    const auto at = screenPosition() + juce::Point<int> (x, y);
    auto* d = display->x;
    XTestFakeMotionEvent (d, -1, at.x, at.y, CurrentTime);
    XFlush (d);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    XTestFakeButtonEvent (d, 1, True, CurrentTime);
    XFlush (d);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    XTestFakeButtonEvent (d, 1, False, CurrentTime);
    XFlush (d);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);

    // The pointer leaves the window again, as a user's hand moves on: left
    // resting on a control, it would bring up that control's hover tip over
    // whatever is captured next.
    XTestFakeMotionEvent (d, -1, DisplayWidth (d, DefaultScreen (d)) - 1, DisplayHeight (d, DefaultScreen (d)) - 1,
                          CurrentTime);
    XFlush (d);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (160);
}

juce::Image EditorWindow::capture()
{
    auto* d = display->x;
    XSync (d, False);

    const auto at = screenPosition();
    const auto screen = juce::Rectangle<int> (0, 0, DisplayWidth (d, DefaultScreen (d)),
                                              DisplayHeight (d, DefaultScreen (d)));
    const auto area = juce::Rectangle<int> (at.x, at.y, editor->getWidth(), editor->getHeight()).getIntersection (screen);
    if (area.isEmpty())
        return {};

    XImage* shot = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return {};

    // Channel masks of the server's visual: each shifted down to 8 bits.
    const auto channel = [] (unsigned long pixel, unsigned long mask) -> juce::uint8
    {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        const auto bits = juce::countNumberOfBits ((juce::uint32) (mask >> shift));
        const auto value = (pixel & mask) >> shift;
        return (juce::uint8) (bits >= 8 ? value >> (bits - 8) : (value * 255u) / ((1u << bits) - 1u));
    };

    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto p = XGetPixel (shot, x, y);
            image.setPixelAt (x, y, juce::Colour (channel (p, shot->red_mask), channel (p, shot->green_mask),
                                                  channel (p, shot->blue_mask)));
        }
    XDestroyImage (shot);
    return image;
}

int EditorWindow::getIgnoredXErrors() const noexcept
{
    return ignoredXErrors;
}
} // namespace tolvane::host

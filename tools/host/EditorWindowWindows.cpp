#include "host/EditorWindow.h"

#include <atomic>

// Windows' own headers last, without their min/max macros: they would clash
// with the framework's names.
#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

namespace tolvane::host
{
// Windows needs no connection of ours: the window's pixels and the clicks go
// through the desktop's own calls.
struct EditorWindow::Display
{
};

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

namespace
{
HWND windowOf (const juce::Component* c)
{
    auto* peer = c != nullptr ? c->getPeer() : nullptr;
    return peer != nullptr ? static_cast<HWND> (peer->getNativeHandle()) : nullptr;
}

// The most deeply nested window under `w`: the host's window holds the
// plug-in's own (the VST3 view is a child window of the host's).
std::pair<int, HWND> innermostWindow (HWND w, int depth)
{
    std::pair<int, HWND> best { depth, w };
    if (depth >= 6)
        return best;
    for (HWND child = GetWindow (w, GW_CHILD); child != nullptr; child = GetWindow (child, GW_HWNDNEXT))
        if (const auto inner = innermostWindow (child, depth + 1); inner.first > best.first)
            best = inner;
    return best;
}

void sendMouse (DWORD flags)
{
    INPUT input {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput (1, &input, sizeof (INPUT));
}
} // namespace

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioProcessor& plugin, juce::String& error)
{
    std::unique_ptr<EditorWindow> window (new EditorWindow());
    window->display = std::make_unique<Display>();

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
    if (windowOf (window->frame.get()) == nullptr)
    {
        error = "no desktop to open the editor on";
        return {};
    }

    // The view attaches to the window once it shows; let it paint.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    return window;
}

EditorWindow::~EditorWindow()
{
    // The view's resizes are answered asynchronously with messages that point
    // at the hosted window: the queue is emptied while it exists, the window
    // goes with nothing dispatched in between, and what the closing itself
    // posts runs after.
    if (frame != nullptr && editor != nullptr)
        settle();
    if (frame != nullptr)
        frame->release();
    editor.reset();
    frame.reset();
    drainMessages();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    drainMessages();
    display.reset();
}

void EditorWindow::settle()
{
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    for (int round = 0; round < 3 || (! viewHasWindowSize() && juce::Time::getMillisecondCounter() < end); ++round)
    {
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

juce::Rectangle<int> EditorWindow::getViewSize() const
{
    const auto host = windowOf (frame.get());
    if (host == nullptr)
        return {};
    const auto view = innermostWindow (host, 0);
    RECT r {};
    if (view.first == 0 || ! GetClientRect (view.second, &r))
        return {};
    return { (int) (r.right - r.left), (int) (r.bottom - r.top) };
}

bool EditorWindow::viewHasWindowSize() const
{
    return getViewSize() == getSize();
}

juce::Point<int> EditorWindow::screenPosition() const
{
    POINT p {};
    if (auto host = windowOf (frame.get()))
        ClientToScreen (host, &p);
    return { (int) p.x, (int) p.y };
}

void EditorWindow::clickAt (int x, int y)
{
    const auto at = screenPosition() + juce::Point<int> (x, y);
    SetCursorPos (at.x, at.y);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    sendMouse (MOUSEEVENTF_LEFTDOWN);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
    sendMouse (MOUSEEVENTF_LEFTUP);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (40);

    // The pointer leaves the window again, as a user's hand moves on: left
    // resting on a control, it would bring up that control's hover tip over
    // whatever is captured next.
    SetCursorPos (GetSystemMetrics (SM_CXSCREEN) - 1, GetSystemMetrics (SM_CYSCREEN) - 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (160);
}

juce::Image EditorWindow::capture()
{
    // The pixels as the desktop shows them, copied from the screen: what a
    // user sees, with the plug-in's own child window composed in.
    const auto at = screenPosition();
    const auto screen = juce::Rectangle<int> (0, 0, GetSystemMetrics (SM_CXSCREEN), GetSystemMetrics (SM_CYSCREEN));
    const auto area = juce::Rectangle<int> (at.x, at.y, editor->getWidth(), editor->getHeight()).getIntersection (screen);
    if (area.isEmpty())
        return {};

    HDC screenDc = GetDC (nullptr);
    if (screenDc == nullptr)
        return {};
    HDC memory = CreateCompatibleDC (screenDc);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
    info.bmiHeader.biWidth = area.getWidth();
    info.bmiHeader.biHeight = -area.getHeight(); // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection (screenDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

    juce::Image image;
    if (memory != nullptr && bitmap != nullptr && bits != nullptr)
    {
        auto old = SelectObject (memory, bitmap);
        if (BitBlt (memory, 0, 0, area.getWidth(), area.getHeight(), screenDc, area.getX(), area.getY(), SRCCOPY))
        {
            GdiFlush();
            image = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), false);
            const auto* row = static_cast<const juce::uint8*> (bits);
            for (int y = 0; y < area.getHeight(); ++y, row += area.getWidth() * 4)
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto* p = row + x * 4; // blue, green, red, unused
                    image.setPixelAt (x, y, juce::Colour (p[2], p[1], p[0]));
                }
        }
        SelectObject (memory, old);
    }
    if (bitmap != nullptr)
        DeleteObject (bitmap);
    if (memory != nullptr)
        DeleteDC (memory);
    ReleaseDC (nullptr, screenDc);
    return image;
}

int EditorWindow::getIgnoredXErrors() const noexcept
{
    return 0;
}
} // namespace tolvane::host

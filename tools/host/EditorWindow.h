#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A hosted plug-in's editor in a real top-level window, as a DAW shows it:
// the editor comes from the plug-in (createEditorIfNeeded), the window is the
// host's, and the pixels are read back from the X server. Needs an X display;
// under a bare X server (Xvfb) it runs without a window manager.
namespace tolvane::host
{
class EditorWindow
{
public:
    ~EditorWindow();

    // Opens the plug-in's editor at the top left of the screen. Returns null,
    // with the reason in `error`, when there is no display or no editor.
    static std::unique_ptr<EditorWindow> open (juce::AudioProcessor& plugin, juce::String& error);

    // The host's side of the editor: its size is the plug-in view's size.
    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }
    juce::Rectangle<int> getSize() const;

    // The size of the plug-in's own window inside the host's, as the X
    // server has it: it follows the host's size once the plug-in has taken it.
    juce::Rectangle<int> getViewSize() const;

    // Asks for a new size, as a host's frame does when the user drags its
    // edge; the plug-in may correct it. Returns the size the window took.
    juce::Rectangle<int> resizeTo (int width, int height);

    // A left click at a point of the window (window coordinates), delivered
    // by the X server as a user's click; the pointer then leaves the window.
    void clickAt (int x, int y);

    // The window's pixels as they are on the screen.
    juce::Image capture();

    // X errors ignored since the window was opened: a bare X server lacks
    // atoms the framework asks for when it puts a window on the desktop.
    int getIgnoredXErrors() const noexcept;

private:
    struct Frame;
    struct Display;

    EditorWindow() = default;
    juce::Point<int> screenPosition() const;
    bool viewHasWindowSize() const;
    // Lets the window finish what is in flight: the X server's answers
    // delivered and the messages they posted run.
    void settle();

    std::unique_ptr<Display> display;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Runs every message posted so far (and what those post in turn), and no
// more than the message loop needs to get there.
void drainMessages();

// Runs the message loop until `predicate` holds or `timeoutMs` passes;
// returns whether it held.
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs);
} // namespace tolvane::host

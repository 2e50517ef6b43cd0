// The framework's X declarations, its connection to the server among them.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "host/EditorWindow.h"

// The host's window under a bare X server: an event that the framework has
// already read off its connection (a round trip of its own moves it into
// Xlib's queue) still reaches its window, although nothing more arrives on the
// socket. The LV2 view's embedding depends on exactly such events.

namespace
{
// A window that paints once and then stays still, as the host's frame around
// a plug-in's own X window does: no repaint of its own brings data to the
// framework's socket.
struct StillEditor : juce::AudioProcessorEditor
{
    explicit StillEditor (juce::AudioProcessor& p) : juce::AudioProcessorEditor (p) { setSize (320, 200); }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkorange); }
};

struct StillPlugin : juce::AudioProcessor
{
    const juce::String getName() const override { return "still"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new StillEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

TEST (HostWindow, AnEventAlreadyReadFromTheServerReachesTheWindow)
{
    StillPlugin plugin;
    juce::String error;
    auto window = tolvane::host::EditorWindow::open (plugin, error);
    ASSERT_NE (window, nullptr) << error;
    auto* frame = window->getEditor().getTopLevelComponent();
    auto* peer = frame->getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_EQ (frame->getPosition(), juce::Point<int> (0, 0));
    // What the opening itself brought (its exposures, the paint's answers) is
    // handled before the test begins.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    tolvane::host::drainMessages();

    // Another client moves the window, as a window manager would; the server
    // sends the framework's connection the news of it...
    auto* other = XOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto handle = (::Window) reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle());
    XMoveWindow (other, handle, 37, 23);
    XSync (other, False);
    XCloseDisplay (other);

    // ...which a round trip of the framework's own takes off the socket into
    // Xlib's queue before its message loop sees it.
    auto* framework = juce::XWindowSystem::getInstance()->getDisplay();
    XSync (framework, False);
    ASSERT_GT (XEventsQueued (framework, QueuedAlready), 0) << "the move's news was not read by the round trip";

    EXPECT_TRUE (tolvane::host::pumpUntil ([&] { return frame->getPosition() == juce::Point<int> (37, 23); }, 3000))
        << "the window still believes it is at " << frame->getPosition().toString().toStdString();
}

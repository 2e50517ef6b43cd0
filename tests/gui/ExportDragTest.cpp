#include "EditorTestSupport.h"
#include "XdndDropTarget.h"

#include "common/Signals.h"
#include "common/WaitFor.h"
#include "editor/TipTexts.h"
#include "host/EditorWindow.h"
#include "host/PluginHost.h"

// The exported MIDI file and the folder of a sample set leave the window by a
// real drag and drop through the X server (XDND), onto a drop target that is
// not the framework's: what a DAW's track receives.

namespace
{
// Three snare hits recorded with their takes, as in a session.
void recordThreeHits (TolvaneTriggerProcessor& processor)
{
    tolvane::host::OfflinePlayHead head;
    head.sampleRate = 48000.0;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 480);
    processor.setRecording (true);

    const auto input = testsignals::snareHits (48000 * 2, { { 9600, 0.9f }, { 38400, 0.3f }, { 67200, 0.6f } }, 3);
    gui::playThrough (processor, head, input);
    processor.setRecording (false);
    processor.setPlayHead (nullptr);
}

void pump (gui::XdndDropTarget& target, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        target.processEvents();
    }
}

// Runs the message loop and the target's events, doing `meanwhile` between
// turns, until `condition` holds; false at the deadline.
bool pumpUntil (
    gui::XdndDropTarget& target, const std::function<bool()>& condition, const std::function<void()>& meanwhile = [] {})
{
    return testsignals::pollUntil (condition, testsignals::defaultDeadlineMs, [&]
    {
        meanwhile();
        pump (target, 5);
    });
}

// What the dragged component heard of the hand.
struct Hand : juce::MouseListener
{
    bool entered = false, pressed = false;
    void mouseEnter (const juce::MouseEvent&) override { entered = true; }
    void mouseDown (const juce::MouseEvent&) override { pressed = true; }
};

// A user's drag of `source` onto the target: the pointer goes there, the
// button goes down once the window has it, the pointer moves over in steps at
// a hand's pace and then a pixel to and fro, as a hand does, until the target
// has answered two positions (the source then knows the drop is welcome), and
// the button comes up.
void dragWithTheMouse (gui::XdndDropTarget& target, juce::Component& source, juce::Point<int> to)
{
    const auto from = source.getScreenBounds().getCentre();
    Hand hand;
    source.addMouseListener (&hand, false);
    target.movePointerTo (from);
    EXPECT_TRUE (pumpUntil (target, [&] { return hand.entered || source.isMouseOver(); })) << "the pointer never reached the window";
    target.pressButton (true);
    EXPECT_TRUE (pumpUntil (target, [&] { return hand.pressed; })) << "the press never reached the window";
    source.removeMouseListener (&hand);

    for (int step = 1; step <= 12; ++step)
    {
        target.movePointerTo (from + (to - from) * step / 12);
        pump (target, 30);
    }
    int nudge = 0;
    const auto nudgeAtTheTarget = [&] { target.movePointerTo (to + juce::Point<int> (nudge++ % 2, 0)); };
    EXPECT_TRUE (pumpUntil (target, [&] { return target.sawEnter() && target.positionsAnswered() >= 2; }, nudgeAtTheTarget))
        << "entered " << target.sawEnter() << ", positions answered " << target.positionsAnswered();
    target.pressButton (false);
}

juce::File fileOfUri (const juce::String& uri)
{
    return juce::File (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)));
}
} // namespace

TEST (ExportDrag, TheExportedMidiFileAndTheSampleFolderAreDraggedOntoAnotherApplication)
{
    testsignals::TempFolder tmp;
    // Exports land in the product's folder of the documents folder, whose
    // name has a space ("Tolvane Trigger").
    gui::ScratchHome home (tmp.dir);
    TolvaneTriggerProcessor processor;
    recordThreeHits (processor);
    ASSERT_EQ (processor.recordedHitCount(), 3);

    juce::String error;
    auto window = tolvane::host::EditorWindow::open (processor, error);
    ASSERT_NE (window, nullptr) << error;
    auto* editor = dynamic_cast<TolvaneTriggerEditor*> (&window->getEditor());
    ASSERT_NE (editor, nullptr);
    editor->setAdvanced (true);
    // The window has taken the larger size, and the controls are where they
    // will be dragged from.
    tolvane::host::drainMessages();
    ASSERT_EQ (window->getSize(), juce::Rectangle<int> (1180, 880));

    auto* status = editor->findChildWithID ("captureStatus");
    ASSERT_NE (status, nullptr);
    EXPECT_EQ (dynamic_cast<juce::SettableTooltipClient*> (status)->getTooltip(), exportDragTipEnglish());

    // The drop target stands beside the window, on the same desktop.
    const juce::Rectangle<int> targetArea (editor->getWidth() + 40, 100, 300, 300);

    struct Export
    {
        const char* button;
        bool folder;
    };
    for (const auto& item : { Export { "exportMidi", false }, Export { "createSamples", true } })
    {
        SCOPED_TRACE (item.button);
        gui::click (*dynamic_cast<juce::Button*> (editor->findChildWithID (item.button)));
        const juce::File exported (editor->getLastExportPath());
        ASSERT_TRUE (item.folder ? exported.isDirectory() : exported.existsAsFile()) << editor->getExportMessage();
        ASSERT_TRUE (exported.getFullPathName().contains (" ")) << exported.getFullPathName();

        gui::XdndDropTarget receiver (targetArea);
        ASSERT_TRUE (receiver.isOpen());
        dragWithTheMouse (receiver, *status, targetArea.getCentre());
        EXPECT_TRUE (pumpUntil (receiver, [&] { return receiver.droppedUriList().isNotEmpty(); }))
            << "dropped " << receiver.sawDrop();

        EXPECT_TRUE (receiver.sawEnter());
        EXPECT_TRUE (receiver.sawDrop());
        const auto uris = juce::StringArray::fromLines (receiver.droppedUriList().trim());
        ASSERT_EQ (uris.size(), 1) << receiver.droppedUriList();
        EXPECT_TRUE (uris[0].startsWith ("file:///")) << uris[0];
        // A valid URI: the space in the path is escaped.
        EXPECT_FALSE (uris[0].contains (" ")) << uris[0];
        EXPECT_EQ (fileOfUri (uris[0]), exported) << uris[0];
        pump (receiver, 100);
    }
}

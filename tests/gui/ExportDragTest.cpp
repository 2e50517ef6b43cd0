#include "EditorTestSupport.h"
#include "XdndDropTarget.h"

#include "common/Signals.h"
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

// A user's drag: press on `from`, move there in steps, let go over `to` once
// the target has heard of the drag (a loaded machine may take a while to
// start it: the pointer keeps moving a pixel to and fro meanwhile, as a hand
// does).
void dragWithTheMouse (gui::XdndDropTarget& target, juce::Point<int> from, juce::Point<int> to)
{
    target.movePointerTo (from);
    pump (target, 60);
    target.pressButton (true);
    pump (target, 60);
    for (int step = 1; step <= 12; ++step)
    {
        target.movePointerTo (from + (to - from) * step / 12);
        pump (target, 30);
    }
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 8000;
    for (int nudge = 0; ! target.sawEnter() && juce::Time::getMillisecondCounterHiRes() < deadline; ++nudge)
    {
        target.movePointerTo (to + juce::Point<int> (nudge % 2, 0));
        pump (target, 30);
    }
    pump (target, 100);
    target.pressButton (false);
    pump (target, 50);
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
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);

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
        dynamic_cast<juce::Button*> (editor->findChildWithID (item.button))->triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
        const juce::File exported (editor->getLastExportPath());
        ASSERT_TRUE (item.folder ? exported.isDirectory() : exported.existsAsFile()) << editor->getExportMessage();
        ASSERT_TRUE (exported.getFullPathName().contains (" ")) << exported.getFullPathName();

        const auto from = status->getScreenBounds().getCentre();
        gui::XdndDropTarget receiver (targetArea);
        ASSERT_TRUE (receiver.isOpen());
        dragWithTheMouse (receiver, from, targetArea.getCentre());
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 8000;
        while (receiver.droppedUriList().isEmpty() && juce::Time::getMillisecondCounterHiRes() < deadline)
            pump (receiver, 20);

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

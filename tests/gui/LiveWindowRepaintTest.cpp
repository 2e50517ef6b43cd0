#include "EditorTestSupport.h"

#include "host/EditorWindow.h"

// The window on a real (virtual) desktop, read back from the X server: what is
// on the screen after the window's own timer has run, which a painted snapshot
// cannot tell, since a snapshot paints everything afresh.

namespace
{
// How many pixels of two pictures of the same area differ clearly (glyph
// edges of the same text differ by a level or two at most).
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
            if (gui::channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 24)
                ++count;
    return count;
}

juce::Image freshPaint (juce::Component& editor, juce::Rectangle<int> area)
{
    auto image = gui::blankImage (editor.getWidth(), editor.getHeight());
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
    }
    return image.getClippedImage (area);
}
} // namespace

TEST (LiveWindow, SlotCaptionsShowANewVelocityRangeWithoutALayout)
{
    gui::ScopedSettingsHome home;
    TolvaneTriggerProcessor processor;
    juce::String error;
    auto window = tolvane::host::EditorWindow::open (processor, error);
    ASSERT_NE (window, nullptr) << error;

    auto* editor = dynamic_cast<TolvaneTriggerEditor*> (&window->getEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_FALSE (editor->isAdvanced());
    const auto captions = editor->getLayoutAreas().slotCaptionAreas;
    ASSERT_FALSE (captions[0].isEmpty());
    ASSERT_FALSE (captions[1].isEmpty());

    // What is on the screen in a caption area matches a fresh paint of it.
    const auto onScreenAsPainted = [&] (int slot)
    {
        const auto area = captions[(size_t) slot];
        return differingPixels (window->capture().getClippedImage (area), freshPaint (*editor, area)) == 0;
    };
    ASSERT_TRUE (tolvane::host::pumpUntil ([&] { return onScreenAsPainted (0) && onScreenAsPainted (1); }, 10000))
        << "the window never showed its first paint";

    // Ways a range changes while the window is open, stored as the window
    // itself or the audio side stores them: the common mode's split, the
    // menu's full range, a typed value.
    struct Change
    {
        const char* what;
        int slot, low, high;
    };
    const Change changes[] = {
        { "split: soft hits on slot 1", 0, 1, 80 },
        { "split: hard hits on slot 2", 1, 81, 127 },
        { "full range from the menu", 0, 1, 127 },
        { "a low value typed into slot 2", 1, 100, 127 },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        const auto area = captions[(size_t) change.slot];
        const auto before = freshPaint (*editor, area);

        processor.slotVelLo[(size_t) change.slot] = change.low;
        processor.slotVelHi[(size_t) change.slot] = change.high;
        ASSERT_TRUE (editor->slotCaptionText (change.slot)
                         .endsWith ("(velocity " + juce::String (change.low) + " a " + juce::String (change.high) + ")"));
        ASSERT_GT (differingPixels (before, freshPaint (*editor, area)), 0) << "the new caption looks like the old";

        // A tick or two of the window's 33 ms timer; a loaded machine may take
        // seconds, and the wait ends as soon as the screen shows it.
        EXPECT_TRUE (tolvane::host::pumpUntil ([&] { return onScreenAsPainted (change.slot); }, 8000))
            << "the screen still shows the old caption";
    }
}

/*
 * Checks where the editor puts its boxes and controls, from exact pixels to general rules. Every
 * test first calls layOut to set the mode, the hint row and the window size, and then reads
 * component bounds and the editor's layout areas. The table of cases and the two caption tests pin
 * exact rectangles at chosen sizes. The last two tests demand only that controls stay inside the
 * window, and at allowed sizes also that they keep apart, so they can cover many more sizes
 * without numbers to maintain.
 */
#include "EditorTestSupport.h"

using gui::EditorTest;

namespace
{
using Rect = juce::Rectangle<int>;

// A layout rectangle ("area:...") or the bounds of a control (by its ID).
Rect rectangleOf (const TolvaneTriggerEditor& editor, const juce::String& what)
{
    // Areas need their prefix because some share a name with a control: "scope" is the component
    // and "area:scope" the larger box around it, 8 px bigger on each side in the advanced cases.
    const auto a = editor.getLayoutAreas();
    if (what == "area:header") return a.headerArea;
    if (what == "area:brand") return a.brandArea;
    if (what == "area:scope") return a.scopeArea;
    if (what == "area:detection") return a.detectionArea;
    if (what == "area:velocity") return a.velocityArea;
    if (what == "area:midiOut") return a.midiOutArea;
    if (what == "area:player") return a.playerArea;
    if (what == "area:output") return a.outputArea;
    if (what == "area:fingerprint") return a.fingerprintArea;
    if (what == "area:capture") return a.captureArea;
    if (what == "area:hint") return a.hintArea;
    if (auto* c = editor.findChildWithID (what))
        return c->getBounds();
    // The failure is recorded explicitly because the empty rectangle returned next would satisfy a
    // case that expects an empty one, so a misspelt name could pass.
    ADD_FAILURE() << "nothing called " << what;
    return {};
}

// One rectangle expected under one window state. The position is measured from the editor's top
// left corner and is followed by width and height; an empty rectangle means that the area is
// absent in that state.
struct LayoutCase
{
    bool advanced;
    int width, height;
    bool hintRow;
    const char* what;
    Rect expected;
};

// Sampled across the allowed sizes of each mode: the corners of the limits and
// sizes in between.
const std::pair<int, int> commonSizes[] = { { 900, 660 }, { 980, 720 }, { 1500, 1000 }, { 900, 1000 },
                                            { 1500, 660 }, { 1213, 847 } };
// Follows the same pattern for advanced mode: smallest, default and largest size, the two corners
// that pair one extreme with the other, and a size with odd numbers, where shares of the width and
// height do not divide evenly.
const std::pair<int, int> advancedSizes[] = { { 1100, 840 }, { 1180, 880 }, { 1800, 1200 }, { 1100, 1200 },
                                              { 1800, 840 }, { 1457, 1011 } };
} // namespace

// Adds the one step every test here starts with, so that the mode, hint row and size are always
// set together and in the same order.
class EditorLayout : public EditorTest
{
protected:
    // Brings the editor into a complete state, whatever the previous case left behind. The size
    // comes last so that the requested one stands at the end even if the change of mode sets its
    // own. When only the hint row differs, setSize is given the size the window already has and
    // JUCE lays nothing out again, so the editor has to do that itself when the count changes.
    void layOut (bool advanced, int width, int height, bool hintRow)
    {
        editor->setAdvanced (advanced);
        // Any count above zero would do to ask for the row; zero takes it away. In advanced mode
        // the count has no visible effect.
        editor->setAdvancedSummaryCount (hintRow ? 1 : 0);
        editor->setSize (width, height);
    }
};

// Pins the arithmetic of both modes at their default and smallest sizes. A deliberate change to a
// margin or height will move many of these numbers at once, so they should be worked out again
// from the new layout, not adjusted one by one.
TEST_F (EditorLayout, RectanglesOfBothModes)
{
    // The numbers fit together and can be checked by hand. In common mode at 980 x 720 the side
    // margins are 22, boxes are 8 apart and 26 px stay free at the bottom: the detection box ends
    // at 22 + 448 = 470 and MIDI out starts at 478, while the player ends at 442 + 252 = 694 = 720
    // - 26. The hint row takes 30 px and a gap of 8, which moves the boxes below it down by 38, as
    // from 288 to 326.
    const LayoutCase cases[] = {
        // Common mode at its default size, without the hint row.
        { false, 980, 720, false, "scope", { 30, 88, 582, 184 } },
        { false, 980, 720, false, "readout", { 620, 88, 210, 184 } },
        { false, 980, 720, false, "area:detection", { 22, 288, 448, 146 } },
        { false, 980, 720, false, "area:midiOut", { 478, 288, 360, 146 } },
        { false, 980, 720, false, "area:player", { 22, 442, 816, 252 } },
        { false, 980, 720, false, "slot1", { 376, 488, 452, 56 } },
        { false, 980, 720, false, "slot2", { 376, 568, 452, 56 } },
        { false, 980, 720, false, "area:output", { 846, 80, 112, 614 } },
        { false, 980, 720, false, "outputTrim", { 872, 90, 76, 574 } },
        { false, 980, 720, false, "area:hint", {} },
        // THRESHOLD: a 54 px knob plus the 18 px text box, centred in its cell;
        // the knobs take 3/16 of the panel each, the status line the rest of
        // their row, and CALIBRAR, AUTO and DESHACER the bottom row.
        { false, 980, 720, false, "threshold", { 43, 328, 54, 72 } },
        { false, 980, 720, false, "calibrationStatus", { 279, 310, 183, 92 } },
        { false, 980, 720, false, "calibrate", { 30, 403, 116, 24 } },
        { false, 980, 720, false, "autoSetup", { 152, 403, 116, 24 } },
        { false, 980, 720, false, "undoAutoSetup", { 274, 403, 116, 24 } },
        // With the hint row.
        { false, 980, 720, true, "area:hint", { 22, 288, 816, 30 } },
        { false, 980, 720, true, "showAdvanced", { 690, 291, 140, 24 } },
        { false, 980, 720, true, "area:detection", { 22, 326, 448, 146 } },
        { false, 980, 720, true, "slot1", { 376, 526, 452, 56 } },
        { false, 980, 720, true, "slot2", { 376, 606, 452, 56 } },
        // Advanced mode at its default size: slot rows 46 high, columns 331 wide.
        // The monitor gives 28 px to the detection row, for the status line
        // under the detection's commands; the rows below stay where they were.
        { true, 1180, 880, false, "area:scope", { 22, 80, 1016, 172 } },
        { true, 1180, 880, false, "scope", { 30, 88, 782, 156 } },
        { true, 1180, 880, false, "readout", { 820, 88, 210, 156 } },
        { true, 1180, 880, false, "area:detection", { 22, 260, 547, 174 } },
        { true, 1180, 880, false, "area:velocity", { 577, 260, 226, 174 } },
        { true, 1180, 880, false, "area:midiOut", { 811, 260, 227, 174 } },
        { true, 1180, 880, false, "listen", { 30, 375, 148, 24 } },
        { true, 1180, 880, false, "calibrate", { 184, 375, 116, 24 } },
        { true, 1180, 880, false, "autoSetup", { 306, 375, 116, 24 } },
        { true, 1180, 880, false, "undoAutoSetup", { 428, 375, 116, 24 } },
        { true, 1180, 880, false, "calibrationStatus", { 30, 402, 531, 26 } },
        { true, 1180, 880, false, "area:fingerprint", { 22, 442, 380, 142 } },
        { true, 1180, 880, false, "area:capture", { 410, 442, 628, 142 } },
        { true, 1180, 880, false, "area:player", { 22, 592, 1016, 262 } },
        { true, 1180, 880, false, "slot1", { 354, 634, 127, 46 } },
        { true, 1180, 880, false, "slot2", { 354, 686, 127, 46 } },
        { true, 1180, 880, false, "slot5", { 697, 634, 127, 46 } },
        { true, 1180, 880, false, "slot5.velLo", { 830, 640, 42, 34 } },
        { true, 1180, 880, false, "slot5.tune", { 982, 640, 46, 34 } },
        { true, 1180, 880, false, "area:hint", {} },
        // A summary count has no row in advanced mode.
        { true, 1180, 880, true, "area:hint", {} },
        // Common mode at its smallest size: the slot buttons keep 56 px without
        // the hint row; with it the player is 154 high and they get 38 px.
        { false, 900, 660, false, "area:player", { 22, 442, 736, 192 } },
        { false, 900, 660, false, "slot1", { 376, 488, 372, 56 } },
        { false, 900, 660, false, "slot2", { 376, 568, 372, 56 } },
        { false, 900, 660, true, "area:player", { 22, 480, 736, 154 } },
        { false, 900, 660, true, "slot1", { 376, 526, 372, 38 } },
        { false, 900, 660, true, "slot2", { 376, 588, 372, 38 } },
        // Advanced mode at its smallest size: rows of 38 px, all eight slots fit.
        { true, 1100, 840, false, "slot1", { 354, 634, 87, 38 } },
        { true, 1100, 840, false, "slot4", { 354, 766, 87, 38 } },
        { true, 1100, 840, false, "slot8", { 657, 766, 87, 38 } },
        { true, 1100, 840, false, "slot8.tune", { 902, 772, 46, 26 } },
    };

    // All cases share one editor and run in sequence, so they also cover the changes from one
    // mode, size or hint state to the next.
    for (const auto& c : cases)
    {
        layOut (c.advanced, c.width, c.height, c.hintRow);
        EXPECT_EQ (rectangleOf (*editor, c.what), c.expected)
            << c.what << (c.advanced ? " advanced " : " common ") << c.width << "x" << c.height
            << (c.hintRow ? " with the hint row" : "");
    }
}

TEST_F (EditorLayout, KnobCaptionSitsDirectlyAboveItsSlider)
{
    layOut (false, 980, 720, false);
    const auto& slider = *find ("threshold");
    const auto& caption = *find ("threshold.caption");
    // The caption starts at 312 and is 16 high, which ends it at 328, exactly where the slider
    // begins. The two touch without overlapping.
    EXPECT_EQ (caption.getBounds(), Rect (32, 312, 77, 16));
    EXPECT_EQ (caption.getBottom(), slider.getY());

    // The slider's text box grows with the knob, at least 52 wide, 16 high.
    auto& threshold = control<juce::Slider> ("threshold");
    // 54 is the full width of the slider, already above the minimum of 52, whereas the height
    // below sits right at its minimum of 16.
    EXPECT_EQ (threshold.getTextBoxWidth(), 54);
    EXPECT_EQ (threshold.getTextBoxHeight(), 16);
    EXPECT_EQ (threshold.getTextBoxPosition(), juce::Slider::TextBoxBelow);
}

// The captions are not components but entries of text and area in a list, so they are checked
// against the boxes they belong to. Slot 1 heads the left column and slot 5 the right one.
TEST_F (EditorLayout, ValueCaptionsStandOverTheFirstRowOfEachColumn)
{
    layOut (true, 1180, 880, false);
    const auto& captions = editor->getValueCaptions();
    // Stops the test if the count is wrong, since the loop maps each index to a column and a box
    // on the assumption of two groups of four.
    ASSERT_EQ (captions.size(), 8u);
    const char* texts[] = { "VEL LO", "VEL HI", "GAIN dB", "TUNE st" };
    const char* boxes[] = { "velLo", "velHi", "gain", "tune" };
    for (size_t k = 0; k < captions.size(); ++k)
    {
        // The first four entries belong to the left column, the rest to the right: index 6 leads
        // to "slot5." and 6 % 4 = 2 to "gain".
        const auto slot = k < 4 ? "slot1." : "slot5.";
        const auto box = find (juce::String (slot) + boxes[k % 4])->getBounds();
        EXPECT_EQ (captions[k].text, texts[k % 4]);
        // Each caption takes its horizontal position and width from its box. Vertically it fills
        // 620 to 634, ending where the first slot row starts at this size.
        EXPECT_EQ (captions[k].area, Rect (box.getX(), 620, box.getWidth(), 14)) << k;
    }

    layOut (false, 980, 720, false);
    EXPECT_TRUE (editor->getValueCaptions().empty());
    const auto areas = editor->getLayoutAreas();
    // These three areas belong to advanced mode. They have to be emptied on the way back, or old
    // rectangles would survive the change of mode.
    EXPECT_TRUE (areas.velocityArea.isEmpty() && areas.fingerprintArea.isEmpty() && areas.captureArea.isEmpty());
}

// Runs 24 layouts: two modes, with and without the hint count, at six sizes each.
TEST_F (EditorLayout, AtEveryAllowedSizeVisibleControlsStayInsideAndApart)
{
    for (const bool advanced : { false, true })
        for (const bool hintRow : { false, true })
            for (const auto& [w, h] : advanced ? advancedSizes : commonSizes)
            {
                layOut (advanced, w, h, hintRow);
                const auto where = juce::String (advanced ? "advanced " : "common ") + juce::String (w) + "x"
                                   + juce::String (h) + (hintRow ? " hint" : "");

                // Gathered afresh for each layout, because visibility depends on the mode and the
                // hint row. Hidden controls are left out, as their bounds may lie under visible
                // ones, and so is the corner resizer, which lies over the window's corner.
                std::vector<juce::Component*> shown;
                for (auto* c : editor->getChildren())
                    if (c->isVisible() && dynamic_cast<juce::ResizableCornerComponent*> (c) == nullptr)
                        shown.push_back (c);

                for (auto* c : shown)
                {
                    EXPECT_TRUE (editor->getLocalBounds().contains (c->getBounds()))
                        << where << ": " << c->getComponentID() << " at " << c->getBounds().toString();
                    // The mode hint takes what is left of its column; at the
                    // smallest heights nothing is.
                    if (c->getComponentID() != "modeHint")
                    {
                        EXPECT_FALSE (c->getBounds().isEmpty()) << where << ": " << c->getComponentID();
                    }
                }

                // Compares each pair once. Shared edges do not count as an intersection in JUCE,
                // so a caption may touch its knob, and an empty rectangle such as a squeezed mode
                // hint never overlaps anything.
                for (size_t i = 0; i < shown.size(); ++i)
                    for (size_t j = i + 1; j < shown.size(); ++j)
                        EXPECT_FALSE (shown[i]->getBounds().intersects (shown[j]->getBounds()))
                            << where << ": " << shown[i]->getComponentID() << " "
                            << shown[i]->getBounds().toString() << " overlaps " << shown[j]->getComponentID() << " "
                            << shown[j]->getBounds().toString();
            }
}

// Uses sizes below the limits of both modes, down to 0 x 0, where the space left for a control can
// run out or its subtraction go below zero. Overlaps are not tested here, only that nothing ends
// up outside the window.
TEST_F (EditorLayout, ATooSmallWindowSqueezesControlsToNothingInsideIt)
{
    for (const bool advanced : { false, true })
        for (const auto& [w, h] : { std::pair { 300, 200 }, { 120, 900 }, { 1200, 90 }, { 10, 10 }, { 0, 0 } })
        {
            layOut (advanced, w, h, true);
            const Rect window (0, 0, w, h);
            for (auto* c : editor->getChildren())
            {
                // The framework's own corner resizer is its business.
                if (dynamic_cast<juce::ResizableCornerComponent*> (c) != nullptr)
                    continue;
                const auto b = c->getBounds();
                // Applies to hidden controls as well, unlike the check that follows.
                EXPECT_TRUE (b.getWidth() >= 0 && b.getHeight() >= 0) << c->getComponentID();
                // A control squeezed to nothing draws nothing, so its position does not matter. In
                // the 0 x 0 window this means that every visible control has to be empty.
                if (c->isVisible() && ! b.isEmpty())
                {
                    EXPECT_TRUE (window.contains (b)) << w << "x" << h << ": " << c->getComponentID() << " at "
                                                     << b.toString();
                }
            }
            const auto a = editor->getLayoutAreas();
            // The areas are plain rectangles and not children of the editor, so the loop above
            // does not reach them. The same rule holds: empty, or entirely inside.
            for (const auto& r : { a.headerArea, a.scopeArea, a.detectionArea, a.velocityArea, a.midiOutArea,
                                   a.playerArea, a.outputArea, a.fingerprintArea, a.captureArea, a.hintArea })
                EXPECT_TRUE (r.isEmpty() || window.contains (r)) << w << "x" << h << ": " << r.toString();
        }
}

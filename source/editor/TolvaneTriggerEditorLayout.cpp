/*
 * Slices the window from its edges inward and gives each control its bounds for common or advanced
 * mode. layoutFrame takes the header, the output column and the monitor first; layoutCommon or
 * layoutAdvanced then divides the area it returns into panels and fills them. The panel rectangles
 * are stored in members that outlive the call, and the player functions read playerArea, so it
 * must be set before they run. The helpers that take a rectangle by reference shrink the caller's
 * copy, so the order of the statements decides the positions.
 */
#include "editor/TolvaneTriggerEditor.h"

// Where every control sits, in both modes and at any size. Both layouts cut
// strips off rectangles; a strip is never larger than what is left, and a size
// that would go negative is 0, so a small window squeezes controls to nothing
// instead of stacking them outside.

namespace
{
using Rect = juce::Rectangle<int>;

// Cuts n pixels off r itself and returns the strip; a call whose result is ignored leaves a gap.
// The clamp also turns a negative n into 0, which would otherwise make r grow.
Rect top (Rect& r, int n) { return r.removeFromTop (juce::jlimit (0, r.getHeight(), n)); }
Rect bottom (Rect& r, int n) { return r.removeFromBottom (juce::jlimit (0, r.getHeight(), n)); }
Rect left (Rect& r, int n) { return r.removeFromLeft (juce::jlimit (0, r.getWidth(), n)); }
Rect right (Rect& r, int n) { return r.removeFromRight (juce::jlimit (0, r.getWidth(), n)); }

// Shrunk by dx at the left and right and dy at the top and bottom; a side
// that runs out stops in the middle.
Rect inset (Rect r, int dx, int dy)
{
    // With a width of 10 and a dx of 8, x moves by 5 and the width is 0, not -6.
    const int w = r.getWidth(), h = r.getHeight();
    return { r.getX() + juce::jmin (dx, w / 2), r.getY() + juce::jmin (dy, h / 2), juce::jmax (0, w - 2 * dx),
             juce::jmax (0, h - 2 * dy) };
}

Rect inset (Rect r, int d) { return inset (r, d, d); }

// The buttons of a knob row's bottom strip sit 1 px lower and 2 px shorter.
Rect lowered (Rect r)
{
    // A 26 px strip gives a 24 px button with 1 px free above and below.
    return { r.getX(), r.getY() + juce::jmin (1, r.getHeight()), r.getWidth(), juce::jmax (0, r.getHeight() - 2) };
}

// Three buttons in a row: two of (width - 12) / 3 with a 6 px gap after each,
// the third takes the rest.
void splitInThree (Rect row, juce::Component& a, juce::Component& b, juce::Component& c,
                   const std::function<void (juce::Component&, Rect)>& place)
{
    // A row of 310 gives 99, 99 and 100: the last button absorbs the rounding. Under 12 px w can
    // turn negative, which left() takes as 0.
    const int w = (row.getWidth() - 12) / 3;
    place (a, left (row, w));
    left (row, 6);
    place (b, left (row, w));
    left (row, 6);
    place (c, row);
}

// Two buttons sharing a row with a 6 px gap.
void splitInTwo (Rect row, juce::Component& a, juce::Component& b,
                 const std::function<void (juce::Component&, Rect)>& place)
{
    place (a, left (row, (row.getWidth() - 6) / 2));
    left (row, 6);
    place (b, row);
}
} // namespace

void TolvaneTriggerEditor::place (juce::Component& component, juce::Rectangle<int> bounds)
{
    // layoutKnob has minimum sizes that can reach past its cell, so the clipping has to happen
    // here. Bounds wholly outside the window become empty.
    component.setBounds (bounds.getIntersection (getLocalBounds()));
}

juce::Rectangle<int> TolvaneTriggerEditor::withoutStatusLine (juce::Rectangle<int> panel)
{
    // In advanced mode this turns the 174 px panel back into 146 px; the jmin keeps a panel
    // shorter than the line from going negative.
    return panel.withTrimmedBottom (juce::jmin (advancedStatusHeight, panel.getHeight()));
}

juce::Rectangle<int> TolvaneTriggerEditor::layoutFrame (int scopeShrink)
{
    auto area = inset (getLocalBounds(), 22, 18);
    // With the inset's 18 px this keeps 26 px free along the bottom edge, below both the panels
    // and the output column.
    bottom (area, 8);

    headerArea = top (area, 54);
    {
        // Filled from the right edge inward, so the brand gets what the controls leave: 560 px at
        // commonWidth.
        auto h = inset (headerArea, 10, 8);
        place (bypassToggle, right (h, 110));
        place (vuArc, inset (right (h, 96), 2));
        right (h, 10);
        place (modeButton, inset (right (h, 130), 0, 4));
        right (h, 10);
        brandArea = h;
    }

    top (area, 8);
    // Cut before the monitor, so the column runs the full height beside the monitor and all the
    // panels under it.
    outputArea = right (area, 112);
    right (area, 8);

    // Advanced mode passes 28: 172 px here and 174 px for the detection row add up to the same 346
    // px as 200 and 146, so what lies below does not move.
    scopeArea = top (area, 200 - scopeShrink);
    {
        auto s = inset (scopeArea, 8);
        place (readout, right (s, 210));
        right (s, 8);
        place (scope, s);
    }

    top (area, 8);

    {
        // The fader comes last and takes what the label and the meter leave, 76 px of width.
        auto o = inset (outputArea, 10);
        place (outputLabel, bottom (o, 20));
        place (ladderMeter, left (o, 16));
        place (outputTrimFader, o);
    }

    return area;
}

void TolvaneTriggerEditor::layoutCommon()
{
    auto area = layoutFrame();

    // These members still hold the last advanced layout after a mode switch, so what common mode
    // does not have is emptied explicitly.
    velocityArea = fingerprintArea = captureArea = hintArea = {};
    valueCaptions.clear();

    if (advancedSummaryCount > 0)
    {
        // The row and its gap take 38 px. They come out of the player, which gets whatever height
        // is left, while the detection row keeps its 146 px.
        hintArea = top (area, 30);
        auto h = inset (hintArea, 8, 3);
        place (showAdvancedButton, right (h, 140));
        right (h, 8);
        place (advancedHintLabel, h);
        top (area, 8);
    }

    {
        auto row = top (area, 146);
        detectionArea = left (row, row.getWidth() * 11 / 20);
        left (row, 8);
        midiOutArea = row;
    }

    top (area, 8);
    playerArea = area;

    {
        // The three commands along the bottom; the knobs need less than the
        // panel's width, so the status line, which AUTO fills with what it
        // set, reads beside them over several lines.
        auto d = inset (detectionArea, 8, 6);
        place (detectionHeader, top (d, 16));
        layoutDetectionCommands (bottom (d, 26));

        // At least what THRESHOLD needs for its caption at the label font's
        // full height.
        const int c = juce::jmax (79, d.getWidth() * 3 / 16);
        // At commonWidth d is 432 px wide, so c is 81; the three knobs take 243 px and the status
        // line gets 183 px after the gap.
        for (auto* knob : { &thresholdKnob, &maxLevelKnob, &retriggerKnob })
            layoutKnob (*knob, inset (left (d, c), 2));
        left (d, 6);
        place (calibrationStatusLabel, d);
    }

    {
        // The record and export buttons and the capture status sit in the capture panel in
        // advanced mode. Common mode has no such panel, so the same components move in here.
        auto m = inset (midiOutArea, 8, 6);
        place (midiOutHeader, top (m, 16));
        layoutKnob (noteKnob, inset (left (m, 110), 2));
        left (m, 6);
        auto t = top (m, 26);
        place (recordButton, left (t, (t.getWidth() - 6) / 2));
        left (t, 6);
        place (exportMidiButton, t);
        top (m, 6);
        place (captureStatusLabel, m);
    }

    layoutCommonPlayer();
}

juce::Rectangle<int> TolvaneTriggerEditor::layoutPlayerColumn (int columnWidth, int gap,
                                                               juce::Rectangle<int>& rest)
{
    // Needs playerArea to be set. Whatever `rest` held before is overwritten.
    auto p = inset (playerArea, 10, 8);
    place (playerHeader, top (p, 16));
    top (p, 4);
    auto column = left (p, columnWidth);
    left (p, gap);
    rest = p;

    splitInThree (top (column, 28), midiOnlyButton, reinforceButton, replaceButton,
                  [this] (juce::Component& c, Rect r) { place (c, r); });
    top (column, 6);
    return column;
}

void TolvaneTriggerEditor::layoutCommonPlayer()
{
    Rect r;
    auto l = layoutPlayerColumn (330, 14, r);
    auto knobs = top (l, 84);
    layoutKnob (sampleLevelKnob, inset (left (knobs, 120), 2));
    layoutKnob (origLevelKnob, inset (left (knobs, 120), 2));
    top (l, 4);
    place (modeHintLabel, l);

    // The 42 px are two captions of 18 and the gap of 6. At the default size r is 216 px high,
    // which would give 87, so the upper limit of 56 applies. Slots other than these two are not
    // placed here and keep their earlier bounds.
    const int slotHeight = juce::jlimit (28, 56, (r.getHeight() - 42) / 2);
    slotCaptionAreas[0] = top (r, 18);
    place (*slotButtons[0], top (r, slotHeight));
    top (r, 6);
    slotCaptionAreas[1] = top (r, 18);
    place (*slotButtons[1], top (r, slotHeight));
}

void TolvaneTriggerEditor::layoutDetectionCommands (juce::Rectangle<int> row)
{
    // CALIBRAR keeps its width while the row has room for all three.
    const int w = juce::jmin (116, (row.getWidth() - 12) / 3);
    // Unlike splitInThree, the last button does not take the rest: a 432 px row uses 360 px and
    // stays empty at its right end. A 300 px row gives 96 px each.
    place (calibrateButton, lowered (left (row, w)));
    left (row, 6);
    place (autoSetupButton, lowered (left (row, w)));
    left (row, 6);
    place (undoAutoSetupButton, lowered (left (row, w)));
}

void TolvaneTriggerEditor::layoutAdvanced()
{
    // Seven knobs leave the detection panel no room beside them for the status
    // line: the monitor gives its height to a line of its own under the
    // commands, and the panels of that row keep their knobs and switches level
    // with the detection's.
    auto area = layoutFrame (advancedStatusHeight);

    // The reverse of layoutCommon's clearing: the hint row and the slot captions exist in common
    // mode only. layoutSlotGrid rebuilds the value captions.
    hintArea = {};
    slotCaptionAreas = {};

    {
        auto row = top (area, 146 + advancedStatusHeight);
        detectionArea = left (row, row.getWidth() * 7 / 13);
        left (row, 8);
        velocityArea = left (row, (row.getWidth() - 8) / 2);
        left (row, 8);
        midiOutArea = row;
    }
    top (area, 8);
    {
        auto row = top (area, 142);
        fingerprintArea = left (row, 380);
        left (row, 8);
        captureArea = row;
    }
    top (area, 8);
    playerArea = area;

    {
        // The section returns what its bottom strip has left beside the listen button. At
        // advancedWidth that is 377 px after the gap, enough for the three commands at their full
        // 116 px.
        auto b = layoutSection (withoutStatusLine (detectionArea), detectionHeader,
                                { &thresholdKnob, &maxLevelKnob, &scanKnob, &retriggerKnob, &lowCutKnob, &highCutKnob,
                                  &onsetKnob },
                                &listenButton, 148);
        left (b, 6);
        layoutDetectionCommands (b);
        // Starts exactly where the command strip ends: that strip stops 6 px above the trimmed
        // panel's bottom, 34 px above the real one, and this line covers the 28 px from there down
        // to the 6 px margin.
        auto line = inset (detectionArea, 8, 6).removeFromBottom (advancedStatusHeight);
        top (line, 2);
        place (calibrationStatusLabel, line);
    }
    layoutSection (withoutStatusLine (velocityArea), velocityHeader, { &minVelKnob, &maxVelKnob, &curveKnob },
                   &fixedVelButton, 170);
    layoutSection (withoutStatusLine (midiOutArea), midiOutHeader, { &noteKnob, &channelKnob, &noteLenKnob }, nullptr,
                   0);

    const auto put = [this] (juce::Component& c, Rect r) { place (c, r); };

    {
        auto f = inset (fingerprintArea, 8, 6);
        place (fingerprintHeader, top (f, 16));
        splitInThree (top (f, 26), learnButton, clearFingerprintButton, rejectBleedButton, put);
        top (f, 4);
        auto k = left (f, 138);
        layoutKnob (matchKnob, inset (left (k, 69), 1));
        layoutKnob (fpWindowKnob, inset (k, 1));
        left (f, 6);
        // Cut before the view, so in a low panel the view loses its height first and the status
        // text keeps its own.
        place (fingerprintStatusLabel, bottom (f, 30));
        bottom (f, 2);
        place (fingerprintView, f);
    }

    {
        auto c = inset (captureArea, 8, 6);
        place (captureHeader, top (c, 16));
        auto row = top (c, 26);
        // Five buttons with four gaps of 6 px. A 612 px row gives 117 px each and 120 px to the
        // last, which takes the remainder.
        const int w = (row.getWidth() - 24) / 5;
        for (auto* button : { &recordButton, &createSamplesButton, &exportMidiButton, &clearAllButton })
        {
            place (*button, left (row, w));
            left (row, 6);
        }
        place (revealFolderButton, row);
        top (c, 4);

        auto n = left (c, 130);
        place (nameCaptionLabel, top (n, 14));
        place (namePrefixEditor, top (n, 26));
        left (c, 8);

        auto k = left (c, 210);
        const int kw = k.getWidth() / 3;
        layoutKnob (capLengthKnob, inset (left (k, kw), 1));
        layoutKnob (capLayersKnob, inset (left (k, kw), 1));
        layoutKnob (capRRKnob, inset (k, 1));
        left (c, 8);
        place (captureStatusLabel, c);
    }

    layoutAdvancedPlayer();
}

void TolvaneTriggerEditor::layoutAdvancedPlayer()
{
    const auto put = [this] (juce::Component& c, Rect r) { place (c, r); };

    Rect grid;
    auto l = layoutPlayerColumn (310, 12, grid);
    {
        auto knobs = top (l, 84);
        // The fourth knob takes the rounding: 310 px give three cells of 77 and one of 79.
        const int cw = knobs.getWidth() / 4;
        layoutKnob (sampleLevelKnob, inset (left (knobs, cw), 2));
        layoutKnob (origLevelKnob, inset (left (knobs, cw), 2));
        layoutKnob (velSensKnob, inset (left (knobs, cw), 2));
        layoutKnob (sampleOffsetKnob, inset (knobs, 2));
    }
    top (l, 4);
    splitInTwo (top (l, 28), alignButton, chokeButton, put);
    top (l, 4);
    splitInTwo (top (l, 28), polarityButton, midiInButton, put);
    top (l, 4);
    place (modeHintLabel, l);

    layoutSlotGrid (grid);
}

void TolvaneTriggerEditor::layoutSlotGrid (juce::Rectangle<int> grid)
{
    valueCaptions.clear();

    const int x0 = grid.getX(), y0 = grid.getY(), gw = grid.getWidth(), gh = grid.getHeight();
    const int captionHeight = juce::jmin (14, gh);
    // Four rows with three gaps of 6 px. A grid 226 px high gives 48, held to 46.
    const int rowHeight = juce::jlimit (30, 46, (gh - captionHeight - 18) / 4);
    const int columnWidth = juce::jmax (0, (gw - 12) / 2);

    for (int i = 0; i < kNumSlots; ++i)
    {
        // Slots run down a column four at a time: i = 5 lands in the second column, second row.
        const int rowTop = y0 + captionHeight + (i % 4) * (rowHeight + 6);
        Rect cell (x0 + (i / 4) * (columnWidth + 12), rowTop, columnWidth, rowHeight);

        // From the right edge: the boxes, then the slot button in what is left.
        const auto box = [&] (int width) { return right (cell, width).withTrimmedTop (6).withHeight (rowHeight - 12); };
        // Cut from right to left, so the row reads slot, lowest velocity, highest velocity, gain,
        // tune. Boxes and gaps need 204 px, which leaves the button 127 px of a 331 px column; in
        // a narrower one the button shrinks first.
        const auto tune = box (juce::jmin (46, columnWidth));
        right (cell, 4);
        const auto gain = box (50);
        right (cell, 10);
        const auto velHi = box (42);
        right (cell, 4);
        const auto velLo = box (42);
        right (cell, 6);

        place (tuneLabels[i], tune);
        place (gainLabels[i], gain);
        place (velHiLabels[i], velHi);
        place (velLoLabels[i], velLo);
        place (*slotButtons[i], cell);

        // One set of captions per column, taken from its top row; the rows below have the same box
        // positions.
        if (i % 4 == 0)
        {
            // Captions are painted, not components, so they do not pass through place() and are
            // clipped to the window here.
            const std::pair<Rect, const char*> captions[] = { { velLo, EditorTexts::velLoCaption },
                                                              { velHi, EditorTexts::velHiCaption },
                                                              { gain, EditorTexts::gainCaption },
                                                              { tune, EditorTexts::tuneCaption } };
            for (const auto& [under, text] : captions)
                valueCaptions.push_back ({ Rect (under.getX(), y0, under.getWidth(), captionHeight)
                                               .getIntersection (getLocalBounds()),
                                           text });
        }
    }
}

juce::Rectangle<int> TolvaneTriggerEditor::layoutSection (juce::Rectangle<int> area, juce::Label& header,
                                                          std::initializer_list<KnobUnit*> knobs,
                                                          juce::Component* toggle, int toggleWidth)
{
    auto r = inset (area, 8, 6);
    place (header, top (r, 16));
    // Cut even without a toggle, so the MIDI out panel, which passes none, keeps its knobs level
    // with its neighbours.
    auto b = bottom (r, 26);
    if (toggle != nullptr)
        place (*toggle, lowered (left (b, toggleWidth)));

    // The check avoids dividing by zero for an empty list. Seven knobs in 531 px get 75 each; the
    // 6 px left over stay empty at the right.
    const int c = knobs.size() > 0 ? r.getWidth() / (int) knobs.size() : 0;
    for (auto* knob : knobs)
        layoutKnob (*knob, inset (left (r, c), 2));

    return b;
}

void TolvaneTriggerEditor::layoutKnob (KnobUnit& knob, juce::Rectangle<int> cell)
{
    const int x = cell.getX(), y = cell.getY(), w = cell.getWidth(), h = cell.getHeight();
    const int captionHeight = juce::jmin (16, h);
    const int a = h - captionHeight;
    // The 18 px are the 16 px value box and 2 px of air. A cell of 77 x 88 leaves a = 72 under the
    // caption and gives a knob of 54; a narrow cell is limited by its width instead. The minimum
    // of 30 holds even where the cell is smaller.
    const int k = juce::jmax (30, juce::jmin (a - 18, w));
    const int boxWidth = juce::jmax (k, 52);

    // Set again at each layout because the box follows the knob's width, with 52 px as the least.
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxWidth, 16);
    // Centres knob and box in the height under the caption. A cell of 40 x 88 gives k = 40, so the
    // slider starts 7 px lower, and its 52 px box reaches 6 px past the cell on both sides.
    const int t = y + captionHeight + (a - (k + 18)) / 2;
    place (knob.slider, { x + (w - boxWidth) / 2, t, boxWidth, k + 18 });
    // Directly above the slider, not at the top of the cell.
    place (knob.caption, { x, t - 16, w, 16 });
}

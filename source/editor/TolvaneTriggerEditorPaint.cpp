/*
 * Draws the window in two steps: the static panel comes from an image kept between paints, and the
 * captions go on top directly. The image is rebuilt when its size in physical pixels differs or
 * panelCacheValid is false. A change to a section area, a logo or the hint row at the same size
 * therefore shows only after that flag has been cleared, whereas a new caption text needs just a
 * repaint.
 */
#include "editor/TolvaneTriggerEditor.h"

// The panel behind the controls: background, section boxes, the hint row, the
// brand line, the footer and the captions the layout asked for.

#ifndef TOLVANE_FOOTER_WEB_ADDRESS
 #define TOLVANE_FOOTER_WEB_ADDRESS ""
#endif

void TolvaneTriggerEditor::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // A width of 900 at a scale of 1.5 gives 1350. A new scale changes these sizes too, so the
    // cache is rebuilt without the scale being stored.
    const int width = juce::roundToInt ((float) getWidth() * scale);
    const int height = juce::roundToInt ((float) getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;

    if (! panelCacheValid || panelCache.getWidth() != width || panelCache.getHeight() != height)
    {
        panelCache = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics cached (panelCache);
        // paintPanel works in window coordinates. This enlarges them to the image, and the inverse
        // scale below maps one image pixel to one physical pixel.
        cached.addTransform (juce::AffineTransform::scale (scale));
        paintPanel (cached);
        panelCacheValid = true;
    }

    if (juce::approximatelyEqual (scale, 1.0f))
        g.drawImageAt (panelCache, 0, 0);
    else
        g.drawImageTransformed (panelCache, juce::AffineTransform::scale (1.0f / scale));

    paintCaptions (g);
}

void TolvaneTriggerEditor::paintPanel (juce::Graphics& g)
{
    const auto whole = getLocalBounds().toFloat();
    TolvaneLookAndFeel::drawPanelBackground (g, whole, 14.0f);
    TolvaneLookAndFeel::drawSideRails (g, whole);
    TolvaneLookAndFeel::drawCornerScrews (g, whole, 12.0f);

    const std::pair<const juce::Rectangle<int>*, bool> sections[] = {
        { &headerArea, false },   { &scopeArea, false },   { &detectionArea, true },
        { &velocityArea, false }, { &midiOutArea, true },  { &fingerprintArea, false },
        { &captureArea, true },   { &playerArea, false },  { &outputArea, true },
    };
    // In the common mode the velocity, fingerprint and capture areas are empty, which is how their
    // boxes disappear.
    for (const auto& [area, highlighted] : sections)
        if (! area->isEmpty())
            TolvaneLookAndFeel::drawSectionBox (g, area->toFloat(), highlighted, 8.0f);

    paintHintRow (g);
    paintBrand (g);
    paintFooter (g);
}

void TolvaneTriggerEditor::paintHintRow (juce::Graphics& g)
{
    if (hintArea.isEmpty())
        return;

    const auto r = hintArea.toFloat();
    g.setColour (TolvaneColours::accentLight.withAlpha ((juce::uint8) 31));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (TolvaneColours::accentLight.withAlpha ((juce::uint8) 178));
    g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.2f);
}

void TolvaneTriggerEditor::paintBrand (juce::Graphics& g)
{
    // A copy that is used up from the left: a valid logo takes its width plus a gap, and the word
    // starts where the logos end. In an area 38 px high the square logo removes 46.
    auto r = brandArea;
    // Images take the context's opacity: whatever the boxes before left there.
    g.setOpacity (1.0f);

    if (squareLogo.isValid())
    {
        const int side = juce::jmin (r.getWidth(), r.getHeight());
        g.drawImage (squareLogo, r.withWidth (side).toFloat(), juce::RectanglePlacement::centred);
        r.removeFromLeft (juce::jmin (r.getWidth(), side + 8));
    }

    if (wideLogo.isValid())
    {
        const int w = juce::jmin (r.getWidth(), 200);
        const juce::Rectangle<int> box (r.getX(), r.getY() + 7, w, juce::jmax (0, r.getHeight() - 14));
        g.drawImage (wideLogo, box.toFloat(),
                     juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
        r.removeFromLeft (juce::jmin (r.getWidth(), w + 18));
    }

    g.setColour (TolvaneColours::accentLight);
    g.setFont (lookAndFeel.getMonoFont (22.0f));
    g.drawText (EditorTexts::brandWord, r, juce::Justification::centredLeft, true);
}

void TolvaneTriggerEditor::paintFooter (juce::Graphics& g)
{
    // The maker's web address is a setting of the build (TOLVANE_FOOTER_WEB_ADDRESS
    // in CMake); empty by default, and then nothing is drawn.
    const juce::String address (TOLVANE_FOOTER_WEB_ADDRESS);
    if (address.isEmpty())
        return;

    const auto switchArea = languageSwitchArea();
    const int strip = juce::jmin (getHeight(), 22);
    // Ends 12 px before the language switch: with the switch at x = 800 the width is 766, and 22 +
    // 766 = 788.
    const juce::Rectangle<int> area (22, getHeight() - strip, juce::jmax (0, switchArea.getX() - 12 - 22), strip);

    g.setColour (TolvaneColours::textDim);
    g.setFont (lookAndFeel.getMonoFont (16.0f));
    g.drawText (address, area, juce::Justification::centredRight, true);
}

// Kept out of the cached panel because refreshSlotCaptions repaints only the caption's area when a
// text changes and leaves the cache as it is.
void TolvaneTriggerEditor::paintCaptions (juce::Graphics& g)
{
    g.setColour (TolvaneColours::textDim);
    g.setFont (juce::Font (11.0f, juce::Font::plain));

    for (const auto& caption : valueCaptions)
        g.drawText (caption.text, caption.area, juce::Justification::centred, true);

    if (advanced)
        return;

    for (int slot = 0; slot < 2; ++slot)
        g.drawText (slotCaptionText (slot), slotCaptionAreas[(size_t) slot], juce::Justification::centredLeft, true);
}

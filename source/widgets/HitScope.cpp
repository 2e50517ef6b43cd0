/*
 * Paints a scrolling history of level columns with two draggable level lines over it, and turns
 * mouse positions into decibels on the same scale. Columns queue up oldest first, and the trace
 * and the hit markers are both laid out back from the plot's right edge, so they scroll together.
 * The setters repaint only when a value has changed enough to matter. A drag does not move its
 * line here: the new level goes out through a callback, and the line follows when the matching
 * setter is called. Painting runs from back to front, with the overlays last.
 */
#include "widgets/HitScope.h"

#include "widgets/BarSkyline.h"
#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

namespace
{
constexpr float floorDb = -66.0f; // the bottom of the plot
// In pixels to either side of a line; a press exactly 7 px away still grabs it.
constexpr float grabDistance = 7.0f;
} // namespace

//==============================================================================
void HitScope::pushColumn (float peak, int mark)
{
    // The newest column sits at the back, so once 800 are held each push drops the oldest from the
    // front.
    columns.push_back ({ peak, mark });
    while ((int) columns.size() > historyLength)
        columns.pop_front();
}

void HitScope::setThresholdDb (float db)
{
    if (db != thresholdDb)
    {
        thresholdDb = db;
        repaint();
    }
}

void HitScope::setMaxLevelDb (float db)
{
    if (db != maxLevelDb)
    {
        maxLevelDb = db;
        repaint();
    }
}

// The comparison is with the last value stored, so small steps add up: from 0.100, a 0.103 is
// ignored but a 0.105 is taken. The jump from -1 to 0 that brings up the box always passes.
void HitScope::setCalibrationProgress (float progress)
{
    // The countdown moves every 5 ms; only a visible step of the bar repaints.
    if (std::abs (progress - calibrationProgress) > 0.004f)
    {
        calibrationProgress = progress;
        repaint();
    }
}

void HitScope::setAutoSetupProgress (float progress)
{
    if (std::abs (progress - autoSetupProgress) > 0.004f)
    {
        autoSetupProgress = progress;
        repaint();
    }
}

void HitScope::setFilterDisplay (float lowCut, float highCut, bool show)
{
    if (lowCut != lowCutHz || highCut != highCutHz || show != showFilter)
    {
        lowCutHz = lowCut;
        highCutHz = highCut;
        showFilter = show;
        repaint();
    }
}

void HitScope::setListening (bool shouldListen)
{
    if (shouldListen != listening)
    {
        listening = shouldListen;
        repaint();
    }
}

//==============================================================================
float HitScope::plotHeight() const noexcept
{
    return (float) juce::jmax (0, getHeight() - 20);
}

juce::Rectangle<float> HitScope::plotArea() const noexcept
{
    // Leaves 40 px at the left for the dB labels and 10 px at the right: a scope 600 px wide gets
    // a plot from x = 40 to 590. Both clamps keep a tiny scope from getting a negative width.
    const auto width = juce::jmax (0, juce::jmax (0, getWidth() - 20) + 10 - 40);
    return { 40.0f, 10.0f, (float) width, plotHeight() };
}

float HitScope::dbToY (float db) const noexcept
{
    const auto ph = plotHeight();
    // The share of the plot's height above the floor: -33 dB gives 0.5, so a plot 180 px high puts
    // it at y = 190 - 90 = 100. Levels outside -66 to 0 dB stick to the nearest edge.
    const auto t = juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
    return ph + 10.0f - ph * t;
}

float HitScope::yToDb (float y) const noexcept
{
    // A scope with no plot height has only its bottom line; without this the
    // division would hand a NaN to the parameter being dragged.
    const auto ph = plotHeight();
    if (ph <= 0.0f)
        return floorDb;

    // The inverse of dbToY, clamped the same way, so a drag that leaves the plot holds at 0 or -66
    // dB.
    const auto t = juce::jlimit (0.0f, 1.0f, (ph + 10.0f - y) / ph);
    return t * -floorDb + floorDb;
}

int HitScope::hitTestLine (float y) const noexcept
{
    const auto toThreshold = std::abs (y - dbToY (thresholdDb));
    const auto toMaxLevel = std::abs (y - dbToY (maxLevelDb));

    if (toThreshold > grabDistance && toMaxLevel > grabDistance)
        return noLine;

    // Halfway between the two, the threshold wins: it is the line users set first.
    return toMaxLevel < toThreshold ? maxLevelLine : thresholdLine;
}

//==============================================================================
void HitScope::mouseMove (const juce::MouseEvent& e)
{
    const auto line = hitTestLine (e.position.y);
    if (line == hoverLine)
        return;

    hoverLine = line;
    // noLine is -1 and the real lines are 0 and 1, so the sign alone tells whether a line is under
    // the mouse.
    setMouseCursor (line >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void HitScope::mouseDown (const juce::MouseEvent& e)
{
    // The line is picked once per press: dragging it across the other one does not switch lines,
    // and a press away from both leaves mouseDrag with nothing to do.
    dragLine = hitTestLine (e.position.y);
}

void HitScope::mouseDrag (const juce::MouseEvent& e)
{
    if (dragLine < 0)
        return;

    // The line itself moves when the editor feeds the parameter back.
    const auto db = yToDb (e.position.y);
    // The callbacks get narrower ranges than the plot shows: at the bottom edge, -66 dB, a
    // threshold drag reports -60 and a max level drag -40.
    if (dragLine == thresholdLine)
    {
        if (onThresholdDrag)
            onThresholdDrag (juce::jlimit (-60.0f, 0.0f, db));
    }
    else if (onMaxLevelDrag)
    {
        onMaxLevelDrag (juce::jlimit (-40.0f, 0.0f, db));
    }
}

void HitScope::mouseUp (const juce::MouseEvent&)
{
    // The repaint takes away the highlight that paint gives to the dragged line.
    dragLine = noLine;
    repaint();
}

//==============================================================================
void HitScope::paint (juce::Graphics& g)
{
    g.setColour (TolvaneColours::track);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);

    const auto plot = plotArea();
    drawGrid (g, plot);
    drawLevelTrace (g, plot);
    drawHitMarkers (g, plot);

    drawLevelLine (g, plot, thresholdDb, "THRESHOLD", TolvaneColours::hot,
                   hoverLine == thresholdLine || dragLine == thresholdLine);
    drawLevelLine (g, plot, maxLevelDb, "MAX LEVEL", TolvaneColours::text,
                   hoverLine == maxLevelLine || dragLine == maxLevelLine);

    // One listener at a time in the processor; should both ever show, the
    // calibration's box is the one drawn.
    const bool calibrating = calibrationProgress >= 0.0f || autoSetupProgress >= 0.0f;
    if (calibrationProgress >= 0.0f)
        drawProgressOverlay (g, plot, "CALIBRANDO - TOCA GOLPES DE SUAVE A FUERTE", calibrationProgress);
    else if (autoSetupProgress >= 0.0f)
        drawProgressOverlay (g, plot, "AUTO - ESCUCHANDO LA PISTA DEL TAMBOR", autoSetupProgress);
    // The hint needs a scope that has received no column yet; history is never cleared here, so it
    // does not return after the first one.
    if (! calibrating && columns.empty() && ! listening)
        drawEmptyHint (g, plot);
    if (listening && ! calibrating)
        drawListenOverlay (g, plot);
    // Independent of the other overlays: it sits at the bottom of the plot, they at the top.
    if (showFilter)
        drawFilterBox (g, plot);
}

void HitScope::drawGrid (juce::Graphics& g, juce::Rectangle<float> plot)
{
    g.setFont (widgetFont (*this, 13.0f));
    for (int db = 0; db >= -60; db -= 12)
    {
        const auto y = dbToY ((float) db);
        g.setColour (TolvaneColours::textDim.withAlpha (0.16f));
        // With no plot width the lines are skipped, but the labels in the left margin are still
        // drawn.
        if (plot.getWidth() > 0.0f)
            g.fillRect (plot.getX(), std::floor (y), plot.getWidth(), 1.0f);

        g.setColour (TolvaneColours::textDim);
        g.drawText (juce::String (db), juce::Rectangle<float> (2.0f, y - 7.0f, 28.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }
}

void HitScope::drawLevelTrace (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto ph = plot.getHeight();
    const auto bottom = plot.getBottom();
    const auto cw = plot.getWidth() / (float) historyLength;
    // Counted back from the right edge, so a history that is not yet full leaves its gap at the
    // left.
    const auto x0 = plot.getRight() - (float) columns.size() * cw;
    const auto barWidth = juce::jmax (cw, 1.0f);

    // The bars are at least a pixel wide, so at the usual widths neighbours
    // overlap; filled as one shape, every bar has the same tint instead of a
    // comb of darker stripes where two translucent bars cross.
    std::vector<float> tops;
    tops.reserve (columns.size());
    for (const auto& column : columns)
    {
        // The lower limit keeps log10 away from zero: silence becomes -120 dB, which the next line
        // clamps to the bottom of the plot. A peak of 0.5 is about -6 dB and reaches 91% of the
        // height.
        const auto db = 20.0f * std::log10 (juce::jmax (column.peak, 0.000001f));
        const auto t = juce::jlimit (0.0f, 1.0f, (db - floorDb) / -floorDb);
        tops.push_back (ph + 10.0f - ph * t);
    }

    g.setColour (TolvaneColours::accentLight.withAlpha (0.55f));
    g.fillPath (barSkyline (tops, x0, cw, barWidth, bottom));
}

void HitScope::drawHitMarkers (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto bottom = plot.getBottom();
    const auto cw = plot.getWidth() / (float) historyLength;
    const auto x0 = plot.getRight() - (float) columns.size() * cw;
    // The 20 px held back leave room for the label above the tallest bar, the one for 127.
    const auto fullBar = juce::jmax (0.0f, plot.getHeight() - 20.0f);

    g.setFont (widgetFont (*this, 15.0f));
    int i = 0;
    for (const auto& column : columns)
    {
        if (column.mark != 0)
        {
            // The sign carries the verdict and the size the velocity: 90 draws a bright bar
            // labelled 90, -90 a dim one of the same height labelled x. Zero means no hit in that
            // column.
            const bool accepted = column.mark > 0;
            const auto v = std::abs (column.mark);
            const auto x = x0 + (float) i * cw;
            const auto bh = (float) v / 127.0f * fullBar;

            g.setColour (accepted ? TolvaneColours::hot : TolvaneColours::textDim);
            g.fillRect (x - 1.0f, bottom - bh, 3.0f, bh);

            g.setColour (accepted ? TolvaneColours::text : TolvaneColours::textDim);
            g.drawText (accepted ? juce::String (v) : juce::String ("x"),
                        juce::Rectangle<float> (x - 16.0f, bottom - bh - 16.0f, 34.0f, 14.0f),
                        juce::Justification::centred, true);
        }
        // Counts columns without a mark too, since i gives the marker's x position.
        ++i;
    }
}

void HitScope::drawLevelLine (juce::Graphics& g, juce::Rectangle<float> plot, float db, const juce::String& caption,
                              juce::Colour colour, bool active)
{
    const auto y = dbToY (db);
    g.setColour (active ? colour : colour.withAlpha (0.8f));

    const float dashes[] = { 6.0f, 4.0f };
    g.drawDashedLine ({ plot.getX(), y, plot.getRight(), y }, dashes, 2, active ? 2.2f : 1.4f);

    g.setFont (widgetFont (*this, 14.0f));
    g.drawText (caption + " " + juce::String (db, 1) + " dB",
                juce::Rectangle<float> (plot.getX() + 6.0f, y - 17.0f, 150.0f, 14.0f),
                juce::Justification::centredLeft, true);
}

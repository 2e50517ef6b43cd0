#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/ScopeColumn.h"

#include <deque>
#include <functional>

// The four-second hit monitor: the detection level scrolling from right to
// left, a marker for every hit (grey for bleed), the Threshold and Max Level
// lines to drag, and the overlays for calibration and AUTO, listening and the
// detection filter. It draws only what the editor feeds it and hands dragged values back
// through the two callbacks.
class HitScope : public juce::Component, public juce::SettableTooltipClient
{
public:
    // 800 columns of 5 ms: four seconds.
    static constexpr int historyLength = 800;

    // Lines for hoverLine, dragLine and hitTestLine.
    static constexpr int noLine = -1, thresholdLine = 0, maxLevelLine = 1;

    HitScope() = default;

    std::function<void (float)> onThresholdDrag;
    std::function<void (float)> onMaxLevelDrag;

    // No repaint: the editor repaints the whole scope on every tick anyway.
    void pushColumn (float peak, int mark);

    void setThresholdDb (float db);
    void setMaxLevelDb (float db);
    void setCalibrationProgress (float progress);
    // AUTO's listening, drawn as the calibration's: -1 none, else 0 … 1.
    void setAutoSetupProgress (float progress);
    void setFilterDisplay (float lowCut, float highCut, bool show);
    void setListening (bool shouldListen);

    // Geometry of the plot, in this component's coordinates: 0 dB at the top,
    // -66 dB at the bottom.
    juce::Rectangle<float> plotArea() const noexcept;
    float dbToY (float db) const noexcept;
    float yToDb (float y) const noexcept;
    int hitTestLine (float y) const noexcept;

    const std::deque<ScopeColumn>& getColumns() const noexcept { return columns; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    float getMaxLevelDb() const noexcept { return maxLevelDb; }
    float getCalibrationProgress() const noexcept { return calibrationProgress; }
    float getAutoSetupProgress() const noexcept { return autoSetupProgress; }
    float getLowCutHz() const noexcept { return lowCutHz; }
    float getHighCutHz() const noexcept { return highCutHz; }
    bool isFilterShown() const noexcept { return showFilter; }
    bool isListening() const noexcept { return listening; }
    int getHoverLine() const noexcept { return hoverLine; }
    int getDragLine() const noexcept { return dragLine; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    std::deque<ScopeColumn> columns;
    float thresholdDb = -30.0f;
    float maxLevelDb = -6.0f;
    int hoverLine = noLine;
    int dragLine = noLine;
    float calibrationProgress = -1.0f;
    float autoSetupProgress = -1.0f;
    float lowCutHz = 60.0f;
    float highCutHz = 14000.0f;
    bool showFilter = false;
    bool listening = false;

    float plotHeight() const noexcept;

    void drawGrid (juce::Graphics&, juce::Rectangle<float> plot);
    void drawLevelTrace (juce::Graphics&, juce::Rectangle<float> plot);
    void drawHitMarkers (juce::Graphics&, juce::Rectangle<float> plot);
    void drawLevelLine (juce::Graphics&, juce::Rectangle<float> plot, float db, const juce::String& caption,
                        juce::Colour colour, bool active);
    // The box of a listening that sets something: its title and a progress bar.
    void drawProgressOverlay (juce::Graphics&, juce::Rectangle<float> plot, const juce::String& title, float progress);
    void drawEmptyHint (juce::Graphics&, juce::Rectangle<float> plot);
    void drawListenOverlay (juce::Graphics&, juce::Rectangle<float> plot);
    void drawFilterBox (juce::Graphics&, juce::Rectangle<float> plot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitScope)
};

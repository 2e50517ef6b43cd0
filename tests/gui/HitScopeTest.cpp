#include "MonitorTestSupport.h"

#include "widgets/HitScope.h"

#include <cmath>

using gui::LookAndFeelTest;

namespace
{
// 850 px wide: the plot is 800 px, one pixel per column, so every column
// has a whole pixel of its own. 184 px high: plot rows 10..174.
constexpr int wideW = 850, wideH = 184;
// 152 px high: the plot is 132 px for 66 dB, so y = 10 - 2 dB exactly.
constexpr int evenH = 152;

const juce::Colour traceColour = gui::over (TolvaneColours::track, juce::Colour (0xffff9a7a).withAlpha (0.55f));

void fillHistory (HitScope& scope, float peak)
{
    for (int i = 0; i < HitScope::historyLength; ++i)
        scope.pushColumn (peak, 0);
}
} // namespace

//==============================================================================
TEST (HitScope, PlotAreaAndLevelMapping)
{
    HitScope scope;
    struct Area
    {
        int w, h;
        juce::Rectangle<float> plot;
    };
    const Area areas[] = {
        { 582, 184, { 40, 10, 532, 164 } },
        { 60, 30, { 40, 10, 10, 10 } },
        { 30, 12, { 40, 10, 0, 0 } },
        { 0, 0, { 40, 10, 0, 0 } },
    };
    for (const auto& a : areas)
    {
        scope.setSize (a.w, a.h);
        EXPECT_EQ (scope.plotArea(), a.plot) << a.w << " x " << a.h;
    }

    scope.setSize (582, 184);
    EXPECT_FLOAT_EQ (scope.dbToY (0.0f), 10.0f);
    EXPECT_FLOAT_EQ (scope.dbToY (-66.0f), 174.0f);
    EXPECT_FLOAT_EQ (scope.dbToY (-33.0f), 92.0f);
    for (const float db : { 0.0f, -0.5f, -6.0f, -12.5f, -30.0f, -47.3f, -60.0f, -65.9f, -66.0f })
        EXPECT_NEAR (scope.yToDb (scope.dbToY (db)), db, 1.0e-4f) << db;

    // Outside the scale both ways clamp to its ends.
    EXPECT_FLOAT_EQ (scope.dbToY (6.0f), 10.0f);
    EXPECT_FLOAT_EQ (scope.dbToY (-120.0f), 174.0f);
    EXPECT_FLOAT_EQ (scope.yToDb (-40.0f), 0.0f);
    EXPECT_FLOAT_EQ (scope.yToDb (400.0f), -66.0f);

    // A scope with no plot height maps every y to the bottom of the scale.
    scope.setSize (300, 20);
    EXPECT_FLOAT_EQ (scope.yToDb (10.0f), -66.0f);
    EXPECT_FLOAT_EQ (scope.yToDb (0.0f), -66.0f);
}

TEST (HitScope, KeepsTheLastEightHundredColumnsOldestFirst)
{
    HitScope scope;
    for (int i = 0; i < 2000; ++i)
        scope.pushColumn ((float) i, i % 7 == 0 ? i % 128 : 0);

    const auto& columns = scope.getColumns();
    ASSERT_EQ ((int) columns.size(), 800);
    EXPECT_EQ (columns.front().peak, 1200.0f);
    EXPECT_EQ (columns.back().peak, 1999.0f);
    EXPECT_EQ (columns[4].mark, 1204 % 128); // 1204 = 7 * 172
}

TEST_F (LookAndFeelTest, ColumnLevelsDrawFromTheBottom)
{
    // Column i of a full history is drawn in pixel column 40 + i.
    HitScope levels;
    levels.setLookAndFeel (&lookAndFeel);
    for (int i = 0; i < HitScope::historyLength; ++i)
    {
        float peak = 0.0f;
        if (i == 500)
            peak = 1.0f; // 0 dB: the whole height
        else if (i == 502)
            peak = std::pow (10.0f, -33.0f / 20.0f); // half way: top at y 92
        else if (i == 506)
            peak = 0.000001f; // -120 dB, clamped to the bottom
        levels.pushColumn (peak, 0);
    }
    const auto image = gui::paintComponent (levels, wideW, wideH);

    EXPECT_TRUE (gui::colourNear (image, 540, 20, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 540, 172, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 541, 172, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, 542, 95, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 542, 89, TolvaneColours::track, 0));
    // Peak 0 and -120 dB: bars of no height at the bottom.
    for (const int x : { 544, 546 })
    {
        EXPECT_TRUE (gui::colourNear (image, x, 173, TolvaneColours::track, 0)) << x;
        EXPECT_TRUE (gui::colourNear (image, x, 170, TolvaneColours::track, 0)) << x;
    }
}

TEST_F (LookAndFeelTest, OverlappingColumnsShareOneTint)
{
    // At 582 px a column is 0.665 px and its bar 1 px wide, so bars overlap;
    // the trace still has one colour all along, without stripes.
    HitScope scope;
    scope.setLookAndFeel (&lookAndFeel);
    fillHistory (scope, 0.1f); // -20 dB: from y 59.7 down
    const auto image = gui::paintComponent (scope, 582, wideH);

    for (int x = 41; x < 571; ++x)
        for (const int y : { 62, 115, 150 })
            ASSERT_TRUE (gui::colourNear (image, x, y, traceColour, 3));
    EXPECT_TRUE (gui::colourNear (image, 300, 57, TolvaneColours::track, 0));
}

TEST_F (LookAndFeelTest, NewestColumnEndsAtThePlotsRightEdgeAndTheHistoryScrolls)
{
    HitScope scope;
    scope.setLookAndFeel (&lookAndFeel);
    for (int i = 0; i < 10; ++i)
        scope.pushColumn (1.0f, 0);

    // Ten columns: pixels 830..839, the plot ends at 840.
    auto image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::colourNear (image, 829, 110, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, 830, 110, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 839, 110, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 840, 110, TolvaneColours::track, 0));

    // Once 800 are held the lit ones reach the left edge…
    for (int i = 0; i < 790; ++i)
        scope.pushColumn (0.0f, 0);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::colourNear (image, 40, 110, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 49, 110, traceColour, 2));
    EXPECT_TRUE (gui::colourNear (image, 50, 110, TolvaneColours::track, 0));

    // …and each further column moves them one column to the left.
    for (int pushed = 1; pushed <= 3; ++pushed)
    {
        scope.pushColumn (0.0f, 0);
        image = gui::paintComponent (scope, wideW, wideH);
        EXPECT_TRUE (gui::colourNear (image, 49 - pushed, 110, traceColour, 2)) << pushed;
        EXPECT_TRUE (gui::colourNear (image, 50 - pushed, 110, TolvaneColours::track, 0)) << pushed;
        EXPECT_EQ ((int) scope.getColumns().size(), 800);
    }
}

//==============================================================================
TEST (HitScope, GrabRule)
{
    // y = 10 - 2 dB: threshold -30 at y 70.
    HitScope scope;
    scope.setSize (582, evenH);

    struct Case
    {
        float thresholdDb, maxLevelDb, y;
        int line;
    };
    const Case cases[] = {
        { -30, -6, 70.0f, 0 },   { -30, -6, 77.0f, 0 },   { -30, -6, 63.0f, 0 },
        { -30, -6, 77.5f, -1 },  { -30, -6, 62.5f, -1 },  { -30, -6, 22.0f, 1 },
        { -30, -6, 29.0f, 1 },   { -30, -6, 29.5f, -1 },  { -30, -6, 46.0f, -1 },
        { -30, -24, 64.0f, 0 },  // exactly halfway (max level at 58): the threshold
        { -30, -24, 63.9f, 1 },  // strictly nearer the max level line
        { -30, -24, 64.1f, 0 },
        { -30, -30, 70.0f, 0 },  // on top of each other
        { -30, -40, 77.0f, 0 },  // the max level line may sit below the threshold (y 90)
        { -30, -40, 89.0f, 1 },
    };
    for (const auto& c : cases)
    {
        scope.setThresholdDb (c.thresholdDb);
        scope.setMaxLevelDb (c.maxLevelDb);
        EXPECT_EQ (scope.hitTestLine (c.y), c.line) << c.thresholdDb << " / " << c.maxLevelDb << " at y " << c.y;

        // Hovering and pressing use the same rule.
        scope.mouseMove (gui::pointerAt (scope, 200.0f, c.y));
        EXPECT_EQ (scope.getHoverLine(), c.line);
        EXPECT_EQ (scope.getMouseCursor(), c.line >= 0 ? juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor)
                                                      : juce::MouseCursor (juce::MouseCursor::NormalCursor));
        scope.mouseDown (gui::pointerAt (scope, 200.0f, c.y));
        EXPECT_EQ (scope.getDragLine(), c.line);
        scope.mouseUp (gui::pointerAt (scope, 200.0f, c.y));
    }
}

TEST (HitScope, DraggingClampsAndReportsThroughTheCallbacks)
{
    HitScope scope;
    scope.setSize (582, evenH); // plot rows 10..142
    scope.setThresholdDb (-30.0f); // y 70
    scope.setMaxLevelDb (-6.0f);   // y 22

    struct Case
    {
        float grabY, dragY;
        bool thresholdSet, maxLevelSet;
        std::vector<float> thresholds, maxLevels;
    };
    const Case cases[] = {
        { 70, 50, true, true, { -20.0f }, {} },
        { 70, 120, true, true, { -55.0f }, {} },
        { 70, 142, true, true, { -60.0f }, {} },   // the plot's bottom is -66 dB
        { 70, 400, true, true, { -60.0f }, {} },   // below the plot
        { 70, -50, true, true, { 0.0f }, {} },     // above it
        { 22, 30, true, true, {}, { -10.0f } },
        { 22, 142, true, true, {}, { -40.0f } },
        { 22, 400, true, true, {}, { -40.0f } },
        { 22, 0, true, true, {}, { 0.0f } },
        { 70, 50, false, true, {}, {} },           // no threshold callback: nothing happens
        { 22, 30, true, false, {}, {} },           // no max level callback
        { 46, 50, true, true, {}, {} },            // pressed between the lines: no drag
    };

    for (const auto& c : cases)
    {
        std::vector<float> thresholds, maxLevels;
        scope.onThresholdDrag = c.thresholdSet ? std::function<void (float)> ([&] (float db) { thresholds.push_back (db); })
                                               : nullptr;
        scope.onMaxLevelDrag = c.maxLevelSet ? std::function<void (float)> ([&] (float db) { maxLevels.push_back (db); })
                                             : nullptr;

        scope.mouseDown (gui::pointerAt (scope, 300.0f, c.grabY));
        scope.mouseDrag (gui::pointerAt (scope, 300.0f, c.dragY));
        EXPECT_EQ (thresholds, c.thresholds) << c.grabY << " -> " << c.dragY;
        EXPECT_EQ (maxLevels, c.maxLevels) << c.grabY << " -> " << c.dragY;

        // The line stays where the parameter is until the editor feeds it back.
        EXPECT_EQ (scope.getThresholdDb(), -30.0f);
        EXPECT_EQ (scope.getMaxLevelDb(), -6.0f);

        // Release ends the drag: later drags report nothing.
        scope.mouseUp (gui::pointerAt (scope, 300.0f, c.dragY));
        EXPECT_EQ (scope.getDragLine(), HitScope::noLine);
        thresholds.clear();
        maxLevels.clear();
        scope.mouseDrag (gui::pointerAt (scope, 300.0f, 100.0f));
        EXPECT_TRUE (thresholds.empty() && maxLevels.empty());
    }
}

//==============================================================================
TEST_F (LookAndFeelTest, HitMarkersStandOnTheirColumn)
{
    // Velocity 100: bar height 100/127 of (164 - 20), from y 60.6 down to 174.
    struct Case
    {
        int mark;
        juce::Colour bar, text;
        const char* label;
    };
    const Case cases[] = {
        { 100, TolvaneColours::hot, TolvaneColours::text, "100" },
        { -100, TolvaneColours::textDim, TolvaneColours::textDim, "x" },
    };

    for (const auto& c : cases)
    {
        HitScope scope;
        scope.setLookAndFeel (&lookAndFeel);
        scope.setThresholdDb (-55.0f); // both lines low, away from the marker's label
        scope.setMaxLevelDb (-45.0f);
        for (int i = 0; i < HitScope::historyLength; ++i)
            scope.pushColumn (0.0f, i == 400 ? c.mark : 0); // column 400 is pixel 440

        const auto image = gui::paintComponent (scope, wideW, wideH);
        for (const int x : { 439, 440, 441 })
            EXPECT_TRUE (gui::colourNear (image, x, 110, c.bar, 0)) << c.label << " " << x;
        EXPECT_TRUE (gui::colourNear (image, 440, 62, c.bar, 0)) << c.label;
        EXPECT_TRUE (gui::colourNear (image, 438, 110, TolvaneColours::track, 0)) << c.label;
        EXPECT_TRUE (gui::colourNear (image, 442, 110, TolvaneColours::track, 0)) << c.label;

        const auto top = 174.0f - 100.0f / 127.0f * 144.0f;
        EXPECT_TRUE (gui::showsText (image, { 440.0f - 16.0f, top - 16.0f, 34.0f, 14.0f }, c.label,
                                     lookAndFeel.getMonoFont (15.0f), c.text, juce::Justification::centred,
                                     TolvaneColours::track))
            << c.label;
    }
}

TEST_F (LookAndFeelTest, LevelLinesInTheirColoursAndBolderWhenActive)
{
    HitScope scope;
    scope.setLookAndFeel (&lookAndFeel);
    scope.pushColumn (0.0f, 0); // no hint across the captions
    scope.setThresholdDb (-29.75f); // y 69.5: the 1.4 px line covers row 69 whole
    scope.setMaxLevelDb (-6.25f);   // y 22.5: row 22

    const auto restingHot = gui::over (TolvaneColours::track, TolvaneColours::hot.withAlpha (0.8f));
    const auto restingText = gui::over (TolvaneColours::track, TolvaneColours::text.withAlpha (0.8f));

    auto image = gui::paintComponent (scope, wideW, evenH);
    // Dashes of 6 px every 10 px from the plot's left edge at 40.
    EXPECT_TRUE (gui::colourNear (image, 43, 69, restingHot, 2));
    EXPECT_TRUE (gui::colourNear (image, 243, 69, restingHot, 2));
    EXPECT_TRUE (gui::colourNear (image, 248, 69, TolvaneColours::track, 0)); // a gap
    EXPECT_TRUE (gui::colourNear (image, 67, 68, TolvaneColours::track, 0));  // 1.4 px: nothing a row above
    EXPECT_TRUE (gui::colourNear (image, 243, 22, restingText, 2));

    // Hovered: full colour, 2.2 px.
    scope.mouseMove (gui::pointerAt (scope, 300.0f, 70.0f));
    image = gui::paintComponent (scope, wideW, evenH);
    EXPECT_TRUE (gui::colourNear (image, 243, 69, TolvaneColours::hot, 2));
    EXPECT_FALSE (gui::colourNear (image, 243, 68, TolvaneColours::track, 8));
    EXPECT_TRUE (gui::colourNear (image, 243, 22, restingText, 2));

    // Dragged, with the pointer gone elsewhere: still active until released.
    scope.mouseDown (gui::pointerAt (scope, 300.0f, 21.0f));
    scope.mouseMove (gui::pointerAt (scope, 300.0f, 120.0f));
    image = gui::paintComponent (scope, wideW, evenH);
    EXPECT_TRUE (gui::colourNear (image, 243, 22, TolvaneColours::text, 2));
    EXPECT_TRUE (gui::colourNear (image, 243, 69, restingHot, 2));
    scope.mouseUp (gui::pointerAt (scope, 300.0f, 120.0f));
    image = gui::paintComponent (scope, wideW, evenH);
    EXPECT_TRUE (gui::colourNear (image, 243, 22, restingText, 2));
}

TEST_F (LookAndFeelTest, LevelLineCaptions)
{
    HitScope scope;
    scope.setLookAndFeel (&lookAndFeel);
    scope.pushColumn (0.0f, 0);
    // Caption boxes chosen clear of the grid rows (10, 34, 58, 82, 106, 130).
    scope.setThresholdDb (-35.0f); // y 80
    scope.setMaxLevelDb (-11.0f);  // y 32

    const auto image = gui::paintComponent (scope, wideW, evenH);
    EXPECT_TRUE (gui::showsText (image, { 46.0f, 63.0f, 150.0f, 14.0f }, "THRESHOLD -35.0 dB",
                                 lookAndFeel.getMonoFont (14.0f), TolvaneColours::hot.withAlpha (0.8f),
                                 juce::Justification::centredLeft, TolvaneColours::track));
    EXPECT_TRUE (gui::showsText (image, { 46.0f, 15.0f, 150.0f, 14.0f }, "MAX LEVEL -11.0 dB",
                                 lookAndFeel.getMonoFont (14.0f), TolvaneColours::text.withAlpha (0.8f),
                                 juce::Justification::centredLeft, TolvaneColours::track));
}

TEST_F (LookAndFeelTest, EmptyHintOnlyWithNothingElseToShow)
{
    // 280 px high: the plot's middle (y 140) lies 12 px from the nearest grid
    // row, so the hint's line has nothing under it.
    struct Case
    {
        bool column, calibrating, listening, hint;
    };
    const Case cases[] = {
        { false, false, false, true },
        { true, false, false, false },
        { false, true, false, false },
        { false, false, true, false },
    };

    for (const auto& c : cases)
    {
        HitScope scope;
        scope.setLookAndFeel (&lookAndFeel);
        scope.setThresholdDb (-50.0f); // both lines away from the middle of the plot
        scope.setMaxLevelDb (-3.0f);
        if (c.column)
            scope.pushColumn (0.0f, 0);
        scope.setCalibrationProgress (c.calibrating ? 0.3f : -1.0f);
        scope.setListening (c.listening);

        const auto image = gui::paintComponent (scope, wideW, 280);
        const juce::Rectangle<float> plot (40, 10, 800, 260);
        const auto hint = gui::showsText (image, plot.withSizeKeepingCentre (800.0f, 20.0f),
                                          "TOCA LA BATERIA: ACA SE VE EL NIVEL Y CADA GOLPE DETECTADO",
                                          lookAndFeel.getMonoFont (18.0f), TolvaneColours::textDim,
                                          juce::Justification::centred, TolvaneColours::track);
        const auto middle = gui::brightestIn (image, { 300, 132, 280, 16 });
        if (c.hint)
        {
            EXPECT_TRUE (hint);
            EXPECT_GT (gui::brightness (middle), gui::brightness (TolvaneColours::track) + 60);
        }
        else
        {
            EXPECT_EQ (middle, TolvaneColours::track) << c.column << c.calibrating << c.listening;
        }
    }
}

namespace
{
// A scope that listens to the detection, with both level lines below the
// boxes at the top of the plot.
void listenBehindTheBoxes (HitScope& scope, juce::LookAndFeel& lookAndFeel)
{
    scope.setLookAndFeel (&lookAndFeel);
    scope.setThresholdDb (-62.0f);
    scope.setMaxLevelDb (-60.0f);
    scope.pushColumn (0.0f, 0);
    scope.setListening (true);
}
} // namespace

TEST_F (LookAndFeelTest, AutoSetupListeningShowsItsProgressInTheCalibrationsBox)
{
    const juce::Rectangle<float> title { 170.0f, 21.0f, 540.0f, 26.0f };
    const auto behind = gui::over (TolvaneColours::track, TolvaneColours::bg.withAlpha (0.88f));
    const juce::Colour accent (0xffff9a7a);

    HitScope scope;
    listenBehindTheBoxes (scope, lookAndFeel);

    // Progress bar (172, 54, 536, 6), 40 % filled: up to x 386.
    scope.setAutoSetupProgress (0.4f);
    auto image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::showsText (image, title, "AUTO - ESCUCHANDO LA PISTA DEL TAMBOR", lookAndFeel.getMonoFont (17.0f),
                                 accent, juce::Justification::centred, behind));
    EXPECT_TRUE (gui::colourNear (image, 384, 57, accent, 0));
    EXPECT_TRUE (gui::colourNear (image, 390, 57, TolvaneColours::track, 0));
    EXPECT_EQ (gui::countNear (image, { 160, 18, 560, 26 }, TolvaneColours::hot, 12), 0);

    // Should a calibration show at the same time, its box is the one drawn.
    scope.setCalibrationProgress (0.1f);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::showsText (image, title, "CALIBRANDO - TOCA GOLPES DE SUAVE A FUERTE",
                                 lookAndFeel.getMonoFont (17.0f), accent, juce::Justification::centred, behind));
    EXPECT_TRUE (gui::colourNear (image, 300, 57, TolvaneColours::track, 0));

    scope.setCalibrationProgress (-1.0f);
    scope.setAutoSetupProgress (-1.0f);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_GT (gui::countNear (image, { 160, 18, 560, 26 }, TolvaneColours::hot, 12), 100);
}

TEST_F (LookAndFeelTest, CalibrationOverlayHidesTheListenOverlay)
{
    // The boxes are 560 px wide, centred on the plot: x 160..720, from y 18.
    const juce::Rectangle<int> listenBox (160, 18, 560, 26);

    HitScope scope;
    listenBehindTheBoxes (scope, lookAndFeel);
    auto image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_GT (gui::countNear (image, listenBox, TolvaneColours::hot, 12), 100);
    EXPECT_TRUE (gui::showsText (image, listenBox.toFloat().reduced (8.0f, 3.0f),
                                 "ESCUCHANDO LA DETECCION (mono, con Low / High Cut)", lookAndFeel.getMonoFont (17.0f),
                                 TolvaneColours::hot, juce::Justification::centred,
                                 gui::over (TolvaneColours::track, TolvaneColours::bg.withAlpha (0.88f))));

    scope.setCalibrationProgress (0.4f);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_EQ (gui::countNear (image, listenBox, TolvaneColours::hot, 12), 0);
    // Progress bar (172, 54, 536, 6), 40 % filled: up to x 386.
    EXPECT_TRUE (gui::colourNear (image, 300, 57, juce::Colour (0xffff9a7a), 0));
    EXPECT_TRUE (gui::colourNear (image, 384, 57, juce::Colour (0xffff9a7a), 0));
    EXPECT_TRUE (gui::colourNear (image, 390, 57, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::colourNear (image, 700, 57, TolvaneColours::track, 0));
    EXPECT_TRUE (gui::showsText (image, { 170.0f, 21.0f, 540.0f, 26.0f }, "CALIBRANDO - TOCA GOLPES DE SUAVE A FUERTE",
                                 lookAndFeel.getMonoFont (17.0f), juce::Colour (0xffff9a7a),
                                 juce::Justification::centred,
                                 gui::over (TolvaneColours::track, TolvaneColours::bg.withAlpha (0.88f))));

    // Progress beyond the ends is drawn as an empty or a full bar.
    scope.setCalibrationProgress (3.0f);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::colourNear (image, 700, 57, juce::Colour (0xffff9a7a), 0));
    scope.setCalibrationProgress (0.0f);
    image = gui::paintComponent (scope, wideW, wideH);
    EXPECT_TRUE (gui::colourNear (image, 180, 57, TolvaneColours::track, 0));
}

TEST_F (LookAndFeelTest, FilterCurvePassesMinusThreeDecibelsAtEachCut)
{
    // At 850 x 184 the box is (280, 44, 320, 124); its graph (290, 66, 300, 78):
    // x(f) = 290 + 100 log10(f / 20), y(dB) = 144 - 78 (dB + 48) / 54.
    const auto xOf = [] (float f) { return 290.0f + 100.0f * std::log10 (f / 20.0f); };
    const auto minus3Row = 144.0f - 78.0f * 45.0f / 54.0f;
    const auto curve = juce::Colour (0xffff9a7a);

    struct Case
    {
        float low, high;
    };
    for (const auto& c : { Case { 200.0f, 2000.0f }, Case { 60.0f, 14000.0f }, Case { 95.0f, 5200.0f } })
    {
        HitScope scope;
        scope.setLookAndFeel (&lookAndFeel);
        scope.setThresholdDb (-62.0f); // lines below the box
        scope.setMaxLevelDb (-64.0f);
        scope.pushColumn (0.0f, 0);
        scope.setFilterDisplay (c.low, c.high, true);
        const auto image = gui::paintComponent (scope, wideW, wideH);

        for (const auto cut : { c.low, c.high })
        {
            const auto marker = (int) std::floor (xOf (cut));
            EXPECT_TRUE (gui::colourNear (image, marker, 110, gui::over (gui::over (TolvaneColours::track, TolvaneColours::bg.withAlpha (0.9f)),
                                                                         TolvaneColours::hot.withAlpha (0.85f)),
                                          40))
                << cut;
            // The curve on either side of the marker's line, averaged: the
            // row it crosses at the cut.
            const auto left = gui::rowOfColour (image, marker - 1, 66, 144, curve, 24);
            const auto right = gui::rowOfColour (image, marker + 1, 66, 144, curve, 24);
            ASSERT_GT (left, 0.0f) << cut;
            ASSERT_GT (right, 0.0f) << cut;
            EXPECT_NEAR ((left + right) * 0.5f, minus3Row, 1.0f) << cut;
        }

        // 24 dB/oct: an octave beyond a cut the curve is 10 log10 (1 + 2^8) dB
        // down (the curve falls more than a pixel per pixel there).
        const auto octaveRow = 144.0f - 78.0f * (48.0f - 24.1f) / 54.0f;
        for (const auto f : { c.low * 0.5f, c.high * 2.0f })
            if (f >= 20.0f && f <= 20000.0f)
            {
                EXPECT_NEAR (gui::rowOfColour (image, (int) xOf (f), 66, 144, curve, 24), octaveRow, 2.0f) << f;
            }

        // In the pass band the curve sits on the 0 dB line.
        const auto passRow = gui::rowOfColour (image, (int) xOf (std::sqrt (c.low * c.high)), 66, 144, curve, 24);
        EXPECT_NEAR (passRow, 144.0f - 78.0f * 48.0f / 54.0f, 1.0f) << c.low;
    }

    // Not shown: no curve.
    HitScope hidden;
    hidden.setLookAndFeel (&lookAndFeel);
    hidden.pushColumn (0.0f, 0);
    hidden.setFilterDisplay (200.0f, 2000.0f, false);
    const auto image = gui::paintComponent (hidden, wideW, wideH);
    EXPECT_EQ (gui::countNear (image, { 280, 44, 320, 124 }, curve, 24), 0);
}

TEST_F (LookAndFeelTest, CutLabelsKeepApart)
{
    // Graph (290, 66, 300, 78) at 850 x 184; labels in the row 66..78.
    const auto xOf = [] (float f) { return 290.0f + 100.0f * std::log10 (f / 20.0f); };
    const auto labelPixels = [] (const juce::Image& image, int from, int to)
    { return gui::countNear (image, { from, 66, to - from, 12 }, TolvaneColours::hot, 70); };

    HitScope scope;
    scope.setLookAndFeel (&lookAndFeel);
    scope.setThresholdDb (-62.0f);
    scope.setMaxLevelDb (-64.0f);
    scope.pushColumn (0.0f, 0);

    // Apart: each label centred on its marker.
    scope.setFilterDisplay (200.0f, 2000.0f, true);
    auto image = gui::paintComponent (scope, wideW, wideH);
    for (const auto f : { 200.0f, 2000.0f })
    {
        const auto x = (int) xOf (f);
        EXPECT_GT (labelPixels (image, x - 12, x), 0) << f;
        EXPECT_GT (labelPixels (image, x + 1, x + 13), 0) << f;
    }

    // Low Cut 2.5 kHz above High Cut, shown at 1.3 x 2.5 kHz: markers 12 px
    // apart, nothing written between them, the labels outside.
    scope.setFilterDisplay (2500.0f, 1.3f * 2500.0f, true);
    image = gui::paintComponent (scope, wideW, wideH);
    const auto low = (int) xOf (2500.0f), high = (int) xOf (3250.0f);
    ASSERT_EQ (high - low, 12);
    EXPECT_EQ (labelPixels (image, low + 1, high), 0);
    EXPECT_GT (labelPixels (image, low - 40, low), 0);
    EXPECT_GT (labelPixels (image, high + 1, high + 40), 0);
}

TEST_F (LookAndFeelTest, TinyScopesDrawOnlyWhatFits)
{
    // The calibration box, the listen box and the filter box take their width
    // from the plot less a margin; on a scope too small for that they draw
    // nothing at all, so the picture is the same as without them.
    auto paintTiny = [this] (bool overlays, int w, int h)
    {
        HitScope scope;
        scope.setLookAndFeel (&lookAndFeel);
        scope.setThresholdDb (-62.0f);
        scope.setMaxLevelDb (-64.0f);
        fillHistory (scope, 0.5f);
        scope.pushColumn (0.2f, 127);
        scope.pushColumn (0.2f, -90);
        if (overlays)
        {
            scope.setCalibrationProgress (0.5f);
            scope.setListening (true);
            scope.setFilterDisplay (60.0f, 14000.0f, true);
        }
        return gui::paintComponent (scope, w, h);
    };

    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 45, 15 }, { 60, 30 } })
    {
        SCOPED_TRACE (std::to_string (w) + " x " + std::to_string (h));
        const auto with = paintTiny (true, w, h), without = paintTiny (false, w, h);
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                ASSERT_EQ (with.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;
    }

    // 120 x 40: a plot of 70 x 20 at (40, 10). The -6 dB trace fills it from
    // y 11.8 down; at x 45 it lies left of the filter box (x 50..100) and the
    // calibration box (x 60..90), and rows 12 and 27 are clear of the grid
    // and the lines.
    const auto image = paintTiny (true, 120, 40);
    for (const int y : { 12, 27 })
        EXPECT_TRUE (gui::colourNear (image, 45, y, traceColour, 2)) << y;
}

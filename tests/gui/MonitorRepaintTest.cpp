// The editor feeds these widgets 30 times a second; each one asks to be
// repainted only when something it shows has changed.

#include "MonitorTestSupport.h"

#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/HitScope.h"

#include <functional>

// Counts the repaint requests that the hit monitor's widgets make when fed, with a RepaintCounter
// installed as the widget's cached image and set back to zero before the action under test.
// HitScope and HitReadout must stay quiet for unchanged or barely changed values and ask once for
// a real change, while FingerprintView asks at every feed, even with the same data. The first test
// checks the counter on a bare component, because the later counts rest on it. The scope's steps
// run in order on one widget, whereas the readout goes back to a base state before each case.
TEST (MonitorRepaints, CounterSeesRepaintRequests)
{
    juce::Component c;
    c.setSize (10, 10);
    auto& counter = gui::RepaintCounter::attachTo (c);
    counter.reset();
    c.repaint();
    // The rectangle form reaches the counter through invalidate, the plain form through
    // invalidateAll, so the two calls cover both overrides. The area has to lie inside the 10 x 10
    // bounds, as JUCE drops a request that is clipped to nothing.
    c.repaint (1, 1, 2, 2);
    EXPECT_EQ (counter.count, 2);
}

TEST (MonitorRepaints, ScopeRepaintsOnlyOnChange)
{
    HitScope scope;
    scope.setSize (582, 152); // y = 10 - 2 dB
    // The scope owns the counter, so this reference is good only while the scope lives.
    auto& counter = gui::RepaintCounter::attachTo (scope);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int repaints;
    };
    // Order matters: a step starts from what the earlier ones left. The first "same" and
    // "unchanged" steps also pin the scope's initial values, such as -30 dB and a progress of -1
    // for off. Progress 0.005 repaints because it is measured from the 0.0 still held, not from
    // the refused 0.003. The threshold of -29.9 dB lies at y = 10 + 59.8 = 69.8, so the pointer at
    // y = 72 is 2.2 px away and still counts as on the line.
    const Step steps[] = {
        { "a column", [&] { scope.pushColumn (0.5f, 100); }, 0 },
        { "800 more columns", [&] { for (int i = 0; i < 800; ++i) scope.pushColumn (0.1f, 0); }, 0 },
        { "same threshold", [&] { scope.setThresholdDb (-30.0f); }, 0 },
        { "new threshold", [&] { scope.setThresholdDb (-29.9f); }, 1 },
        { "same max level", [&] { scope.setMaxLevelDb (-6.0f); }, 0 },
        { "new max level", [&] { scope.setMaxLevelDb (-6.1f); }, 1 },
        { "calibration still off", [&] { scope.setCalibrationProgress (-1.0f); }, 0 },
        { "calibration requested", [&] { scope.setCalibrationProgress (0.0f); }, 1 },
        { "progress by 0.003", [&] { scope.setCalibrationProgress (0.003f); }, 0 },
        { "progress by 0.005", [&] { scope.setCalibrationProgress (0.005f); }, 1 },
        { "calibration over", [&] { scope.setCalibrationProgress (-1.0f); }, 1 },
        { "same filter", [&] { scope.setFilterDisplay (60.0f, 14000.0f, false); }, 0 },
        { "filter shown", [&] { scope.setFilterDisplay (60.0f, 14000.0f, true); }, 1 },
        { "low cut", [&] { scope.setFilterDisplay (61.0f, 14000.0f, true); }, 1 },
        { "high cut", [&] { scope.setFilterDisplay (61.0f, 13000.0f, true); }, 1 },
        { "same filter again", [&] { scope.setFilterDisplay (61.0f, 13000.0f, true); }, 0 },
        { "listening unchanged", [&] { scope.setListening (false); }, 0 },
        { "listening on", [&] { scope.setListening (true); }, 1 },
        { "pointer off the lines", [&] { scope.mouseMove (gui::pointerAt (scope, 100, 120)); }, 0 },
        { "pointer onto the threshold", [&] { scope.mouseMove (gui::pointerAt (scope, 100, 69.8f)); }, 1 },
        { "pointer along the threshold", [&] { scope.mouseMove (gui::pointerAt (scope, 300, 72)); }, 0 },
        { "press", [&] { scope.mouseDown (gui::pointerAt (scope, 300, 72)); }, 0 },
        { "release", [&] { scope.mouseUp (gui::pointerAt (scope, 300, 72)); }, 1 },
    };

    for (const auto& s : steps)
    {
        // Clears the count but not the scope, so the number checked belongs to this step alone.
        counter.reset();
        s.act();
        EXPECT_EQ (counter.count, s.repaints) << s.what;
    }
}

TEST (MonitorRepaints, ScopeKeepsCalibrationProgressThatMovedTooLittle)
{
    HitScope scope;
    scope.setCalibrationProgress (0.5f);
    scope.setCalibrationProgress (0.503f);
    EXPECT_EQ (scope.getCalibrationProgress(), 0.5f);
    // 0.506 is 0.006 away from the held 0.5 but only 0.003 from 0.503, so it would be refused if
    // the step before had been stored.
    scope.setCalibrationProgress (0.506f);
    EXPECT_EQ (scope.getCalibrationProgress(), 0.506f);
}

TEST (MonitorRepaints, ReadoutRepaintsOnlyBeyondItsThresholds)
{
    HitReadout readout;
    readout.setSize (200, 176);
    auto& counter = gui::RepaintCounter::attachTo (readout);

    ReadoutState base;
    base.lastVelocity = 90;
    base.noteName = "D2";
    base.hitCount = 7;
    base.rejectedCount = 2;
    base.lastSimilarity = 0.8f;
    base.rejectBleed = true;
    base.flash = 0.5f;
    readout.update (base);

    struct Case
    {
        const char* what;
        std::function<void (ReadoutState&)> change;
        int repaints;
    };
    // Each change touches at most one field, so a wrong count points at that field. The similarity
    // pair brackets its limit between 0.003 and 0.005, the flash pair between 0.015 and 0.03.
    const Case cases[] = {
        { "nothing", [] (ReadoutState&) {}, 0 },
        { "similarity by 0.003", [] (ReadoutState& s) { s.lastSimilarity += 0.003f; }, 0 },
        { "similarity by 0.005", [] (ReadoutState& s) { s.lastSimilarity += 0.005f; }, 1 },
        { "flash by 0.015", [] (ReadoutState& s) { s.flash -= 0.015f; }, 0 },
        { "flash by 0.03", [] (ReadoutState& s) { s.flash -= 0.03f; }, 1 },
        { "velocity", [] (ReadoutState& s) { s.lastVelocity = 91; }, 1 },
        { "note name", [] (ReadoutState& s) { s.noteName = "C#2"; }, 1 },
        { "hit count", [] (ReadoutState& s) { s.hitCount = 8; }, 1 },
        { "rejected count", [] (ReadoutState& s) { s.rejectedCount = 3; }, 1 },
        { "reject bleed", [] (ReadoutState& s) { s.rejectBleed = false; }, 1 },
    };

    for (const auto& c : cases)
    {
        auto next = base;
        c.change (next);
        // Undoes what the previous case left behind. This may itself repaint, so the counter is
        // reset only afterwards.
        readout.update (base);
        counter.reset();
        readout.update (next);
        EXPECT_EQ (counter.count, c.repaints) << c.what;

        // What moved too little is not copied either, so a slow drift still
        // repaints once it adds up.
        const auto& held = readout.getState();
        if (c.repaints == 0)
        {
            EXPECT_EQ (held.lastSimilarity, base.lastSimilarity) << c.what;
            EXPECT_EQ (held.flash, base.flash) << c.what;
        }
        else
        {
            EXPECT_EQ (held.lastSimilarity, next.lastSimilarity) << c.what;
            EXPECT_EQ (held.flash, next.flash) << c.what;
            EXPECT_EQ (held.noteName, next.noteName) << c.what;
        }
    }
}

TEST (MonitorRepaints, FingerprintViewRepaintsOnEveryFeed)
{
    FingerprintView view;
    view.setSize (256, 120);
    auto& counter = gui::RepaintCounter::attachTo (view);
    counter.reset();

    FingerprintView::Profile stored {}, last {};
    // Different bins and values keep the two profiles distinct, so the getters below would show
    // them swapped.
    stored[2] = 0.7f;
    last[4] = 0.3f;
    view.setData (stored, true, last, true, false);
    // Repeats the same feed on purpose: a view that skipped unchanged data would stop at a count
    // of 1.
    view.setData (stored, true, last, true, false);
    EXPECT_EQ (counter.count, 2);
    EXPECT_EQ (view.getStoredFingerprint(), stored);
    EXPECT_EQ (view.getLastProfile(), last);
    EXPECT_TRUE (view.getHasFingerprint());
    EXPECT_TRUE (view.isLastProfileValid());
    EXPECT_FALSE (view.isLearning());
}

/*
 * Draws the hit monitor's page of the lookbook: real scope, readout and fingerprint widgets, each
 * put into a chosen state and captioned. paintHitMonitor runs the monitor scenes once, then lays
 * out two columns from tables of rows that point into that result. For each row it builds new
 * widgets, passes them the scene's data through the feed overloads or update, and hands them to
 * the lookbook tools to be placed.
 */
#include "lookbook/MonitorLookbook.h"

#include "lookbook/MonitorScenes.h"
#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/HitScope.h"

namespace
{
// The sizes the editor gives them: the scope and the readout in common mode,
// the fingerprint view in advanced mode.
constexpr int scopeW = 582, scopeH = 184, readoutW = 210, fingerprintW = 220, fingerprintH = 52;

// Columns go in one by one in scene order, while the other values are single settings. The high
// cut passed on is the scene's shown value, which can differ from the one set when the cuts cross.
void feed (HitScope& scope, const MonitorScene& scene, bool filterShown)
{
    for (const auto& c : scene.columns)
        scope.pushColumn (c.peak, c.mark);
    scope.setThresholdDb (scene.thresholdDb);
    scope.setMaxLevelDb (scene.maxLevelDb);
    scope.setListening (scene.listening);
    scope.setFilterDisplay (scene.lowCutHz, scene.shownHighCutHz, filterShown);
    scope.setCalibrationProgress (scene.calibrationProgress);
}

void feed (FingerprintView& view, const MonitorScene& scene)
{
    view.setData (scene.storedFingerprint, scene.hasFingerprint, scene.lastProfile, scene.lastProfileValid,
                  scene.learning);
}

// Builds a pointer event with no buttons or modifiers held, one click and no drag, so a hover can
// be shown without a real mouse. The position is in the component's own coordinates.
juce::MouseEvent pointerAt (juce::Component& c, float x, float y)
{
    const juce::Point<float> at (x, y);
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, at, now, 1, false };
}

// The sign of a mark decides the count and zero counts as neither: marks 1, 0, -1, 1 give "2
// passed, 1 rejected".
juce::String hitsOf (const MonitorScene& s)
{
    int accepted = 0, rejected = 0;
    for (const auto& c : s.columns)
    {
        if (c.mark > 0)
            ++accepted;
        else if (c.mark < 0)
            ++rejected;
    }
    return juce::String (accepted) + " passed, " + juce::String (rejected) + " rejected";
}
} // namespace

void paintHitMonitor (juce::Graphics& g, juce::Rectangle<int> area, const LookbookTools& tools)
{
    // The row tables below keep pointers into this object, so it must outlive both loops.
    const auto scenes = runMonitorScenes();

    tools.section (g, area, "hit monitor - fed by the engine running the demo drums", true);
    const auto x0 = area.getX() + 14;
    const auto y0 = area.getY() + 34;
    // A row uses 184 px of scope, a 2 px gap and an 18 px caption, 204 in all, which leaves 10 px
    // before the next.
    constexpr int rowStep = 214;

    // Left: the scope, and the readout beside it as in the editor.
    struct ScopeRow
    {
        const MonitorScene* scene;
        bool filterShown, hoverThreshold;
        juce::String caption;
        // Separate from the scope's scene, so a row can pair two states, as the calibrating row
        // does with the loudest hit.
        const MonitorScene* readout;
        int readoutHeight;
        juce::String readoutCaption;
    };
    const ScopeRow rows[] = {
        { &scenes.bleedRejected, false, false,
          "4 s of snare with loud bleed, snare fingerprint, Reject Bleed on: " + hitsOf (scenes.bleedRejected),
          &scenes.bleedRejected, scopeH, "Reject Bleed on, with similarity" },
        { &scenes.fresh, false, false, "empty: no column yet", &scenes.fresh, scopeH, "before the first hit" },
        { &scenes.calibrating, false, false, "calibrating, 40 % listened", &scenes.loudestHit, scopeH,
          "velocity 127, flashing" },
        { &scenes.listening, true, false, "listening, Low Cut 120 Hz, High Cut 6 kHz", &scenes.listening, scopeH,
          "Reject Bleed on, no fingerprint" },
        { &scenes.crossedCuts, true, true,
          "Low Cut 2.5 kHz above High Cut 1.5 kHz (shown as 1.3 x Low Cut); pointer on THRESHOLD",
          &scenes.acceptedHit, 120, "a panel 120 px high" },
    };

    auto y = y0;
    for (const auto& row : rows)
    {
        HitScope scope;
        // Sized here, ahead of placing, because the hover below needs a pixel position from dbToY.
        scope.setSize (scopeW, scopeH);
        feed (scope, *row.scene, row.filterShown);
        // Must follow feed: the pointer's height comes from the threshold the scope has just been
        // given.
        if (row.hoverThreshold)
            scope.mouseMove (pointerAt (scope, 300.0f, scope.dbToY (scope.getThresholdDb())));
        tools.place (g, scope, { x0, y, scopeW, scopeH });
        tools.caption (g, row.caption, { x0, y + scopeH + 2, scopeW, 18 });

        HitReadout readout;
        readout.update (row.readout->readout);
        tools.place (g, readout, { x0 + scopeW + 8, y, readoutW, row.readoutHeight });
        // Placed by the scope's height, not the readout's, so both captions line up even beside
        // the 120 px panel.
        tools.caption (g, row.readoutCaption, { x0 + scopeW + 8, y + scopeH + 2, readoutW, 18 });
        y += rowStep;
    }

    // Right: the fingerprint view at the editor's size and larger.
    struct FingerprintRow
    {
        const MonitorScene* scene;
        juce::String caption;
    };
    const FingerprintRow fingerprints[] = {
        { &scenes.fresh, "no fingerprint" },
        { &scenes.learning, "learning the snare, 5 hits in" },
        { &scenes.acceptedHit, "snare fingerprint; ticks: a snare that passed" },
        { &scenes.rejectedHit, "snare fingerprint; ticks: bleed that was rejected" },
    };

    const auto x1 = x0 + scopeW + 8 + readoutW + 24;
    y = y0;
    for (const auto& row : fingerprints)
    {
        FingerprintView small, large;
        feed (small, *row.scene);
        feed (large, *row.scene);
        // The 29 px offset centres the 52 px view against the 110 px one: (110 - 52) / 2.
        tools.place (g, small, { x1, y + 29, fingerprintW, fingerprintH });
        tools.place (g, large, { x1 + fingerprintW + 12, y, 230, 110 });
        tools.caption (g, row.caption, { x1, y + 112, fingerprintW + 12 + 230, 18 });
        y += 140;
    }
}

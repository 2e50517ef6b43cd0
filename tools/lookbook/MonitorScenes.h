#pragma once

#include "dsp/ScopeColumn.h"
#include "widgets/FingerprintView.h"
#include "widgets/ReadoutState.h"

#include <vector>

// What the editor's timer would have handed the hit monitor's widgets at one
// moment of a run of the engine.
struct MonitorScene
{
    std::vector<ScopeColumn> columns; // at most 800, oldest first
    float thresholdDb = -30.0f, maxLevelDb = -6.0f;
    float lowCutHz = 60.0f, shownHighCutHz = 14000.0f;
    bool listening = false;
    float calibrationProgress = -1.0f;

    ReadoutState readout;

    FingerprintView::Profile storedFingerprint {}, lastProfile {};
    bool hasFingerprint = false, lastProfileValid = false, learning = false;
};

// The moments the look book shows, all taken from the processor running the
// demo drums at 48 kHz in blocks of 512.
struct MonitorScenes
{
    MonitorScene fresh;              // a processor that has heard nothing
    MonitorScene learning;           // learning the snare, five hits in
    MonitorScene bleedRejected;      // snare fingerprint, Reject Bleed on, over loud bleed
    MonitorScene acceptedHit;        // right after a snare passed the fingerprint
    MonitorScene rejectedHit;        // right after a bleed hit was rejected
    MonitorScene loudestHit;         // right after a hit of velocity 127
    MonitorScene calibrating;        // calibration listening, 40 % done
    MonitorScene listening;          // Listen Detection on, cuts 120 Hz and 6 kHz
    MonitorScene crossedCuts;        // Low Cut 2.5 kHz above High Cut 1.5 kHz
};

MonitorScenes runMonitorScenes();

#pragma once

#include "dsp/BandAnalyser.h"

#include <array>
#include <cstddef>
#include <vector>

// AUTO: listens to a stretch of the track and sets the detection from it,
// the levels, the retrigger, the drum's own fingerprint and whether it
// rejects bleed. Plain code, free of the plug-in shell: the processor
// records what it hears and hands it here on the message thread.
namespace autosetup
{
inline constexpr int numBands = BandAnalyser::numBands;
using Profile = std::array<float, (std::size_t) numBands>;

// Ten seconds of playback, counted in the 5 ms monitor columns like the
// calibration's six.
inline constexpr int listenSeconds = 10;
inline constexpr int columnsPerSecond = 200;
inline constexpr int listenColumns = listenSeconds * columnsPerSecond;

// The renderer may listen for longer or shorter stretches than the window.
inline constexpr double shortestListenSeconds = 0.5, longestListenSeconds = 120.0;

// Hits quieter than this are not heard (the calibration's second detector).
inline constexpr float detectorThresholdGain = 0.001f;

// The fingerprint windows tried, shortest first (ms, inside the parameter's
// 4 … 30 ms and on its 0.5 ms grid).
inline constexpr int numWindows = 8;
inline constexpr std::array<float, (std::size_t) numWindows> windowsMs { 4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 12.0f, 16.0f, 20.0f };
} // namespace autosetup

// Why AUTO set nothing.
enum class AutoSetupFailure
{
    none = 0,
    silence,        // nothing above the quietest level the listener hears
    tooFewHits,     // fewer strokes of the drum than a setting can rest on
    floorTooHot,    // the loudest hit stands too little above the noise floor
    noDominantDrum, // no drum stands out from the rest (an overhead, a room mic)
    interrupted     // the listening was cut short (new rate, state restored)
};

// What AUTO found and set. The settings hold what the parameters are set to
// when `succeeded`; otherwise nothing was changed.
struct AutoSetupResult
{
    bool valid = false; // false until a first AUTO has ended
    bool succeeded = false;
    AutoSetupFailure failure = AutoSetupFailure::none;

    float thresholdDb = -30.0f;
    float maxLevelDb = -6.0f;
    float retriggerMs = 35.0f;
    float fingerprintWindowMs = 12.0f;
    bool rejectBleed = false;
    float matchMin = 0.8f;
    float lowCutHz = 60.0f;
    float highCutHz = 14000.0f;
    bool filtersChanged = false;
    // Succeeded, but none of the settings it tried on what it heard did
    // better than the settings as they were: those stay, nothing changed.
    bool keptCurrent = false;
    // How well the detection agreed with the drum's strokes it heard, with
    // the settings as they were and as AUTO left them (0 … 1, -1 untried).
    float agreementBefore = -1.0f, agreementAfter = -1.0f;
    // It changed the settings, and those as they were sent no note on any
    // stroke it heard: the drum may not have played while it listened, and
    // what it took for the drum is then another's bleed.
    bool nothingFoundBefore = false;

    // The similarity figures: the least alike of the drum's own hits and the
    // most alike of the others, to the fingerprint (-1 when there were none).
    float leastOwnSimilarity = -1.0f;
    float mostOtherSimilarity = -1.0f;

    // The drum's own fingerprint, learned from its own hits; put in force
    // only when rejectBleed is set.
    std::array<float, (std::size_t) autosetup::numBands> fingerprint {};
    int fingerprintHits = 0;

    int hitsHeard = 0; // everything the listener reported above the floor
    int ownHits = 0;
    int otherHits = 0;
    float floorDb = -100.0f;
    float loudestDb = -100.0f;
    float softestOwnDb = -100.0f;
    float loudestOtherDb = -100.0f;
    double secondsHeard = 0.0;
};

// One hit the listener reported.
struct AutoHit
{
    double timeSeconds = 0.0; // onset, from the start of the listening
    float peak = 0.0f;        // linear, as the detector reports it
    // From the onset to the largest magnitude of the stroke's first 30 ms:
    // how long its attack goes on rising.
    double riseSeconds = 0.0;
    // How far the peak rises over the loudest of the 2 ms before the onset.
    float jumpDb = 100.0f;
    // The band profile over each of the windows tried (unit length), and
    // whether that window held anything to measure.
    std::array<std::array<float, (std::size_t) autosetup::numBands>, (std::size_t) autosetup::numWindows> profiles {};
    std::array<bool, (std::size_t) autosetup::numWindows> measured {};
};

// Everything heard through one setting of the detection filter.
struct AutoHeard
{
    float lowCutHz = 60.0f, highCutHz = 14000.0f;
    std::vector<AutoHit> hits; // in time order
    float floorDb = -100.0f;   // the tenth percentile of the 5 ms column peaks
    double seconds = 0.0;
    double sampleRate = 48000.0; // what the windows are counted in
};

// The settings AUTO starts from (the user's or a preset's).
struct AutoSetupSettings
{
    float thresholdDb = -30.0f, maxLevelDb = -6.0f, scanMs = 2.0f, retriggerMs = 35.0f;
    float lowCutHz = 60.0f, highCutHz = 14000.0f, attackRiseDb = 5.1f;
    bool rejectBleed = false;
    float matchMin = 0.8f, fingerprintWindowMs = 12.0f;
    // The fingerprint in force, which the settings as they are match against.
    autosetup::Profile fingerprint {};
    bool hasFingerprint = false;
};

// The decision, on what was heard: `heard` holds one entry per filter
// setting tried, the first through the filters as they are set. Pure: the
// same input gives the same result.
// `yardstick`, when given, receives the hits of the setting decided on with
// what the decision took each of them for.
namespace autosetup
{
struct Yardstick;
}
// `favoured`, when not 0, names an entry that is taken wherever it separates
// the drum from the rest, unless another separates clearly better.
AutoSetupResult decideAutoSetup (const std::vector<AutoHeard>& heard, const AutoSetupSettings& current,
                                 autosetup::Yardstick* yardstick = nullptr, std::size_t favoured = 0);

// The detection run over a recording of the unfiltered detection signal
// (mono, `rate`), through the given filters, with the listener's detector:
// every hit, its peak and its profile over each window, and the floor.
AutoHeard listenOffline (const float* recording, int numSamples, double rate, const AutoSetupSettings& current,
                         float lowCutHz, float highCutHz);

// The whole of AUTO on a recording: listens through the filters as set and
// through the narrower ones worth trying, then decides.
AutoSetupResult runAutoSetup (const float* recording, int numSamples, double rate, const AutoSetupSettings& current);

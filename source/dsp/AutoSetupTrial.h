#pragma once

#include "dsp/AutoSetup.h"

#include <vector>

// AUTO tries what it would set before it sets it: the detection as the
// processor runs it (band limit, detector, fingerprint) over the recording
// it heard, once with the settings as they are and once with each
// candidate, each judged against what the listening found out about the
// drum. No ground truth enters: only the hits it heard, which of them it took
// for the drum's own and which for bleed.
namespace autosetup
{
// A note the detection would have sent: its onset (seconds from the start
// of the recording) and its peak.
struct TrialNote
{
    double onsetSeconds = 0.0;
    float peak = 0.0f;
};

// What the decision took each heard hit for.
enum class HitKind : signed char
{
    ignored = 0, // under the floor's margin, or the ring of the hit before it
    own,
    other
};

// The hits heard, in time order, with what the decision took them for.
struct Yardstick
{
    std::vector<double> onsets; // seconds
    std::vector<float> peaks;   // linear
    std::vector<HitKind> kinds;
};

// The notes the detection sends with `settings` (and their fingerprint) on
// the recording (mono, before the band limit), in time order.
std::vector<TrialNote> runTrial (const float* recording, int numSamples, double rate, const AutoSetupSettings& settings);

// How well the notes agree with the yardstick, 0 … 1 (an F-measure): each
// of the drum's strokes should give one note at its onset, and bleed, rings
// and the tail of a loud stroke none.
float judgeTrial (const std::vector<TrialNote>& notes, const Yardstick& yardstick);
} // namespace autosetup

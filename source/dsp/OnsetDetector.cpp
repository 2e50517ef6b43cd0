#include "dsp/OnsetDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
float smoothingCoefficient (float sampleRate, float seconds) noexcept
{
    return 1.0f - std::exp (-1.0f / (sampleRate * seconds));
}
} // namespace

void OnsetDetector::prepare (double sampleRate) noexcept
{
    const auto sr = static_cast<float> (sampleRate);
    fastAttack = smoothingCoefficient (sr, 0.00005f);
    fastRelease = smoothingCoefficient (sr, 0.0015f);
    slowAttack = smoothingCoefficient (sr, 0.008f);
    slowRelease = smoothingCoefficient (sr, 0.06f);
    reset();
}

void OnsetDetector::reset() noexcept
{
    onsetStarted = false;
    fastEnv = slowEnv = 0.0f;
    retriggerBar = 0.0f;
    scanPeak = heldPeak = 0.0f;
    scanning = extending = false;
    scanRemaining = extendRemaining = holdRemaining = 0;
}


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

bool OnsetDetector::report (float p, const OnsetSettings& settings, float& peak) noexcept
{
    peak = p;
    retriggerBar = p;
    holdRemaining = settings.holdSamples;
    return true;
}

bool OnsetDetector::process (float sample, const OnsetSettings& settings, float& peak) noexcept
{
    onsetStarted = false;
    const float a = std::fabs (sample);

    fastEnv += (a - fastEnv) * (a > fastEnv ? fastAttack : fastRelease);
    slowEnv += (a - slowEnv) * (a > slowEnv ? slowAttack : slowRelease);
    retriggerBar *= settings.barDecay;

    if (holdRemaining > 0)
        --holdRemaining;

    if (extending)
    {
        if (--extendRemaining > 0)
            return false;

        extending = false;
        return report (heldPeak, settings, peak);
    }

    if (scanning)
    {
        scanPeak = std::max (a, scanPeak);
        if (--scanRemaining > 0)
            return false;

        scanning = false;
        if (settings.extendSamples > 0)
        {
            extending = true;
            extendRemaining = settings.extendSamples;
            heldPeak = scanPeak;
            return false;
        }
        return report (scanPeak, settings, peak);
    }

    if (holdRemaining == 0
        && fastEnv > settings.thresholdGain
        && fastEnv > slowEnv * settings.riseRatio
        && fastEnv > retriggerBar)
    {
        scanning = true;
        scanRemaining = std::max (1, settings.scanSamples);
        scanPeak = a;
        onsetStarted = true;
    }
    return false;
}

#include "dsp/DetectionFilter.h"

int DetectionFilter::setDetectionCutoffs (float lowCut, float highCut) noexcept
{
    int redesigned = 0;

    // `!=` is true whenever either side is NaN, which is what we want here.
    if (lowCut != designedLowCut)
    {
        designBiquad (sections[0], sampleRate, lowCut, q1, BiquadType::HighPass);
        designBiquad (sections[1], sampleRate, lowCut, q2, BiquadType::HighPass);
        designedLowCut = lowCut;
        redesigned |= 1;
    }

    if (highCut != designedHighCut)
    {
        designBiquad (sections[2], sampleRate, highCut, q1, BiquadType::LowPass);
        designBiquad (sections[3], sampleRate, highCut, q2, BiquadType::LowPass);
        designedHighCut = highCut;
        redesigned |= 2;
    }

    return redesigned;
}

void DetectionFilter::reset() noexcept
{
    for (auto& s : sections)
        s.resetState();

    designedLowCut = -1.0f;
    designedHighCut = -1.0f;
}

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

void DetectionFilter::processChunk (float* io, int n) noexcept
{
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
            io[i] = process (io[i]);
        return;
    }

    Biquad s0 = sections[0], s1 = sections[1], s2 = sections[2], s3 = sections[3];
    auto step = [] (Biquad& b, float x) noexcept { return b.process (static_cast<double> (x)); };

    // Fill the stagger: after this, a = s0(io[2]), b = s1(s0(io[1])), c = s2(s1(s0(io[0]))).
    float a = step (s0, io[0]);
    float b = step (s1, a);
    a = step (s0, io[1]);
    float c = step (s2, b);
    b = step (s1, a);
    a = step (s0, io[2]);

    for (int i = 3; i < n; ++i)
    {
        const float out = step (s3, c);
        c = step (s2, b);
        b = step (s1, a);
        a = step (s0, io[i]);
        io[i - 3] = out;
    }

    // Drain the stagger.
    io[n - 3] = step (s3, c);
    c = step (s2, b);
    b = step (s1, a);
    io[n - 2] = step (s3, c);
    c = step (s2, b);
    io[n - 1] = step (s3, c);

    sections[0] = s0;
    sections[1] = s1;
    sections[2] = s2;
    sections[3] = s3;
}

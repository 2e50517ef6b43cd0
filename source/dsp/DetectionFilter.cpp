/*
 * Designs four biquad sections from two cutoffs and runs chunks through them in place. Only a
 * moved cutoff triggers a design, so after setSampleRate an unchanged cutoff keeps its old
 * coefficients until reset() is called. processChunk picks a path, and processChunkOn checks it
 * and runs it.
 */
#include "dsp/DetectionFilter.h"

#include "dsp/MachineFeatures.h"
#include "dsp/StaggeredSections.h"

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

    // No real cutoff equals -1, so the next setDetectionCutoffs finds both pairs moved and returns
    // 3.
    designedLowCut = -1.0f;
    designedHighCut = -1.0f;
}

namespace
{
struct NoSink
{
    __attribute__ ((always_inline)) inline void operator() (int, float) const noexcept {}
};

#if defined(__SSE2__)
// Built for AVX2 whatever the build's flags, so it may run only after machineSupports has agreed;
// elsewhere its instructions would fault.
__attribute__ ((target ("avx2"))) void staggeredAvx2 (Biquad* s, float* io, int n) noexcept
{
    NoSink sink;
    staggered::runAvx2 (s, io, n, sink);
}
#endif
} // namespace

bool DetectionFilter::machineSupports (Path path) noexcept
{
#if defined(__SSE2__)
    return path != Path::avx2 || machine::hasAvx2;
#else
    return path == Path::plain;
#endif
}

void DetectionFilter::processChunk (float* io, int n) noexcept
{
    // In a build without SSE2 this asks for sse2, which processChunkOn turns into plain.
    processChunkOn (machine::hasAvx2 ? Path::avx2 : Path::sse2, io, n);
}

void DetectionFilter::processChunkOn (Path path, float* io, int n) noexcept
{
    if (! machineSupports (path))
        path = Path::plain;

    NoSink sink;
    switch (path)
    {
#if defined(__SSE2__)
        case Path::avx2: staggeredAvx2 (sections, io, n); break;
        case Path::sse2: staggered::runSse2 (sections, io, n, sink); break;
#else
        case Path::avx2:
        case Path::sse2:
#endif
        case Path::plain: staggered::runPlain (sections, io, n, sink); break;
    }
}

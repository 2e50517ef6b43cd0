/*
 * Turns the raw parameter floats into the units the per-sample loop works in: sample counts,
 * linear gains, enums and flags. processBlock calls makeBlockSnapshot once per block, which keeps
 * the powers and the exponential out of the loop. Order matters, as the scan length feeds the
 * analysis window, which then sets the align delay.
 */
#include "dsp/BlockSnapshot.h"

#include <algorithm>
#include <cmath>

long long nearestInteger (double v) noexcept
{
    // Parameters are sanitised before they get here; the guard keeps a stray
    // NaN or infinity from reaching llround, whose result would be undefined.
    if (! std::isfinite (v))
        return 0;
    v = std::clamp (v, -1.0e15, 1.0e15);
    return std::llround (v);
}

float decibelsToGain (float dB) noexcept
{
    // A NaN fails the comparison and so gives silence too; -6 dB gives about 0.501.
    return dB > -100.0f ? std::pow (10.0f, dB * 0.05f) : 0.0f;
}

namespace
{
bool on (float v) noexcept { return v > 0.5f; }
int rounded (float v) noexcept { return static_cast<int> (nearestInteger (v)); }

int msToSamples (float ms, double sr) noexcept
{
    return static_cast<int> (nearestInteger (static_cast<double> (ms) * 0.001 * sr));
}
} // namespace

BlockSnapshot makeBlockSnapshot (const RawParameters& p, double sr, bool learning, int takeCapacity) noexcept
{
    BlockSnapshot s;

    s.note = std::clamp (rounded (p.note), 0, 127);
    s.channel = std::clamp (rounded (p.channel), 1, 16);
    s.midiInMode = static_cast<MidiInMode> (std::clamp (rounded (p.midiIn), 0, 2));
    s.samplerMode = static_cast<SamplerMode> (std::clamp (rounded (p.sampler), 0, 2));
    s.bypassed = on (p.bypass);

    s.thresholdDb = p.threshold;
    s.maxLevelDb = p.maxLevel;
    s.curve = p.curve;
    s.velMin = rounded (p.minVel);
    s.velMax = rounded (p.maxVel);

    s.fixedVelocity = on (p.fixedVel);
    s.listen = on (p.listen);
    s.align = on (p.align);
    s.choke = on (p.choke);
    s.matchOn = on (p.fingerprint);
    s.matchMin = p.match;
    s.polaritySign = on (p.polarity) ? -1.0f : 1.0f;
    s.offsetSamples = static_cast<double> (p.sampleOffset) * 0.001 * sr;

    s.scanSamples = std::max (1, msToSamples (p.scan, sr));
    s.fpWindowSamples = msToSamples (p.fpWindow, sr);
    // Never shorter than the scan, so the extendSamples that processBlock derives by subtraction
    // cannot go negative. At 48 kHz a 2 ms scan and a 12 ms fingerprint window give 576 samples
    // while matching or learning, else 96.
    s.analysisWindow = (s.matchOn || learning) ? std::max (s.scanSamples, s.fpWindowSamples) : s.scanSamples;
    s.noteLenSamples = std::max (1, msToSamples (p.noteLen, sr));

    s.lowCut = p.lowCut;
    s.effectiveHighCut = std::max (p.highCut, p.lowCut * 1.3f);

    s.thresholdGain = decibelsToGain (s.thresholdDb);
    s.holdSamples = std::max (1, msToSamples (p.retrigger, sr));
    // Applied once per sample, this factor decays to 1/e over the retrigger time: 1680 samples for
    // 35 ms at 48 kHz.
    s.barDecay = static_cast<float> (std::exp (-1.0 / (static_cast<double> (p.retrigger) * 0.001 * sr)));
    s.riseRatio = decibelsToGain (p.onset);

    s.alignDelay = s.align ? std::min (s.analysisWindow, maxAlignDelay) : 0;
    s.trimGain = decibelsToGain (p.outputTrim);
    s.sampleGain = decibelsToGain (p.sampleLevel);

    switch (s.samplerMode)
    {
        case SamplerMode::replace:   s.originalGain = 0.0f; break;
        // Cut to true zero here, since decibelsToGain would still give 0.001 at -60 dB.
        case SamplerMode::reinforce: s.originalGain = p.origLevel <= -59.9f ? 0.0f : decibelsToGain (p.origLevel); break;
        case SamplerMode::off:       s.originalGain = 1.0f; break;
    }

    s.velSens = p.velSens * 0.01f;
    s.fadeSamples = std::max (1, static_cast<int> (sr * 0.004));
    // An unallocated capture store has capacity 0, which makes the limit 0 as well.
    s.takeLimit = std::min (msToSamples (p.capLength, sr), takeCapacity);
    s.quietLimit = std::max (1, static_cast<int> (sr * 0.04));
    s.preRoll = std::max (1, static_cast<int> (nearestInteger (sr * 0.003)));
    return s;
}

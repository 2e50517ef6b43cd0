#pragma once

// The last step of every chunk: the voices and the (delayed) original mixed
// into the output, and the level meter's peak taken in the same pass.
namespace outputmix
{
// out[i] = (voice[i] + original[i] × gain) × trim for n samples; returns the
// largest magnitude written, as peakMagnitude would find it afterwards: one
// pass instead of two. out may be original. A null voice is all +0 (the
// same bits as adding a silent voice, without reading one).
float mixWithPeak (float* out, const float* voice, const float* original, float gain, float trim, int n) noexcept;

// The largest magnitude in x, as AudioBuffer::getMagnitude finds it; a NaN is
// passed over.
float peakMagnitude (const float* x, int n) noexcept;

// The same two on the code every x86-64 runs, so tests can hold the faster
// code to it.
float mixWithPeakPortableForTesting (float* out, const float* voice, const float* original, float gain, float trim,
                                     int n) noexcept;
float peakMagnitudePortableForTesting (const float* x, int n) noexcept;
} // namespace outputmix

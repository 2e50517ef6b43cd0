/*
 * Plays hits from sample slots through a fixed pool of voices and mixes them into a stereo output.
 * A trigger picks the slot, fades the other voices when choke is on, then fills in a free voice or
 * the oldest one. Rendering advances each active voice by its rate until its sample or its fade
 * runs out, and deactivation frees it. One counter stamps both slot use and voice starts, as only
 * the order of the stamps matters. The single-sample and block renderers share the voice state and
 * have to take the same steps in the same order.
 */
#include "dsp/VoiceEngine.h"

#include "dsp/BlockSnapshot.h"
#include "dsp/MachineFeatures.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
 #define TOLVANE_X86 1
 #include <immintrin.h>
#else
 #define TOLVANE_X86 0
#endif

bool VoiceEngine::vectorCodeAllowed = true;

namespace
{
#if TOLVANE_X86
// Keeps the grouping of hermitePoints, with a as (w + v) + half * (x2 - x0). Float addition is not
// associative, so regrouping either version alone would make their bits differ.
__attribute__ ((target ("avx2"), always_inline)) inline __m128 hermitePointsX4 (__m128 xm1, __m128 x0, __m128 x1, __m128 x2,
                                                                               __m128 f) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c = _mm_mul_ps (half, _mm_sub_ps (x1, xm1));
    const __m128 v = _mm_sub_ps (x0, x1);
    const __m128 w = _mm_add_ps (c, v);
    const __m128 a = _mm_add_ps (_mm_add_ps (w, v), _mm_mul_ps (half, _mm_sub_ps (x2, x0)));
    const __m128 b = _mm_add_ps (w, a);
    __m128 r = _mm_sub_ps (_mm_mul_ps (a, f), b);
    r = _mm_add_ps (_mm_mul_ps (r, f), c);
    return _mm_add_ps (_mm_mul_ps (r, f), x0);
}

// The four points around four positions, fetched one by one by the hardware.
__attribute__ ((target ("avx2"), always_inline)) inline __m128 hermiteGathered (const float* s, __m128i i, __m128 f) noexcept
{
    // The indices count samples and the scale of 4 is the size of a float in bytes; shifting the
    // base pointer selects which of the four neighbours is fetched.
    return hermitePointsX4 (_mm_i32gather_ps (s - 1, i, 4), _mm_i32gather_ps (s, i, 4),
                            _mm_i32gather_ps (s + 1, i, 4), _mm_i32gather_ps (s + 2, i, 4), f);
}

// Lane k of the sixteen samples lo:hi, for k = rel + offset in 0 … 15.
__attribute__ ((target ("avx2"), always_inline)) inline __m128 pickLane (__m256 lo, __m256 hi, __m128i rel, int offset) noexcept
{
    // The permute looks only at the low three bits of an index, so k = 9 fetches lane 1 from both
    // halves and the comparison with 7 then picks the one from hi. The undefined upper half of k8
    // does no harm, because only the lower four results are kept.
    const __m128i k = _mm_add_epi32 (rel, _mm_set1_epi32 (offset));
    const __m256i k8 = _mm256_castsi128_si256 (k);
    const __m128 fromLo = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (lo, k8));
    const __m128 fromHi = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (hi, k8));
    return _mm_blendv_ps (fromLo, fromHi, _mm_castsi128_ps (_mm_cmpgt_epi32 (k, _mm_set1_epi32 (7))));
}

// The same when the four positions lie within seven samples of the first
// (any tuning up to an octave does): two straight loads of sixteen samples
// around them, and each point picked out of those by lane.
__attribute__ ((target ("avx2"), always_inline)) inline __m128 hermiteWindowed (const float* s, int first, __m128i rel,
                                                                                __m128 f) noexcept
{
    // Lane 0 is s[first - 1], so offsets 0 to 3 in the picks below stand for the points before,
    // at, one after and two after each position.
    const __m256 lo = _mm256_loadu_ps (s + first - 1);
    const __m256 hi = _mm256_loadu_ps (s + first + 7);
    return hermitePointsX4 (pickLane (lo, hi, rel, 0), pickLane (lo, hi, rel, 1), pickLane (lo, hi, rel, 2),
                            pickLane (lo, hi, rel, 3), f);
}

// Four samples of one voice at a time, inside the sample and with no fade:
// the positions are summed one by one as the scalar path sums them, and every
// step is the scalar path's own operation on four lanes (no fused
// multiply-adds), so the bits are the same. Returns where it stopped.
__attribute__ ((target ("avx2"))) int renderInteriorAvx2 (const float* left, const float* right, int length, bool mono,
                                                          double& position, double rate, double interiorEnd, float g,
                                                          float* outL, float* outR, int k, int n) noexcept
{
    const __m128 gain = _mm_set1_ps (g);

    for (; k + 4 <= n; k += 4)
    {
        const double p0 = position;
        const double p1 = p0 + rate;
        const double p2 = p1 + rate;
        const double p3 = p2 + rate;
        // The rate is positive, so p3 is the furthest position and one test covers the four.
        // Breaking before anything is written leaves position and k untouched for the scalar loops
        // to go on from.
        if (! (p3 < interiorEnd))
            break;

        const __m256d p = _mm256_set_pd (p3, p2, p1, p0);
        const __m128i i = _mm256_cvttpd_epi32 (p);
        const __m128 f = _mm256_cvtpd_ps (_mm256_sub_pd (p, _mm256_cvtepi32_pd (i)));

        const int first = _mm_cvtsi128_si32 (i);
        const int last = _mm_extract_epi32 (i, 3);
        __m128 l, r;
        // The two loads read up to index first + 14, hence the length test: with length 100, first
        // = 85 still fits and 86 has to gather. At rate 2 the positions 10, 12, 14 and 16 span
        // exactly 6; at rate 4 they span 12 and gather as well.
        if (last - first <= 6 && first + 15 <= length)
        {
            const __m128i rel = _mm_sub_epi32 (i, _mm_set1_epi32 (first));
            l = hermiteWindowed (left, first, rel, f);
            r = mono ? l : hermiteWindowed (right, first, rel, f);
        }
        else
        {
            l = hermiteGathered (left, i, f);
            r = mono ? l : hermiteGathered (right, i, f);
        }
        _mm_storeu_ps (outL + k, _mm_add_ps (_mm_loadu_ps (outL + k), _mm_mul_ps (gain, l)));
        _mm_storeu_ps (outR + k, _mm_add_ps (_mm_loadu_ps (outR + k), _mm_mul_ps (gain, r)));
        position = p3 + rate;
    }
    return k;
}
#endif
} // namespace

int VoiceEngine::trigger (int velocity, const std::array<SlotPlayback, numSlots>& slots,
                          const VoiceStartSettings& settings) noexcept
{
    int slot = -1;
    for (int k = 0; k < numSlots; ++k)
    {
        const auto& s = slots[(size_t) k];
        if (s.owner == nullptr || s.left == nullptr || velocity < s.velLo || velocity > s.velHi)
            continue;
        // The strict comparison leaves ties to the lower index. Stamps begin at zero, so fitting
        // slots that have not played yet come before those that have.
        if (slot < 0 || slotLastUsed[(size_t) k] < slotLastUsed[(size_t) slot])
            slot = k;
    }
    if (slot < 0)
        return -1;

    slotLastUsed[(size_t) slot] = ++slotUseCounter;

    if (settings.choke)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto& voice = voices[(size_t) v];
            // A voice already fading is passed over, so a second choking hit does not start its
            // fade again from full gain.
            if (! voice.active || voice.fadeRemaining > 0)
                continue;
            if (voice.startDelay < 1)
                voice.fadeLength = voice.fadeRemaining = std::max (1, settings.fadeSamples);
            else
                deactivate (v); // not sounding yet: nothing to fade
        }
    }

    int chosen = -1;
    for (int v = 0; v < numVoices && chosen < 0; ++v)
        if (! voices[(size_t) v].active)
            chosen = v;
    if (chosen < 0)
    {
        // With no free voice, the one with the smallest start stamp goes. Deactivating it first
        // takes it out of numActive, which is raised again below for the new hit.
        chosen = 0;
        for (int v = 1; v < numVoices; ++v)
            if (voices[(size_t) v].startOrder < voices[(size_t) chosen].startOrder)
                chosen = v;
        deactivate (chosen); // stolen without a fade
    }

    const auto& s = slots[(size_t) slot];
    auto& voice = voices[(size_t) chosen];
    voice.left = s.left;
    // A missing right channel is pointed at the left one; the renderers compare the two pointers
    // to interpolate a mono sample only once.
    voice.right = s.right != nullptr ? s.right : s.left;
    voice.length = s.length;
    voice.rate = (float) std::pow (2.0, (double) s.tuneSemitones / 12.0);
    voice.position = 0.0;
    voice.startDelay = 0;
    // A positive offset waits in output samples, while a negative one starts inside the sample,
    // scaled by the rate: -100 at 12 semitones up (rate 2) starts at position 200.
    if (settings.offsetSamples >= 0.0)
        voice.startDelay = (int) nearestInteger (settings.offsetSamples);
    else
        voice.position = -settings.offsetSamples * (double) voice.rate;

    const float slotGain = decibelsToGain (s.gainDb);
    // Velocity 127 gives a velocity factor of 1 whatever velSens is. Velocity 64 with velSens 0.6
    // gives 0.504 * 0.6 + 0.4, about 0.70.
    voice.gain = ((float) velocity / 127.0f * settings.velSens + (1.0f - settings.velSens)) * slotGain
                 * settings.sampleGain * settings.polaritySign;
    voice.fadeRemaining = 0;
    voice.fadeLength = 1;
    voice.startOrder = ++slotUseCounter;
    voice.active = true;
    ++numActive;
    playing[(size_t) chosen].store (s.owner);
    return slot;
}

// Ignoring an inactive voice keeps numActive from being lowered twice. Clearing the playing entry
// tells isPlaying that the sample is released, so callers must have done their last read by then.
void VoiceEngine::deactivate (int v) noexcept
{
    auto& voice = voices[(size_t) v];
    if (! voice.active)
        return;
    voice.active = false;
    --numActive;
    playing[(size_t) v].store (nullptr);
}

void VoiceEngine::renderVoice (int v, float& left, float& right) noexcept
{
    auto& voice = voices[(size_t) v];
    if (voice.startDelay >= 1)
    {
        --voice.startDelay;
        return;
    }
    if (voice.position >= (double) voice.length)
    {
        deactivate (v);
        return;
    }

    float g = voice.gain;
    bool lastFadeSample = false;
    if (voice.fadeRemaining >= 1)
    {
        // The gain is taken before the count drops: a fade of 4 plays at 1, 0.75, 0.5 and 0.25,
        // and the voice ends after the last of these without rendering a silent sample.
        g *= (float) voice.fadeRemaining / (float) voice.fadeLength;
        lastFadeSample = voice.fadeRemaining == 1;
        --voice.fadeRemaining;
    }

    const float l = hermite (voice.left, voice.length, voice.position);
    const float r = voice.right != voice.left ? hermite (voice.right, voice.length, voice.position) : l;
    voice.position += (double) voice.rate;
    left += g * l;
    right += g * r;

    if (lastFadeSample)
        deactivate (v);
}

void VoiceEngine::renderAdding (float* outL, float* outR, int n) noexcept
{
    if (numActive == 0 || n <= 0)
        return;
    for (int v = 0; v < numVoices; ++v)
        if (voices[(size_t) v].active)
            renderVoiceAdding (v, outL, outR, n);
}

void VoiceEngine::renderVoiceAdding (int v, float* outL, float* outR, int n) noexcept
{
    // The steps of renderVoice, sample after sample, for one voice.
    auto& voice = voices[(size_t) v];
    int k = 0;
    // A delay longer than the span uses up all n samples here; the loops below then do nothing and
    // the rest of the delay waits for the next call.
    while (k < n && voice.startDelay >= 1)
    {
        --voice.startDelay;
        ++k;
    }

    const float* const left = voice.left;
    const float* const right = voice.right;
    const int length = voice.length;
    const bool mono = right == left;
    // The position is worked on as a local copy, so each way out of this method after this point
    // has to write it back.
    double position = voice.position;
    const double rate = (double) voice.rate;

    // Inside the sample, with no fade under way, the interpolation needs no
    // clamping at the edges (it would not change a thing there): the common
    // stretch runs on that short path.
    if (voice.fadeRemaining == 0 && length >= 4)
    {
        const float g = voice.gain;
        // Below this end the index is at most length - 4 and the furthest read is length - 2; the
        // test for position >= 1 guards the read before the index.
        const double interiorEnd = (double) (length - 3);
#if TOLVANE_X86
        if (vectorCodeAllowed && machine::hasAvx2 && position >= 1.0)
            k = renderInteriorAvx2 (left, right, length, mono, position, rate, interiorEnd, g, outL, outR, k, n);
#endif
        // Takes over what the vector loop left, such as the last one to three samples of the span.
        // A voice still below position 1 skips this loop and spends the rest of the call in the
        // clamped one.
        for (; k < n && position >= 1.0 && position < interiorEnd; ++k)
        {
            const int i = (int) position;
            const float f = (float) (position - (double) i);
            const float l = interiorHermite (left + i, f);
            const float r = mono ? l : interiorHermite (right + i, f);
            position += rate;
            outL[k] += g * l;
            outR[k] += g * r;
        }
    }

    // Handles the edges of the sample and any fade. The end test comes before the reads, since
    // hermite does not clamp the index itself.
    for (; k < n; ++k)
    {
        if (position >= (double) length)
        {
            voice.position = position;
            deactivate (v);
            return;
        }

        float g = voice.gain;
        bool lastFadeSample = false;
        if (voice.fadeRemaining >= 1)
        {
            g *= (float) voice.fadeRemaining / (float) voice.fadeLength;
            lastFadeSample = voice.fadeRemaining == 1;
            --voice.fadeRemaining;
        }

        const float l = hermite (left, length, position);
        const float r = mono ? l : hermite (right, length, position);
        position += rate;
        outL[k] += g * l;
        outR[k] += g * r;

        if (lastFadeSample)
        {
            voice.position = position;
            deactivate (v);
            return;
        }
    }
    voice.position = position;
}

// Silences the voices at once, without fades. The slot stamps are kept, so the rotation among
// slots carries on where it was.
void VoiceEngine::reset() noexcept
{
    for (int v = 0; v < numVoices; ++v)
        deactivate (v);
}

bool VoiceEngine::isPlaying (const void* owner) const noexcept
{
    // Idle entries hold null, so a null owner would otherwise match any idle voice.
    if (owner == nullptr)
        return false;
    for (const auto& p : playing)
        if (p.load() == owner)
            return true;
    return false;
}

#pragma once

#include "dsp/Biquad.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The detection filter's four sections run staggered: section k works on
// sample i − 2k while section 0 takes sample i, so within a step they do not
// wait for one another, and each section still sees its samples in order
// with the arithmetic of Biquad::process. The stagger is two samples rather
// than one because the vector paths hand each section's rounded output to
// the next lane through a conversion to single precision and back: a
// stagger of one would put that round trip on the chain from one step to
// the next, and it is longer than the section's own recursion.
//
// Every path calls sink (j, y) once for each finished sample j, in order,
// right after it leaves the fourth section, so a caller can work on the
// output while the filter is still on later samples.
namespace staggered
{
constexpr int stagger = 2;
constexpr int depth = 3 * stagger; // steps before sample 0 leaves section 3

// Outputs of sections 0, 1 and 2 on their latest samples (index: sample & 7),
// kept for the section after each until it takes them stagger steps later.
struct InFlight
{
    float out[3][8];
};

// Steps from … to − 1 of the stagger over io[0 … n − 1] on the plain
// sections; step i runs section k on sample i − stagger·k where that sample
// exists.
template <typename Sink>
__attribute__ ((always_inline)) inline void plainSteps (Biquad* s, float* io, int n, int from, int to, InFlight& f,
                                                       Sink& sink) noexcept
{
    for (int i = from; i < to; ++i)
        for (int k = 3; k >= 0; --k)
        {
            const int j = i - stagger * k;
            if (j < 0 || j >= n)
                continue;
            const float in = k == 0 ? io[j] : f.out[k - 1][j & 7];
            const float y = s[k].process (static_cast<double> (in));
            if (k == 3)
            {
                io[j] = y;
                sink (j, y);
            }
            else
            {
                f.out[k][j & 7] = y;
            }
        }
}

template <typename Sink>
__attribute__ ((always_inline)) inline void runPlain (Biquad* s, float* io, int n, Sink& sink) noexcept
{
    InFlight f;
    plainSteps (s, io, n, 0, n + depth, f, sink);
}

#if defined(__SSE2__)
// The intrinsics' vectors without their may_alias attribute, which a template
// argument would drop (gcc's -Wignored-attributes); they convert to and from
// __m128d and __m256d freely.
typedef double DoublePair __attribute__ ((vector_size (16)));
typedef double DoubleQuad __attribute__ ((vector_size (32)));

// Section k as lane k of the vectors: coefficients in c0 … d2, states in z1, z2.
template <typename Vec>
struct Lanes
{
    Vec c0, c1, c2, d1, d2, z1, z2;

    // Biquad::process on every lane at once, in the same order of operations
    // and without fused multiply-adds, so every lane gives the scalar bits.
    // The vectors go by reference: a 256-bit vector passed by value to a
    // function compiled without AVX changes the calling convention, which
    // clang refuses.
    __attribute__ ((always_inline)) inline void step (const Vec& x, Vec& y) noexcept
    {
        y = c0 * x + z1;
        z1 = c1 * x - d1 * y + z2;
        z2 = c2 * x - d2 * y;
    }
};

// What the four lanes handed on at step t (lane 3's own output is not kept).
__attribute__ ((always_inline)) inline __m128 handedOn (const InFlight& f, int t) noexcept
{
    return _mm_setr_ps (f.out[0][t & 7], f.out[1][(t - stagger) & 7], f.out[2][(t - 2 * stagger) & 7], 0.0f);
}

__attribute__ ((always_inline)) inline void keepHandedOn (InFlight& f, int t, __m128 r) noexcept
{
    alignas (16) float v[4];
    _mm_store_ps (v, r);
    f.out[0][t & 7] = v[0];
    f.out[1][(t - stagger) & 7] = v[1];
    f.out[2][(t - 2 * stagger) & 7] = v[2];
}

// What the lanes handed on in the last `stagger` steps, oldest first: the
// oldest goes into the next step. Held in separate variables, so they stay
// in registers and the rotation costs nothing.
struct Handed
{
    __m128 r[stagger];

    __attribute__ ((always_inline)) inline void load (const InFlight& f, int next) noexcept
    {
        for (int k = 0; k < stagger; ++k)
            r[k] = handedOn (f, next - stagger + k);
    }

    __attribute__ ((always_inline)) inline void keep (InFlight& f, int next) const noexcept
    {
        for (int k = 0; k < stagger; ++k)
            keepHandedOn (f, next - stagger + k, r[k]);
    }

    __attribute__ ((always_inline)) inline void push (__m128 rounded) noexcept
    {
        for (int k = 0; k + 1 < stagger; ++k)
            r[k] = r[k + 1];
        r[stagger - 1] = rounded;
    }
};

// The four floats going into step t, sections in lanes 0 … 3: lane 0 takes
// sample t, lanes 1 … 3 what lanes 0 … 2 handed on `stagger` steps before
// (the byte shift moves every float one lane up).
__attribute__ ((always_inline)) inline __m128 nextInputs (__m128 handed, const float* sample) noexcept
{
    return _mm_move_ss (_mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (handed), 4)), _mm_load_ss (sample));
}

template <typename Vec>
__attribute__ ((always_inline)) inline void storeStates (Biquad* s, const Vec& z1, const Vec& z2) noexcept
{
    alignas (32) double a[sizeof (Vec) / sizeof (double)], b[sizeof (Vec) / sizeof (double)];
    std::memcpy (a, &z1, sizeof (Vec));
    std::memcpy (b, &z2, sizeof (Vec));
    for (int k = 0; k < (int) (sizeof (Vec) / sizeof (double)); ++k)
    {
        s[k].z1 = a[k];
        s[k].z2 = b[k];
    }
}

// Sections 0 and 1 in one pair of lanes, 2 and 3 in the other: every x86-64.
template <typename Sink>
__attribute__ ((always_inline)) inline void runSse2 (Biquad* s, float* io, int n, Sink& sink) noexcept
{
    InFlight f;
    if (n <= depth)
        return plainSteps (s, io, n, 0, n + depth, f, sink);
    plainSteps (s, io, n, 0, depth, f, sink);

    auto pair = [] (const Biquad& p, const Biquad& q) noexcept
    {
        return Lanes<DoublePair> { _mm_setr_pd (p.b0, q.b0), _mm_setr_pd (p.b1, q.b1), _mm_setr_pd (p.b2, q.b2),
                                _mm_setr_pd (p.a1, q.a1), _mm_setr_pd (p.a2, q.a2), _mm_setr_pd (p.z1, q.z1),
                                _mm_setr_pd (p.z2, q.z2) };
    };
    Lanes<DoublePair> lo = pair (s[0], s[1]), hi = pair (s[2], s[3]);

    Handed handed;
    handed.load (f, depth);
    for (int i = depth; i < n; ++i)
    {
        const __m128 in = nextInputs (handed.r[0], io + i);
        __m128d ylo, yhi;
        lo.step (_mm_cvtps_pd (in), ylo);
        hi.step (_mm_cvtps_pd (_mm_movehl_ps (in, in)), yhi);
        const __m128 rounded = _mm_movelh_ps (_mm_cvtpd_ps (ylo), _mm_cvtpd_ps (yhi));
        const float y = _mm_cvtss_f32 (_mm_shuffle_ps (rounded, rounded, 3));
        io[i - depth] = y;
        sink (i - depth, y);
        handed.push (rounded);
    }
    handed.keep (f, n);

    storeStates (s, lo.z1, lo.z2);
    storeStates (s + 2, hi.z1, hi.z2);
    plainSteps (s, io, n, n, n + depth, f, sink);
}

// A step of the 256-bit lanes that fills or drains the stagger: lane k works
// on sample i − stagger·k and keeps its new state only when that sample
// exists (lies in 0 … n − 1).
template <typename Sink>
__attribute__ ((always_inline, target ("avx2"))) inline void edgeStepAvx2 (Lanes<DoubleQuad>& l, Handed& handed,
                                                                          float* io, int n, int i, Sink& sink) noexcept
{
    const __m256i sample = _mm256_sub_epi64 (_mm256_set1_epi64x (i),
                                             _mm256_setr_epi64x (0, stagger, 2 * stagger, 3 * stagger));
    const __m256d exists = _mm256_castsi256_pd (_mm256_and_si256 (
        _mm256_cmpgt_epi64 (sample, _mm256_set1_epi64x (-1)), _mm256_cmpgt_epi64 (_mm256_set1_epi64x (n), sample)));

    const float nothing = 0.0f;
    const __m128 in = nextInputs (handed.r[0], i < n ? io + i : &nothing);
    Lanes<DoubleQuad> next = l;
    __m256d y;
    next.step (_mm256_cvtps_pd (in), y);
    l.z1 = _mm256_blendv_pd (l.z1, next.z1, exists);
    l.z2 = _mm256_blendv_pd (l.z2, next.z2, exists);

    const __m128 rounded = _mm256_cvtpd_ps (y);
    if (i >= depth)
    {
        const float out = _mm_cvtss_f32 (_mm_shuffle_ps (rounded, rounded, 3));
        io[i - depth] = out;
        sink (i - depth, out);
    }
    handed.push (rounded);
}

// The four sections as the lanes of one 256-bit vector; only for a machine
// that has AVX2, from a function compiled for it. The steps that fill and
// drain the stagger run on the vector too, each lane keeping its new state
// only where its sample exists: on a block of 32 these steps are a third of
// the work, and one at a time on the plain sections they cost several times
// a full step.
template <typename Sink>
__attribute__ ((always_inline, target ("avx2"))) inline void runAvx2 (Biquad* s, float* io, int n, Sink& sink) noexcept
{
    Lanes<DoubleQuad> l { _mm256_setr_pd (s[0].b0, s[1].b0, s[2].b0, s[3].b0),
                       _mm256_setr_pd (s[0].b1, s[1].b1, s[2].b1, s[3].b1),
                       _mm256_setr_pd (s[0].b2, s[1].b2, s[2].b2, s[3].b2),
                       _mm256_setr_pd (s[0].a1, s[1].a1, s[2].a1, s[3].a1),
                       _mm256_setr_pd (s[0].a2, s[1].a2, s[2].a2, s[3].a2),
                       _mm256_setr_pd (s[0].z1, s[1].z1, s[2].z1, s[3].z1),
                       _mm256_setr_pd (s[0].z2, s[1].z2, s[2].z2, s[3].z2) };

    // Nothing is in flight before the first step; a lane only ever takes
    // what a lane handed on while its own sample existed.
    Handed handed;
    for (auto& r : handed.r)
        r = _mm_setzero_ps();

    int i = 0;
    for (; i < depth && i < n; ++i)
        edgeStepAvx2 (l, handed, io, n, i, sink);
    for (; i < n; ++i)
    {
        const __m128 in = nextInputs (handed.r[0], io + i);
        __m256d y;
        l.step (_mm256_cvtps_pd (in), y);
        const __m128 rounded = _mm256_cvtpd_ps (y);
        const float out = _mm_cvtss_f32 (_mm_shuffle_ps (rounded, rounded, 3));
        io[i - depth] = out;
        sink (i - depth, out);
        handed.push (rounded);
    }
    for (; i < n + depth; ++i)
        edgeStepAvx2 (l, handed, io, n, i, sink);

    storeStates (s, l.z1, l.z2);
}
#endif
} // namespace staggered

#include "dsp/DetectionFilter.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

namespace
{
// Section k as lane k of the vectors: coefficients in c0 … d2, states in z1, z2.
template <typename Vec>
struct StaggeredLanes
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

// The stagger in flight between two steps: what sections 0, 1 and 2 last
// handed on, rounded to single precision (sections 1, 2 and 3 take them next).
struct InFlight
{
    float a, b, c;
};

void staggeredPlain (Biquad* s, float* io, int n, InFlight& f) noexcept
{
    Biquad s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
    auto step = [] (Biquad& q, float x) noexcept { return q.process (static_cast<double> (x)); };
    float a = f.a, b = f.b, c = f.c;
    for (int i = 3; i < n; ++i)
    {
        const float out = step (s3, c);
        c = step (s2, b);
        b = step (s1, a);
        a = step (s0, io[i]);
        io[i - 3] = out;
    }
    f = { a, b, c };
    s[0] = s0;
    s[1] = s1;
    s[2] = s2;
    s[3] = s3;
}

#if defined(__SSE2__)
// The lanes' states and the inputs of the step that did not run, stored from
// the vectors and handed back to the sections and the stagger.
struct LanesOut
{
    alignas (32) double z1[4];
    alignas (32) double z2[4];
    alignas (16) float in[4];

    void handBack (Biquad* s, InFlight& f) const noexcept
    {
        for (int k = 0; k < 4; ++k)
        {
            s[k].z1 = z1[k];
            s[k].z2 = z2[k];
        }
        f = { in[1], in[2], in[3] };
    }
};

// The four floats going into the next step, sections in lanes 0 … 3: lane 0
// takes the new sample, lanes 1 … 3 the rounded outputs of lanes 0 … 2 (the
// byte shift moves every float one lane up).
inline __m128 nextInputs (__m128 rounded) noexcept
{
    return _mm_castsi128_ps (_mm_slli_si128 (_mm_castps_si128 (rounded), 4));
}

void staggeredSse2 (Biquad* s, float* io, int n, InFlight& f) noexcept
{
    // Sections 0 and 1 in one pair of lanes, 2 and 3 in the other.
    auto pair = [] (const Biquad& p, const Biquad& q) noexcept
    {
        return StaggeredLanes<__m128d> { _mm_setr_pd (p.b0, q.b0), _mm_setr_pd (p.b1, q.b1), _mm_setr_pd (p.b2, q.b2),
                                         _mm_setr_pd (p.a1, q.a1), _mm_setr_pd (p.a2, q.a2), _mm_setr_pd (p.z1, q.z1),
                                         _mm_setr_pd (p.z2, q.z2) };
    };
    StaggeredLanes<__m128d> lo = pair (s[0], s[1]), hi = pair (s[2], s[3]);

    __m128 in = _mm_setr_ps (0.0f, f.a, f.b, f.c);
    for (int i = 3; i < n; ++i)
    {
        in = _mm_move_ss (in, _mm_load_ss (io + i));
        __m128d ylo, yhi;
        lo.step (_mm_cvtps_pd (in), ylo);
        hi.step (_mm_cvtps_pd (_mm_movehl_ps (in, in)), yhi);
        const __m128 rounded = _mm_movelh_ps (_mm_cvtpd_ps (ylo), _mm_cvtpd_ps (yhi));
        _mm_store_ss (io + i - 3, _mm_shuffle_ps (rounded, rounded, 3));
        in = nextInputs (rounded);
    }

    LanesOut out;
    _mm_store_ps (out.in, in);
    _mm_store_pd (out.z1, lo.z1);
    _mm_store_pd (out.z1 + 2, hi.z1);
    _mm_store_pd (out.z2, lo.z2);
    _mm_store_pd (out.z2 + 2, hi.z2);
    out.handBack (s, f);
}

__attribute__ ((target ("avx2"))) void staggeredAvx2 (Biquad* s, float* io, int n, InFlight& f) noexcept
{
    StaggeredLanes<__m256d> l {
        _mm256_setr_pd (s[0].b0, s[1].b0, s[2].b0, s[3].b0), _mm256_setr_pd (s[0].b1, s[1].b1, s[2].b1, s[3].b1),
        _mm256_setr_pd (s[0].b2, s[1].b2, s[2].b2, s[3].b2), _mm256_setr_pd (s[0].a1, s[1].a1, s[2].a1, s[3].a1),
        _mm256_setr_pd (s[0].a2, s[1].a2, s[2].a2, s[3].a2), _mm256_setr_pd (s[0].z1, s[1].z1, s[2].z1, s[3].z1),
        _mm256_setr_pd (s[0].z2, s[1].z2, s[2].z2, s[3].z2)
    };

    __m128 in = _mm_setr_ps (0.0f, f.a, f.b, f.c);
    for (int i = 3; i < n; ++i)
    {
        in = _mm_insert_ps (in, _mm_load_ss (io + i), 0);
        __m256d y;
        l.step (_mm256_cvtps_pd (in), y);
        const __m128 rounded = _mm256_cvtpd_ps (y);
        _mm_store_ss (io + i - 3, _mm_shuffle_ps (rounded, rounded, 3));
        in = nextInputs (rounded);
    }

    LanesOut out;
    _mm_store_ps (out.in, in);
    _mm256_store_pd (out.z1, l.z1);
    _mm256_store_pd (out.z2, l.z2);
    out.handBack (s, f);
}

// Decided once, before the first block: the machine does not change under us.
const bool hasAvx2 = __builtin_cpu_supports ("avx2");
#else
const bool hasAvx2 = false;
#endif
} // namespace

bool DetectionFilter::machineSupports (Path path) noexcept
{
#if defined(__SSE2__)
    return path != Path::avx2 || hasAvx2;
#else
    return path == Path::plain;
#endif
}

void DetectionFilter::processChunk (float* io, int n) noexcept
{
    processChunkOn (hasAvx2 ? Path::avx2 : Path::sse2, io, n);
}

void DetectionFilter::processChunkOn (Path path, float* io, int n) noexcept
{
    if (n < 4)
    {
        for (int i = 0; i < n; ++i)
            io[i] = process (io[i]);
        return;
    }

    if (! machineSupports (path))
        path = Path::plain;

    Biquad* const s = sections;
    auto step = [] (Biquad& b, float x) noexcept { return b.process (static_cast<double> (x)); };

    // Fill the stagger: after this, a = s0(io[2]), b = s1(s0(io[1])), c = s2(s1(s0(io[0]))).
    InFlight f;
    f.a = step (s[0], io[0]);
    f.b = step (s[1], f.a);
    f.a = step (s[0], io[1]);
    f.c = step (s[2], f.b);
    f.b = step (s[1], f.a);
    f.a = step (s[0], io[2]);

    switch (path)
    {
#if defined(__SSE2__)
        case Path::avx2: staggeredAvx2 (s, io, n, f); break;
        case Path::sse2: staggeredSse2 (s, io, n, f); break;
#else
        case Path::avx2:
        case Path::sse2:
#endif
        case Path::plain: staggeredPlain (s, io, n, f); break;
    }

    // Drain the stagger.
    io[n - 3] = step (s[3], f.c);
    f.c = step (s[2], f.b);
    f.b = step (s[1], f.a);
    io[n - 2] = step (s[3], f.c);
    f.c = step (s[2], f.b);
    io[n - 1] = step (s[3], f.c);
}

#pragma once

#include <cstddef>
#include <cstring>

// The band analyser's sections side by side, W doubles to a vector, one
// sample at a time. Each lane does exactly the arithmetic of Biquad::process,
// in the same order and without fused multiply-adds, so every instruction
// set gives the same bits.
namespace bandlanes
{
typedef double DoubleX2 __attribute__ ((vector_size (16)));
typedef float FloatX2 __attribute__ ((vector_size (8)));
typedef double DoubleX4 __attribute__ ((vector_size (32)));
typedef float FloatX4 __attribute__ ((vector_size (16)));

typedef long long IndexX2 __attribute__ ((vector_size (16)));
typedef long long IndexX4 __attribute__ ((vector_size (32)));

template <int W> struct Types;
template <> struct Types<2> { using Vec = DoubleX2; using Out = FloatX2; using Index = IndexX2; };
template <> struct Types<4> { using Vec = DoubleX4; using Out = FloatX4; using Index = IndexX4; };

// Where the sections live: coefficients, and the states they start from and
// are left in.
struct Arrays
{
    const double *b0, *b1, *b2, *a1, *a2;
    double *z1, *z2;
};

// `x` in every lane, as it is (a -0 stays -0). gcc makes it one broadcast;
// clang lacks that builtin and is only used for the fuzzing build. Written
// into `v` rather than returned: a 32-byte vector returned by value from code
// built without AVX has no agreed ABI on Windows (gcc's -Wpsabi there).
template <typename Vec, typename Index>
__attribute__ ((always_inline)) inline void broadcast (Vec& v, double x) noexcept
{
#if defined(__clang__)
    v = Vec {};
    for (int k = 0; k < (int) (sizeof (Vec) / sizeof (double)); ++k)
        v[k] = x;
#else
    v = __builtin_shuffle (Vec { x }, Index {});
#endif
}

// Bands sections in groups of W lanes. The states live in the object, which
// the compiler keeps in registers once every group loop is unrolled; the
// coefficients are read where they lie, as loads are cheap and registers are
// not, and no chain runs through them.
template <int W, int Bands>
struct Lanes
{
    using Vec = typename Types<W>::Vec;
    using Out = typename Types<W>::Out;
    static constexpr int groups = Bands / W;
    static_assert (Bands % W == 0);

    Arrays a;
    Vec s1[(size_t) groups], s2[(size_t) groups];

    __attribute__ ((always_inline)) inline explicit Lanes (const Arrays& arrays) noexcept : a (arrays)
    {
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g)
        {
            std::memcpy (&s1[g], a.z1 + g * W, sizeof (Vec));
            std::memcpy (&s2[g], a.z2 + g * W, sizeof (Vec));
        }
    }

    // Hands the states back to the arrays.
    __attribute__ ((always_inline)) inline void keep() noexcept
    {
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g)
        {
            std::memcpy (a.z1 + g * W, &s1[g], sizeof (Vec));
            std::memcpy (a.z2 + g * W, &s2[g], sizeof (Vec));
        }
    }

    // One sample through every band; their outputs into y[0 … Bands − 1]:
    // rounded to single precision when y holds floats, as they are when it
    // holds doubles (for a caller that wants only some of them rounded later:
    // the rounding costs more than the store).
    template <typename T>
    __attribute__ ((always_inline)) inline void step (float x, T* y) noexcept
    {
        // The sample in every lane, as it is: adding it to a zero vector
        // would cost an addition per sample and turn a -0 into +0.
        Vec in;
        broadcast<Vec, typename Types<W>::Index> (in, static_cast<double> (x));
#pragma GCC unroll 8
        for (int g = 0; g < groups; ++g)
        {
            Vec c0, c1, c2, d1, d2;
            std::memcpy (&c0, a.b0 + g * W, sizeof (Vec));
            std::memcpy (&c1, a.b1 + g * W, sizeof (Vec));
            std::memcpy (&c2, a.b2 + g * W, sizeof (Vec));
            std::memcpy (&d1, a.a1 + g * W, sizeof (Vec));
            std::memcpy (&d2, a.a2 + g * W, sizeof (Vec));
            const Vec o = c0 * in + s1[g];
            s1[g] = c1 * in - d1 * o + s2[g];
            s2[g] = c2 * in - d2 * o;
            if constexpr (sizeof (T) == sizeof (double))
            {
                std::memcpy (y + g * W, &o, sizeof (Vec));
            }
            else
            {
                const Out f = __builtin_convertvector (o, Out);
                std::memcpy (y + g * W, &f, sizeof (Out));
            }
        }
    }
};
} // namespace bandlanes

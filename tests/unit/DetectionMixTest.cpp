/*
 * Checks how two input channels become one detection signal: a channel counts from its first
 * non-zero sample on, and until then the other one passes at its own level instead of being
 * halved. The mixer remembers which channels have carried something, so the tests either take a
 * fresh one or feed one several chunks in order, up to a reset. Expected values are worked out
 * with plain float arithmetic and mostly compared bit for bit. The last test holds the AVX2 code
 * to the portable code on input full of awkward values.
 */
#include <gtest/gtest.h>

#include "dsp/DetectionMix.h"
#include "InstructionSetPaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Each value is computed from its index instead of by repeated addition, so rounding errors do not
// build up along the ramp.
std::vector<float> ramp (int n, float from, float step)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = from + step * (float) i;
    return v;
}

// The same floats, bit for bit (a -0 is not a +0).
::testing::AssertionResult sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Comes first because the loop below indexes b by the length of a.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (float)) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " and " << b[i];
    return ::testing::AssertionSuccess();
}

// Mixes one chunk and leaves its memory in m, so the order of calls on the same mixer matters. The
// length comes from l; r must be at least as long.
std::vector<float> mixed (DetectionMix& m, const std::vector<float>& l, const std::vector<float>& r)
{
    std::vector<float> out (l.size());
    m.mix (l.data(), r.data(), (int) l.size(), out.data());
    return out;
}
} // namespace

TEST (DetectionMix, ASilentChannelIsLeftOutUntilItCarriesSomething)
{
    constexpr int n = 8;
    const std::vector<float> zeros (n, 0.0f), signal = ramp (n, 0.1f, 0.1f);
    std::vector<float> joinsAt5 (n, 0.0f);
    // The right is zero again at sample 6, between its two values, which shows that a channel
    // stays in once it has joined.
    joinsAt5[5] = -0.4f;
    joinsAt5[7] = 0.2f;
    std::vector<float> negativeZeros (n, -0.0f);

    // Must use the same order of operations as the expected result, sum first and then half, since
    // the comparison allows no rounding difference.
    auto average = [] (const std::vector<float>& l, const std::vector<float>& r)
    {
        std::vector<float> out (l.size());
        for (size_t i = 0; i < l.size(); ++i)
            out[i] = 0.5f * (l[i] + r[i]);
        return out;
    };
    // The signal runs from 0.1 to 0.8. Sample 4 stays 0.5; sample 5 becomes 0.5 * (0.6 - 0.4) =
    // 0.1; sample 6 becomes 0.35, although the right is zero there; sample 7 becomes 0.5 * (0.8 +
    // 0.2) = 0.5.
    std::vector<float> leftThenBoth = signal;
    for (int i = 5; i < n; ++i)
        leftThenBoth[(size_t) i] = 0.5f * (signal[(size_t) i] + joinsAt5[(size_t) i]);

    struct Case
    {
        const char* what;
        std::vector<float> left, right, expected;
    };
    const Case cases[] = {
        { "both silent: the plain average, zeros", zeros, zeros, average (zeros, zeros) },
        { "both carrying: the plain average, bit for bit", signal, ramp (n, -0.3f, 0.07f),
          average (signal, ramp (n, -0.3f, 0.07f)) },
        { "left only: the left at its own level", signal, zeros, signal },
        { "right only: the right at its own level", zeros, signal, signal },
        { "negative zeros are zeros too", signal, negativeZeros, signal },
        { "the right joins at its first non-zero sample", signal, joinsAt5, leftThenBoth },
    };
    for (const auto& c : cases)
    {
        // A new mixer for each case, or a channel that carried something in one case would already
        // count in the next.
        DetectionMix m;
        EXPECT_TRUE (sameBits (mixed (m, c.left, c.right), c.expected)) << c.what;
    }
}

TEST (DetectionMix, AJoinedChannelStaysInAcrossChunksUntilReset)
{
    // The left has no zero in it, so it counts from its first sample.
    const std::vector<float> signal = ramp (4, 0.2f, 0.1f), zeros (4, 0.0f);
    std::vector<float> once (4, 0.0f);
    // The last sample of the chunk, so the joining has to survive into the next call to have an
    // effect there.
    once[3] = 0.6f;

    DetectionMix m;
    EXPECT_TRUE (sameBits (mixed (m, signal, zeros), signal));
    EXPECT_TRUE (m.hasCarried (0));
    EXPECT_FALSE (m.hasCarried (1));

    // One non-zero sample at the end of a chunk, then silence again: from
    // then on the right is an input that happens to be quiet.
    mixed (m, signal, once);
    EXPECT_TRUE (m.hasCarried (1));
    // Averaging with a zero leaves half the left: 0.2, 0.3, 0.4, 0.5 become 0.1, 0.15, 0.2, 0.25.
    std::vector<float> halved (4);
    for (size_t i = 0; i < 4; ++i)
        halved[i] = 0.5f * signal[i];
    EXPECT_TRUE (sameBits (mixed (m, signal, zeros), halved));

    // prepareToPlay starts over: an unconnected input is found again.
    m.reset();
    EXPECT_TRUE (sameBits (mixed (m, signal, zeros), signal));
}

TEST (DetectionMix, AMonoSourceAndValuesThatAreNotFinite)
{
    const std::vector<float> signal = ramp (6, -0.25f, 0.1f);
    {
        // A mono source hands the same channel twice: heard as it is.
        DetectionMix m;
        std::vector<float> out (signal.size());
        // Both inputs are the same pointer. Doubling and halving a float of this size is exact, so
        // even the plain average gives back the same bits.
        m.mix (signal.data(), signal.data(), (int) signal.size(), out.data());
        EXPECT_TRUE (sameBits (out, signal));
    }
    {
        std::vector<float> bad = signal;
        bad[1] = std::numeric_limits<float>::quiet_NaN();
        bad[4] = std::numeric_limits<float>::infinity();
        const std::vector<float> zeros (signal.size(), 0.0f);
        DetectionMix m;
        const auto out = mixed (m, bad, zeros);
        // Compared by value, so a zero of either sign passes.
        EXPECT_EQ (out[1], 0.0f);
        EXPECT_EQ (out[4], 0.0f);
        // The sample right after the NaN comes out unchanged: a bad value costs its own sample and
        // does not spread.
        EXPECT_EQ (out[2], signal[2]);
    }
}

TEST (DetectionMix, EveryPathGivesTheSameBits)
{
    // Channels that join at odd places, in chunks of odd lengths around the
    // vector widths, with NaN, infinities, values that overflow when summed,
    // -0 and denormals among them: the AVX2 code against the portable code.
    PathsNotRun notRun;
    if (notRun.runsAvx2())
    {
        juce::Random r (5);
        const int total = 3000;
        std::vector<float> left ((size_t) total), right ((size_t) total);
        for (int i = 0; i < total; ++i)
        {
            // The left joins at sample 37 and the right at 1201, both odd, so neither start falls
            // on a multiple of a vector width. Before that the right alternates between +0 and -0,
            // neither of which may count as a signal.
            left[(size_t) i] = i < 37 ? 0.0f : 2.0f * r.nextFloat() - 1.0f;
            right[(size_t) i] = i < 1201 ? (i % 2 == 0 ? 0.0f : -0.0f) : 2.0f * r.nextFloat() - 1.0f;
        }
        const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), 3.0e38f, -3.4e38f, -0.0f, 1.0e-40f };
        // Every 61st sample from 100 to 2479, so special values fall both before and after the
        // right channel joins at 1201.
        for (int k = 0; k < 40; ++k)
            left[(size_t) (100 + 61 * k)] = specials[k % 7];
        // Each value is finite, but the sum of 6.8e38 is beyond the float range and becomes
        // infinite. No special value falls on sample 1500, so this pair stays as written.
        right[1500] = 3.4e38f;
        left[1500] = 3.4e38f;

        DetectionMix fast, portable;
        // Without this both mixers could take the same code and the comparison would prove
        // nothing.
        portable.usePortableCodeForTesting (true);
        std::vector<float> a ((size_t) total), b ((size_t) total);
        int pos = 0;
        for (int k = 0; pos < total; ++k)
        {
            // Lengths go 0, 7, 14, 21 and so on, and pass through every value from 0 to 44 in 45
            // steps, 990 samples in all. Three rounds reach 2970, and the last chunk is cut to the
            // 9 samples left. A length of 0 does not stall the loop, because k still moves on.
            const int n = std::min ((int) ((k * 7) % 45), total - pos);
            fast.mix (left.data() + pos, right.data() + pos, n, a.data() + pos);
            portable.mix (left.data() + pos, right.data() + pos, n, b.data() + pos);
            pos += n;
        }
        EXPECT_TRUE (sameBits (a, b));
        // Checks the portable result; the comparison above extends it to the AVX2 one.
        EXPECT_EQ (b[1500], 0.0f) << "an overflowing sum is not heard";
    }
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}

#include <gtest/gtest.h>

#include "dsp/OutputMix.h"
#include "InstructionSetPaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST (OutputMix, EveryPathWritesTheSameBitsAndFindsTheSamePeak)
{
    // Voices over an original with NaN, infinities, -0 and denormals, at
    // every length from 0 to past two vectors of the widest path and a whole
    // chunk, gains that round: the AVX2 code against the portable code, and
    // both peaks against the largest magnitude taken one sample at a time
    // with NaN passed over; no voice at all against a silent one; the output
    // written over the original it reads.
    PathsNotRun notRun;
    if (notRun.runsAvx2())
    {
        juce::Random r (9);
        const int most = 256;
        std::vector<float> voice ((size_t) most), original ((size_t) most);
        for (int i = 0; i < most; ++i)
        {
            voice[(size_t) i] = i % 3 == 0 ? 0.0f : 2.0f * r.nextFloat() - 1.0f;
            original[(size_t) i] = 2.0f * r.nextFloat() - 1.0f;
        }
        const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -0.0f, 1.0e-41f, -3.0e38f };
        for (int k = 0; k < 25; ++k)
            original[(size_t) (3 + 10 * k)] = specials[k % 5];

        for (const auto& [gain, trim] : { std::pair { 1.0f, 1.0f }, std::pair { 0.0f, 0.7071f }, std::pair { 0.31f, 1.9953f } })
            for (int n = 0; n <= most; n += (n < 40 ? 1 : 27))
            {
                SCOPED_TRACE (testing::Message() << n << " samples, gain " << gain << ", trim " << trim);
                std::vector<float> a ((size_t) most, 5.0f), b ((size_t) most, 5.0f);
                const float peakA = outputmix::mixWithPeak (a.data(), voice.data(), original.data(), gain, trim, n);
                const float peakB = outputmix::mixWithPeakPortableForTesting (b.data(), voice.data(), original.data(),
                                                                             gain, trim, n);
                EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0);

                float expected = 0.0f;
                for (int i = 0; i < n; ++i)
                    if (std::fabs (b[(size_t) i]) > expected)
                        expected = std::fabs (b[(size_t) i]);
                EXPECT_EQ (peakA, expected);
                EXPECT_EQ (peakB, expected);
                EXPECT_EQ (outputmix::peakMagnitude (b.data(), n), expected);
                EXPECT_EQ (outputmix::peakMagnitudePortableForTesting (b.data(), n), expected);
                EXPECT_EQ (a[(size_t) n == a.size() ? 0 : (size_t) n], n == most ? a[0] : 5.0f) << "nothing past n written";

                // No voice: the bits of a silent one, on both paths.
                const std::vector<float> silence ((size_t) most, 0.0f);
                std::vector<float> c ((size_t) most, 5.0f), d ((size_t) most, 5.0f), e ((size_t) most, 5.0f);
                const float peakC = outputmix::mixWithPeak (c.data(), nullptr, original.data(), gain, trim, n);
                const float peakD = outputmix::mixWithPeakPortableForTesting (d.data(), nullptr, original.data(), gain,
                                                                             trim, n);
                const float peakE = outputmix::mixWithPeakPortableForTesting (e.data(), silence.data(), original.data(),
                                                                             gain, trim, n);
                EXPECT_EQ (std::memcmp (c.data(), e.data(), c.size() * sizeof (float)), 0);
                EXPECT_EQ (std::memcmp (d.data(), e.data(), d.size() * sizeof (float)), 0);
                EXPECT_EQ (peakC, peakE);
                EXPECT_EQ (peakD, peakE);

                // In place, as the mix runs without Align.
                std::vector<float> inPlace = original, apart ((size_t) most, 5.0f);
                std::copy (original.begin() + n, original.end(), apart.begin() + n);
                outputmix::mixWithPeak (inPlace.data(), voice.data(), inPlace.data(), gain, trim, n);
                outputmix::mixWithPeak (apart.data(), voice.data(), original.data(), gain, trim, n);
                EXPECT_EQ (std::memcmp (inPlace.data(), apart.data(), inPlace.size() * sizeof (float)), 0);
            }
    }
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}

/*
 * These tests check a bank of twelve band-pass filters that sums the energy of each band and turns
 * the sums into a profile of unit length. Samples pushed in run through the filters all the time,
 * but energy is summed only between start and stop, and measure then works from the sums alone.
 * The filter design is compared with the frequency response worked out from its coefficients. The
 * fast code paths are compared bit for bit with plain filter sections and with the portable code.
 */
#include <gtest/gtest.h>

#include "dsp/BandAnalyser.h"
#include "dsp/FingerprintMatch.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <complex>
#include <random>
#include <vector>

namespace
{
// Evaluates the section's transfer function on the unit circle at frequency f and returns its
// magnitude. The leading denominator coefficient is taken as 1, and the filter's running state is
// not touched, so the result is the steady gain.
double gainAt (const Biquad& s, double f, double sr)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / sr);
    const auto z2 = z1 * z1;
    return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

void feed (BandAnalyser& a, const std::vector<float>& x)
{
    for (float v : x)
        a.push (v);
}

// Noise that decays to about 37 % after 300 samples, over a steady sine at half the gain. The same
// seed gives the same shape at every gain, which the level test relies on.
std::vector<float> noiseBurst (float gain, uint32_t seed, int length = 960)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = gain * d (rng) * std::exp (-i / 300.0f) + gain * 0.5f * std::sin (0.03f * (float) i);
    return x;
}
} // namespace

TEST (BandAnalyser, CentresRunFrom90HzTo11kHz)
{
    // Whole hertz, hence the tolerance of 0.5. The spacing is even on a log scale: eleven steps
    // from 90 to 11000 give a ratio of (11000 / 90)^(1/11), about 1.548.
    const double expected[] = { 90, 139, 216, 334, 517, 800, 1238, 1916, 2966, 4591, 7106, 11000 };
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR (BandAnalyser::centreFrequency (k, 48000.0), expected[k], 0.5) << k;

    for (int k = 1; k < 12; ++k)
        EXPECT_NEAR (BandAnalyser::centreFrequency (k, 48000.0) / BandAnalyser::centreFrequency (k - 1, 48000.0), 1.548, 1.0e-3);
}

TEST (BandAnalyser, CentresStayBelowTheGuardAtLowRates)
{
    struct Case
    {
        double rate;
        int band;
        double centre;
    };
    // At 16000 Hz the guard is 0.45 × 16000 = 7200, so the top band moves down from 11000 to 7200,
    // while band 10 at 7106.43 just fits and stays.
    const Case cases[] = {
        { 22050.0, 11, 9922.5 },  // 0.45 × rate
        { 22050.0, 10, 7106.43 }, // below the guard: unchanged
        { 16000.0, 10, 7106.43 },
        { 16000.0, 11, 7200.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (BandAnalyser::centreFrequency (c.band, c.rate), c.centre, 0.01) << c.rate << " " << c.band;
}

TEST (BandAnalyser, BandsAreUnityGainBandPassesWithQ22)
{
    const double sr = 48000.0;
    BandAnalyser a;
    a.prepare (sr);
    for (int k = 0; k < 12; ++k)
    {
        const auto s = a.band (k);
        const double fc = BandAnalyser::centreFrequency (k, sr);
        EXPECT_NEAR (gainAt (s, fc, sr), 1.0, 1.0e-9) << k;

        // The -3 dB points of a band-pass of this q lie at fc × (sqrt(1 + 1/(4q²)) ± 1/(2q)),
        // warped a little by the bilinear transform at the top bands.
        if (fc < 2000.0)
        {
            // With q = 2.2, r is about 1.0255 and 1 / (2q) about 0.2273, so the edges lie at 1.253
            // and 0.798 times the centre: roughly 1002 and 639 Hz for the 800 Hz band.
            const double q = 2.2, r = std::sqrt (1.0 + 1.0 / (4.0 * q * q));
            EXPECT_NEAR (gainAt (s, fc * (r + 1.0 / (2.0 * q)), sr), std::sqrt (0.5), 0.01) << k;
            EXPECT_NEAR (gainAt (s, fc * (r - 1.0 / (2.0 * q)), sr), std::sqrt (0.5), 0.01) << k;
        }
        // With b1 at zero and b2 the exact negative of b0, the numerator vanishes at 0 Hz and at
        // half the sample rate, so a constant offset adds nothing to a band.
        EXPECT_EQ (s.b1, 0.0);
        EXPECT_EQ (s.b2, -s.b0);
    }
}

TEST (BandAnalyser, LanesComputeWhatTwelveSectionsComputeToTheBit)
{
    // Twelve plain sections, designed as the bands are and run one sample at a
    // time, over noise at every rate the host may use: the lanes' states and
    // the energies summed from their outputs must agree to the last bit.
    for (const double sr : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sr);
        BandAnalyser a;
        a.prepare (sr);
        std::array<Biquad, 12> sections;
        std::array<double, 12> energy {};
        for (int k = 0; k < 12; ++k)
        {
            designBiquad (sections[(size_t) k], sr, BandAnalyser::centreFrequency (k, sr), BandAnalyser::bandQ, BiquadType::BandPass);
            const auto lane = a.band (k);
            const auto& s = sections[(size_t) k];
            // Exact comparison, because the bit-for-bit check further down can only hold if both
            // sides start from identical coefficients and empty states.
            ASSERT_TRUE (lane.b0 == s.b0 && lane.b1 == s.b1 && lane.b2 == s.b2 && lane.a1 == s.a1 && lane.a2 == s.a2) << k;
            ASSERT_TRUE (lane.z1 == 0.0 && lane.z2 == 0.0) << k;
        }

        std::mt19937 rng (7);
        std::uniform_real_distribution<float> d (-1.0f, 1.0f);
        a.start();
        for (int i = 0; i < 20000; ++i)
        {
            // The level drops to a thousandth for every second stretch of 2500 samples, so the
            // states are compared while loud, while decaying and while quiet.
            const float x = d (rng) * (i % 5000 < 2500 ? 1.0f : 1.0e-3f);
            a.push (x);
            for (size_t k = 0; k < 12; ++k)
            {
                const float y = sections[k].process (x);
                // The output is rounded to float first and squared in double afterwards. Squaring
                // in float, or summing in another order, would change the last bits and fail the
                // exact check on the energies.
                energy[k] += (double) y * (double) y;
            }
            // The states are checked every 997 samples, a step that drifts against the 5000-sample
            // level pattern, and once more on the last sample.
            if (i % 997 == 0 || i == 19999)
                for (int k = 0; k < 12; ++k)
                {
                    const auto lane = a.band (k);
                    ASSERT_EQ (lane.z1, sections[(size_t) k].z1) << "band " << k << ", sample " << i;
                    ASSERT_EQ (lane.z2, sections[(size_t) k].z2) << "band " << k << ", sample " << i;
                }
        }
        for (size_t k = 0; k < 12; ++k)
            EXPECT_EQ (a.bandEnergy[k], energy[k]) << "band " << k;
    }
}

TEST (BandAnalyser, ASineAtACentreLightsUpItsOwnBand)
{
    const double sr = 48000.0;
    for (int k = 0; k < 12; ++k)
    {
        BandAnalyser a;
        a.prepare (sr);
        a.start();
        const double f = BandAnalyser::centreFrequency (k, sr);
        // 9600 samples are 0.2 seconds, 18 periods even for the lowest band at 90 Hz, so the
        // filter's settling at the start weighs little in the sum.
        for (int i = 0; i < 9600; ++i)
            a.push ((float) (0.5 * std::sin (2.0 * M_PI * f * i / sr)));

        int loudest = 0;
        for (int b = 1; b < 12; ++b)
            if (a.bandEnergy[(size_t) b] > a.bandEnergy[(size_t) loudest])
                loudest = b;
        EXPECT_EQ (loudest, k);
    }
}

TEST (BandAnalyser, EnergyCountsOnlyBetweenStartAndStop)
{
    BandAnalyser a;
    a.prepare (48000.0);
    const auto x = noiseBurst (0.5f, 1);

    feed (a, x);
    for (double e : a.bandEnergy)
        EXPECT_EQ (e, 0.0); // filters ran, nothing was summed

    a.start();
    feed (a, x);
    a.stop();
    // A copy, so that the samples fed after stop can be shown to leave every sum exactly as it
    // was.
    const auto afterWindow = a.bandEnergy;
    for (double e : afterWindow)
        EXPECT_GT (e, 0.0);

    feed (a, x);
    EXPECT_EQ (a.bandEnergy, afterWindow);

    a.start(); // a new onset starts from zero
    for (double e : a.bandEnergy)
        EXPECT_EQ (e, 0.0);
}

TEST (BandAnalyser, MeasureGivesAUnitProfileOfFourthRoots)
{
    struct Case
    {
        const char* what;
        std::vector<double> energy;
        bool measured;
        std::vector<float> profile;
    };
    const float r12 = 1.0f / std::sqrt (12.0f);
    // The second case by numbers: energies 1 and 16 have fourth roots 1 and 2, a vector of length
    // sqrt(5), which gives 0.447 and 0.894. For the limit, twelve square roots of 1e-27 add up to
    // about 3.8e-13, below 1e-12, and twelve of 1e-26 to 1.2e-12, above it.
    const Case cases[] = {
        { "one band", { 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "fourth roots 1 and 2", { 1, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, { 0.4472136f, 0.8944272f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "flat", std::vector<double> (12, 3.0), true, std::vector<float> (12, r12) },
        { "negative energy counts as none", { -5, 81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, true, { 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "silence", std::vector<double> (12, 0.0), false, {} },
        { "sum of squared roots just below 1e-12", std::vector<double> (12, 1.0e-27), false, {} },
        { "just above it", std::vector<double> (12, 1.0e-26), true, std::vector<float> (12, r12) },
    };

    for (const auto& c : cases)
    {
        // No prepare or start is needed: the energies are written straight into the public array,
        // and measure reads nothing that the filters would have to set up.
        BandAnalyser a;
        std::copy (c.energy.begin(), c.energy.end(), a.bandEnergy.begin());
        float profile[12];
        EXPECT_EQ (a.measure (profile), c.measured) << c.what;
        // When nothing was measured, the contents of profile are not looked at; a caller has to go
        // by the return value.
        if (c.measured)
        {
            for (size_t k = 0; k < 12; ++k)
                EXPECT_NEAR (profile[k], c.profile[k], 1.0e-6f) << c.what << " band " << k;
        }
    }
}

TEST (BandAnalyser, SameShapeAtAnyLevelMeasuresTheSame)
{
    // Loudness is the velocity's business; the fingerprint sees only shape.
    float loud[12], soft[12];
    // The gains are a factor of 100 apart, so the energies differ by 10000 and their fourth roots
    // by 10. Scaling the profile to unit length removes that factor.
    for (const auto& [gain, out] : { std::pair<float, float*> { 0.8f, loud }, std::pair<float, float*> { 0.008f, soft } })
    {
        BandAnalyser a;
        a.prepare (48000.0);
        a.start();
        feed (a, noiseBurst (gain, 42));
        ASSERT_TRUE (a.measure (out));
    }
    EXPECT_NEAR (fingerprint::similarity (loud, soft), 1.0f, 1.0e-5f);
}

TEST (BandAnalyser, EveryInstructionSetGivesTheSameBits)
{
    // The machine's fastest vector code against the code every x86-64 runs,
    // over noise and clicks, in chunks of odd sizes.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        BandAnalyser fast, portable;
        fast.prepare (rate);
        portable.prepare (rate);
        juce::Random r (3);
        std::vector<float> x (4000);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = (i % 997 == 0 ? 0.9f : 0.05f) * (2.0f * r.nextFloat() - 1.0f);

        // The output is interleaved: numBands floats for each input sample, which is why the write
        // position is pos times numBands.
        std::vector<float> a (x.size() * BandAnalyser::numBands), b (a.size());
        size_t pos = 0;
        // The chunks add up to exactly 4000 samples. Sizes such as 1, 3 and 7 leave remainders for
        // any vector width, and the filter states have to carry over from one call to the next.
        for (const int n : { 1, 7, 256, 3, 1000, 2733 })
        {
            const int m = (int) std::min ((size_t) n, x.size() - pos);
            fast.advance (x.data() + pos, m, a.data() + pos * BandAnalyser::numBands);
            portable.advancePortableForTesting (x.data() + pos, m, b.data() + pos * BandAnalyser::numBands);
            pos += (size_t) m;
        }
        ASSERT_EQ (pos, x.size());
        // Compared as raw bytes, which is stricter than ==: it also tells 0.0 from -0.0.
        EXPECT_EQ (std::memcmp (a.data(), b.data(), a.size() * sizeof (float)), 0) << rate;
    }
}

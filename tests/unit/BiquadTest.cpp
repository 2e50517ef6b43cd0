/*
 * Checks single filter sections and the detection filter, a chain of four: sections 0 and 1 make
 * the high-pass, 2 and 3 the low-pass. The designs are judged by computing the response from the
 * coefficients and comparing it with the closed Butterworth formula, then by running a sine
 * through the chain. Further tests cover the limits on corner frequencies and which pair is
 * redesigned when a corner moves. The last two feed the same noise to two filters set up alike,
 * one in chunks and one sample by sample, and demand equal bits.
 */
#include <gtest/gtest.h>

#include "dsp/Biquad.h"
#include "dsp/BlockSnapshot.h"
#include "dsp/DetectionFilter.h"
#include "InstructionSetPaths.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <complex>
#include <cstring>
#include <utility>

namespace
{
// Evaluates the section's transfer function on the unit circle. The leading denominator
// coefficient is taken as 1, so the section's coefficients must already be normalised by it.
double magnitude (const Biquad& s, double f, double sr)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * M_PI * f / sr);
    const auto z2 = z1 * z1;
    return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

// The bilinear transform maps the analogue Butterworth response onto tan(pi f / sr).
double butterworth4 (double f, double fc, double sr, bool highPass)
{
    // Both frequencies go through the same tangent, so f = fc gives a ratio of exactly 1 and a
    // gain of 1 / sqrt (2), or -3.01 dB, at any rate. The exponent 8 is twice the order of four.
    const double w = std::tan (M_PI * f / sr), wc = std::tan (M_PI * fc / sr);
    const double ratio = highPass ? wc / w : w / wc;
    return 1.0 / std::sqrt (1.0 + std::pow (ratio, 8.0));
}

bool sameCoefficients (const Biquad& a, const Biquad& b)
{
    // Exact equality, since the same design inputs must give the same bits. The states z1 and z2
    // are left out, so a filter that has already run can be compared with a fresh design. A NaN
    // coefficient equals nothing, so it fails here too.
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
} // namespace

TEST (Biquad, FreshSectionPassesInputUnchanged)
{
    Biquad s;
    for (float x : { 0.5f, -0.25f, 1.0f, 0.0f })
        EXPECT_EQ (s.process (x), x);
}

TEST (DetectionFilter, PairsFollowFourthOrderButterworth)
{
    const double sr = 48000.0;
    DetectionFilter filter;
    filter.setSampleRate (sr);
    filter.setDetectionCutoffs (100.0f, 5000.0f);

    for (double f : { 25.0, 50.0, 100.0, 200.0, 1000.0, 2500.0, 5000.0, 8000.0, 15000.0 })
    {
        // The sections run in series, so their magnitudes multiply. Neither section is a
        // Butterworth filter of the full order alone; only the product of a pair can be held
        // against the formula.
        const double hp = magnitude (filter.section (0), f, sr) * magnitude (filter.section (1), f, sr);
        const double lp = magnitude (filter.section (2), f, sr) * magnitude (filter.section (3), f, sr);
        EXPECT_NEAR (hp, butterworth4 (f, 100.0, sr, true), 2.0e-6) << f;
        EXPECT_NEAR (lp, butterworth4 (f, 5000.0, sr, false), 2.0e-6) << f;
    }

    // -3 dB at each corner: the 24 dB/oct pair is maximally flat.
    EXPECT_NEAR (20.0 * std::log10 (magnitude (filter.section (2), 5000.0, sr) * magnitude (filter.section (3), 5000.0, sr)),
                 -3.0103, 1.0e-3);
}

TEST (DetectionFilter, SineThroughTheChainHasTheDesignedGain)
{
    const double sr = 48000.0, f = 1000.0;
    DetectionFilter filter;
    filter.setSampleRate (sr);
    filter.setDetectionCutoffs (60.0f, 14000.0f);

    float peak = 0.0f;
    for (int i = 0; i < 48000; ++i)
    {
        const float y = filter.process ((float) std::sin (2.0 * M_PI * f * i / sr));
        // The first half second is left out so that the transient from the zero start has died
        // away; the peak is then taken over about 500 periods of 48 samples.
        if (i > 24000)
            peak = std::max (peak, std::fabs (y));
    }
    const double expected = butterworth4 (f, 60.0, sr, true) * butterworth4 (f, 14000.0, sr, false);
    EXPECT_NEAR (peak, expected, 1.0e-3);
}

TEST (DetectionFilter, DesignClampsAndEffectiveHighCut)
{
    // High Cut 20 kHz at 44.1 kHz lands at 0.45 x 44100 = 19845 Hz.
    Biquad clamped, reference;
    designBiquad (clamped, 44100.0, 20000.0, DetectionFilter::q1, BiquadType::LowPass);
    designBiquad (reference, 44100.0, 19845.0, DetectionFilter::q1, BiquadType::LowPass);
    EXPECT_TRUE (sameCoefficients (clamped, reference));

    // Below 1 Hz (and NaN) designs at 1 Hz.
    Biquad low, oneHz, nan;
    designBiquad (low, 48000.0, 0.01, DetectionFilter::q2, BiquadType::HighPass);
    designBiquad (nan, 48000.0, std::nan (""), DetectionFilter::q2, BiquadType::HighPass);
    designBiquad (oneHz, 48000.0, 1.0, DetectionFilter::q2, BiquadType::HighPass);
    EXPECT_TRUE (sameCoefficients (low, oneHz));
    EXPECT_TRUE (sameCoefficients (nan, oneHz));

    // Both cuts at 5 kHz: the low-pass is designed at 6.5 kHz.
    RawParameters raw;
    raw.lowCut = 5000.0f;
    raw.highCut = 5000.0f;
    EXPECT_FLOAT_EQ (makeBlockSnapshot (raw, 48000.0, false, 0).effectiveHighCut, 6500.0f);
}

TEST (DetectionFilter, RedesignsOnlyThePairThatMoved)
{
    DetectionFilter filter;
    filter.setSampleRate (48000.0);
    // The result is a bit mask of the redesigned pairs: 1 for the high-pass, 2 for the low-pass, 3
    // for both and 0 for none. Below, moving only the high cut gives 2, and a new low cut with the
    // same high cut gives 1.
    EXPECT_EQ (filter.setDetectionCutoffs (60.0f, 14000.0f), 3); // first block after reset: all four
    EXPECT_EQ (filter.setDetectionCutoffs (60.0f, 14000.0f), 0);

    // Copies, so they keep the old coefficients while the filter is redesigned.
    const Biquad hp0 = filter.section (0), hp1 = filter.section (1), lp2 = filter.section (2);
    EXPECT_EQ (filter.setDetectionCutoffs (60.0f, 9000.0f), 2);
    EXPECT_TRUE (sameCoefficients (filter.section (0), hp0));
    EXPECT_TRUE (sameCoefficients (filter.section (1), hp1));
    EXPECT_FALSE (sameCoefficients (filter.section (2), lp2));
    EXPECT_FLOAT_EQ (filter.getDesignedHighCut(), 9000.0f);

    EXPECT_EQ (filter.setDetectionCutoffs (std::nanf (""), 9000.0f), 1); // NaN always counts as a move

    // States survive a redesign, so the response changes without a reset click.
    for (int i = 0; i < 100; ++i)
        filter.process (i % 7 == 0 ? 1.0f : 0.0f);
    // The last section has been fed by the three before it, so its state is non-zero only if the
    // signal got through the whole chain.
    const double z = filter.section (3).z1;
    filter.setDetectionCutoffs (80.0f, 8000.0f);
    EXPECT_EQ (filter.section (3).z1, z);

    // After a reset at a new rate all four are designed for that rate.
    filter.setSampleRate (96000.0);
    filter.reset();
    // -1 marks that no design exists. The corners set next are the ones used before the reset, so
    // the 3 shows that the reset forgot them and not that they moved.
    EXPECT_EQ (filter.getDesignedLowCut(), -1.0f);
    EXPECT_EQ (filter.setDetectionCutoffs (80.0f, 8000.0f), 3);
    Biquad expected;
    designBiquad (expected, 96000.0, 8000.0, DetectionFilter::q2, BiquadType::LowPass);
    EXPECT_TRUE (sameCoefficients (filter.section (3), expected));
    // The reset cleared the state, and designing processes no samples, so it is still exactly
    // zero.
    EXPECT_EQ (filter.section (3).z1, 0.0);
}

TEST (DetectionFilter, ChunksGiveTheSameBitsAsSampleBySample)
{
    // The chunked filter staggers its sections; every sample must still come
    // out exactly as the one-sample path gives it, whatever the chunk sizes.
    DetectionFilter chunked, single;
    for (auto* f : { &chunked, &single })
    {
        f->setSampleRate (48000.0);
        f->setDetectionCutoffs (80.0f, 9000.0f);
    }

    juce::Random r (9);
    std::vector<float> x (5000), y (5000);
    for (auto& v : x)
        v = 0.5f * (2.0f * r.nextFloat() - 1.0f);

    size_t pos = 0;
    // The sizes include chunks shorter than the four sections, where staggering has least room,
    // and an empty one, which must change nothing. They add up to 5002, so the limit below cuts
    // the last chunk to 3719.
    for (const int n : { 1, 2, 3, 4, 5, 7, 256, 0, 1000, 3, 3721 })
    {
        const int m = (int) std::min ((size_t) n, x.size() - pos);
        // processChunk works in place, so it gets a copy and x keeps the raw input for the
        // one-sample filter.
        std::copy (x.begin() + (long) pos, x.begin() + (long) pos + m, y.begin() + (long) pos);
        chunked.processChunk (y.data() + pos, m);
        pos += (size_t) m;
    }
    ASSERT_EQ (pos, x.size());
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (y[i], single.process (x[i])) << "sample " << i;
}

TEST (DetectionFilter, EveryInstructionSetGivesThePlainBits)
{
    // The vector paths against the plain sections, sample by sample, over
    // noise with clicks at every corner setting the pipeline can ask for, in
    // chunks of odd sizes and past a redesign in mid-stream.
    using Path = DetectionFilter::Path;
    PathsNotRun notRun;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& corners : { std::pair { 20.0f, 20000.0f }, std::pair { 80.0f, 9000.0f }, std::pair { 5000.0f, 6500.0f } })
            for (const Path path : { Path::plain, Path::sse2, Path::avx2 })
            {
                // Paths that do not run here are skipped, and notRun carries them to the macro at
                // the end of the test.
                if (! notRun.runs (path))
                    continue;

                DetectionFilter chunked, single;
                for (auto* f : { &chunked, &single })
                {
                    f->setSampleRate (rate);
                    f->setDetectionCutoffs (corners.first, corners.second);
                }

                juce::Random r (5);
                std::vector<float> x (6000), y (6000);
                // Every 731st sample can reach 0.95 while the rest stay within 0.05, so the states
                // have to ring down from loud clicks into quiet noise.
                for (size_t i = 0; i < x.size(); ++i)
                    x[i] = (i % 731 == 0 ? 0.95f : 0.05f) * (2.0f * r.nextFloat() - 1.0f);

                size_t pos = 0;
                for (const int n : { 4, 1, 5, 256, 3, 7, 1000, 2, 6, 8, 4724 })
                {
                    const int m = (int) std::min ((size_t) n, x.size() - pos);
                    if (pos >= 3000 && pos < 3300)
                        for (auto* f : { &chunked, &single })
                            f->setDetectionCutoffs (corners.first * 1.5f, corners.second * 0.7f);
                    // The copy has to come before the loop below, which overwrites x with the
                    // one-sample output; afterwards y would receive samples that are already
                    // filtered.
                    std::copy (x.begin() + (long) pos, x.begin() + (long) pos + m, y.begin() + (long) pos);
                    chunked.processChunkOn (path, y.data() + pos, m);
                    for (int i = 0; i < m; ++i)
                        x[pos + (size_t) i] = single.process (x[pos + (size_t) i]);
                    pos += (size_t) m;
                }
                ASSERT_EQ (pos, x.size());
                // Compares bytes, so even 0.0 and -0.0 count as different, which a floating-point
                // comparison would let pass.
                EXPECT_EQ (std::memcmp (x.data(), y.data(), x.size() * sizeof (float)), 0)
                    << "path " << (int) path << " at " << rate << " Hz, " << corners.first << " to " << corners.second;
                for (int k = 0; k < 4; ++k)
                {
                    // Equal output is not enough: the states must agree as well, or the next chunk
                    // would start from a different place than the one-sample path.
                    EXPECT_EQ (chunked.section (k).z1, single.section (k).z1) << k;
                    EXPECT_EQ (chunked.section (k).z2, single.section (k).z2) << k;
                }
            }
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}

/*
 * Runs the detection front end over 7000 samples of test signal and compares it, to the bit, with
 * a reference that calls the filter and the envelope recursions sample by sample. Both sides start
 * from the same settings and receive the same chunks. Filter and detector state therefore carries
 * over from chunk to chunk on each side, and one differing rounding can show up in the samples
 * after it. Each instruction-set path the machine supports is forced in turn, at three rates and
 * three pairs of corners.
 */
#include <gtest/gtest.h>

#include "dsp/DetectionFrontEnd.h"
#include "InstructionSetPaths.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Copies the float's representation into an integer, so that +0 and -0 count as different and a
// NaN equals a NaN with the same bits. A plain float comparison would get both the other way
// round.
uint32_t bits (float v)
{
    uint32_t b;
    std::memcpy (&b, &v, sizeof (b));
    return b;
}

// Goes to the front end as an argument and into the reference loop as a factor; the two bars agree
// only while both use this one value.
constexpr float barDecay = 0.9993f;

// The pieces the front end runs together, each on its own, one sample at a
// time: the filter's plain sections and the detector's recursions.
struct OneByOne
{
    DetectionFilter filter;
    OnsetDetector detector;

    void run (float* io, int n, const OnsetDetector::Ahead& out)
    {
        for (int i = 0; i < n; ++i)
        {
            // Filters in place, so the envelopes below follow the rectified filtered sample, not
            // the input.
            io[i] = filter.process (io[i]);
            const float a = std::fabs (io[i]);
            // The double assignment keeps the new envelope as detector state for the next sample
            // and records it for the comparison.
            out.fast[i] = detector.fastEnv = OnsetDetector::followEnvelope (detector.fastEnv, a, detector.fastAttack,
                                                                            detector.fastRelease);
            out.slow[i] = detector.slowEnv = OnsetDetector::followEnvelope (detector.slowEnv, a, detector.slowAttack,
                                                                            detector.slowRelease);
            // The bar is lowered before it is recorded: from 0.8 the first entry is 0.8 * 0.9993 =
            // 0.79944.
            out.bar[i] = detector.retriggerBar *= barDecay;
        }
    }
};

// Owns the per-sample results of one side for the whole stream.
struct Recursions
{
    std::vector<float> fast, slow, bar;
    explicit Recursions (size_t n) : fast (n), slow (n), bar (n) {}
    // Gives a view that starts at sample i, so successive chunks fill one continuous record. The
    // view points into these vectors, which must outlive it and keep their size.
    OnsetDetector::Ahead at (size_t i, int n) { return { fast.data() + i, slow.data() + i, bar.data() + i, n }; }
};
} // namespace

TEST (DetectionFrontEnd, EveryPathGivesTheBitsOfThePiecesOneByOne)
{
    // Noise with clicks and stretches of exact silence, at every corner
    // setting the pipeline can ask for, in chunks of every size around the
    // stagger's depth and a redesign of the filter in mid-stream: the
    // filtered samples, both envelopes, the bar and every state at the end,
    // to the bit.
    using Path = DetectionFrontEnd::Path;
    // Declared outside the loops because a path that cannot run is refused once for each of the
    // nine rate and corner settings; the set inside keeps its name once.
    PathsNotRun notRun;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& corners : { std::pair { 20.0f, 20000.0f }, std::pair { 80.0f, 9000.0f }, std::pair { 5000.0f, 6500.0f } })
            for (const Path path : { Path::plain, Path::sse2, Path::avx2 })
            {
                if (! notRun.runs (path))
                    continue;
                SCOPED_TRACE (testing::Message() << "path " << (int) path << " at " << rate << " Hz, " << corners.first
                                                 << " to " << corners.second);

                OneByOne fused, single;
                for (auto* p : { &fused, &single })
                {
                    p->filter.setSampleRate (rate);
                    p->filter.setDetectionCutoffs (corners.first, corners.second);
                    p->detector.prepare (rate);
                    // Set after prepare, and not to zero: a bar at zero would stay there under the
                    // decay and compare equal whatever the code did.
                    p->detector.retriggerBar = 0.8f;
                }

                juce::Random r (11);
                const size_t total = 7000;
                std::vector<float> x (total), y (total);
                // The clicks fall on multiples of 613, starting at sample 0; the neighbours 1839
                // and 2452 lie outside the silence, so samples 2000 to 2299 are exact zeros.
                for (size_t i = 0; i < total; ++i)
                    x[i] = (i >= 2000 && i < 2300) ? 0.0f : (i % 613 == 0 ? 0.9f : 0.02f) * (2.0f * r.nextFloat() - 1.0f);
                Recursions fusedAhead (total), singleAhead (total);
                // Both sides filter in place, so each needs its own copy before the first chunk.
                y = x;

                size_t pos = 0;
                for (const int n : { 1, 5, 6, 7, 8, 13, 256, 0, 2, 3, 1000, 4, 9, 255, 5500 })
                {
                    // The sizes add up to 7069, so the last chunk is cut from 5500 to the 5431
                    // samples that are left. The chunk of size 0 stays 0 and must leave both sides
                    // as they were.
                    const int m = (int) std::min ((size_t) n, total - pos);
                    if (pos >= 3000 && pos < 3300)
                        for (auto* p : { &fused, &single })
                            p->filter.setDetectionCutoffs (corners.first * 1.5f, corners.second * 0.7f);
                    DetectionFrontEnd::runOn (path, fused.filter, fused.detector, barDecay, y.data() + pos, m,
                                              fusedAhead.at (pos, m));
                    single.run (x.data() + pos, m, singleAhead.at (pos, m));
                    pos += (size_t) m;
                    // The bar moves on in the decisions, which take it from the chunk.
                    if (m > 0)
                        fused.detector.retriggerBar = fusedAhead.bar[pos - 1];
                }
                // A tail that no chunk reached would hold equal input and equal zeros on both
                // sides and pass the comparisons below unnoticed.
                ASSERT_EQ (pos, total);

                EXPECT_EQ (std::memcmp (x.data(), y.data(), total * sizeof (float)), 0);
                EXPECT_EQ (std::memcmp (singleAhead.fast.data(), fusedAhead.fast.data(), total * sizeof (float)), 0);
                EXPECT_EQ (std::memcmp (singleAhead.slow.data(), fusedAhead.slow.data(), total * sizeof (float)), 0);
                EXPECT_EQ (std::memcmp (singleAhead.bar.data(), fusedAhead.bar.data(), total * sizeof (float)), 0);

                // Equal output could still hide a difference in the filter memory that would
                // surface in a later chunk, so the state of the sections is compared as well.
                for (int k = 0; k < 4; ++k)
                {
                    EXPECT_EQ (fused.filter.section (k).z1, single.filter.section (k).z1) << k;
                    EXPECT_EQ (fused.filter.section (k).z2, single.filter.section (k).z2) << k;
                }
                EXPECT_EQ (bits (fused.detector.fastEnv), bits (single.detector.fastEnv));
                EXPECT_EQ (bits (fused.detector.slowEnv), bits (single.detector.slowEnv));
            }
    // Stays last, because the skip returns from the test and would cut off the comparisons of the
    // paths that did run.
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}

#include <gtest/gtest.h>

#include "dsp/AutoSetupTrial.h"

#include <cmath>
#include <vector>

// AUTO's trials: the judge on made-up notes against a made-up yardstick,
// and the whole of AUTO keeping settings that already do as well as
// anything it tries.
namespace
{
using autosetup::HitKind;

float gainOf (float dB) { return std::pow (10.0f, dB / 20.0f); }

// Loud strokes every 400 ms from 0.1 s, each with its body heard 24 ms
// later as a second, louder hit (a kick's beater, then its shell); soft
// strokes of the drum between them; bleed of another drum after each.
autosetup::Yardstick kickLike()
{
    autosetup::Yardstick y;
    const auto add = [&] (double t, float dB, HitKind k)
    {
        y.onsets.push_back (t);
        y.peaks.push_back (gainOf (dB));
        y.kinds.push_back (k);
    };
    for (int i = 0; i < 10; ++i)
    {
        const double t = 0.1 + 0.4 * i;
        add (t, -8.0f, HitKind::own);
        add (t + 0.024, -6.0f, HitKind::own);
        add (t + 0.1, -30.0f, HitKind::other);
        add (t + 0.2, -28.0f, HitKind::own);
        add (t + 0.215, -50.0f, HitKind::ignored); // its ring
    }
    return y;
}

std::vector<autosetup::TrialNote> notesAt (const autosetup::Yardstick& y, bool loud, double loudOffset, bool soft,
                                           bool bleed, bool rings, bool bodies)
{
    std::vector<autosetup::TrialNote> notes;
    for (std::size_t j = 0; j < y.onsets.size(); ++j)
    {
        const double phase = std::fmod (y.onsets[j] - 0.1 + 1.0e-9, 0.4);
        const bool isBody = phase > 0.02 && phase < 0.03;
        const bool take = (y.kinds[j] == HitKind::own && ! isBody && phase < 0.02 && loud)
                          || (y.kinds[j] == HitKind::own && isBody && bodies)
                          || (y.kinds[j] == HitKind::own && phase > 0.15 && soft)
                          || (y.kinds[j] == HitKind::other && bleed) || (y.kinds[j] == HitKind::ignored && rings);
        if (take)
            notes.push_back ({ y.onsets[j] + (phase < 0.02 ? loudOffset : 0.0) + 0.0005, y.peaks[j] });
    }
    return notes;
}
} // namespace

TEST (AutoSetupTrial, TheJudgeCountsStrokesFoundAndNotesThatAreNone)
{
    const auto y = kickLike();
    struct Case
    {
        const char* what;
        bool loud;
        double loudOffset;
        bool soft, bleed, rings, bodies;
        float expected; // 2 TP / (2 TP + FP + FN), 20 strokes
    };
    const Case cases[] = {
        { "every stroke once, nothing else", true, 0.0, true, false, false, false, 1.0f },
        { "the soft strokes missed", true, 0.0, false, false, false, false, 20.0f / 30.0f },
        { "every bleed hit too", true, 0.0, true, true, false, false, 40.0f / 50.0f },
        { "every ring too", true, 0.0, true, false, true, false, 40.0f / 50.0f },
        // An own hit 24 ms after a stroke is that stroke's body or a flam's
        // main stroke: what the retrigger lets through there is the
        // decision's to choose, so a note there is neither found nor false.
        { "the body of each loud stroke too", true, 0.0, true, false, false, true, 1.0f },
        // But a note only there is late: the stroke itself is missed.
        { "the loud strokes only at their body", false, 0.0, true, false, false, true, 20.0f / 30.0f },
        { "nothing at all", false, 0.0, false, false, false, false, 0.0f },
        // A little late is still the stroke (a higher threshold crosses later).
        { "loud strokes found 6 ms late", true, 0.006, true, false, false, false, 1.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (autosetup::judgeTrial (notesAt (y, c.loud, c.loudOffset, c.soft, c.bleed, c.rings, c.bodies), y),
                     c.expected, 1.0e-5f)
            << c.what;
}

TEST (AutoSetupTrial, NoStrokesHeardAndNoNotesAgreeFully)
{
    EXPECT_EQ (autosetup::judgeTrial ({}, {}), 1.0f);
    EXPECT_EQ (autosetup::judgeTrial ({ { 0.5, 0.1f } }, {}), 0.0f);
}

TEST (AutoSetupTrial, TheTrialIsTheDetectionAsTheProcessorRunsIt)
{
    // Clean strokes at three levels: every stroke above the threshold is a
    // note at its onset, the softest under it none.
    const double rate = 48000.0;
    std::vector<float> x ((std::size_t) (rate * 3.0), 0.0f);
    const float levels[] = { 0.8f, 0.3f, 0.01f };
    for (int s = 0; s < 6; ++s)
    {
        const int at = 4800 + s * 19200;
        for (int i = 0; i < 4800; ++i)
            x[(std::size_t) (at + i)] = levels[s % 3] * std::exp (-i / 800.0f) * std::sin (0.06f * (float) i + 0.3f);
    }
    AutoSetupSettings settings;
    settings.thresholdDb = -30.0f;
    const auto notes = autosetup::runTrial (x.data(), (int) x.size(), rate, settings);
    ASSERT_EQ (notes.size(), 4u);
    for (std::size_t k = 0; k < notes.size(); ++k)
    {
        const int stroke = (int) (k / 2) * 3 + (int) (k % 2);
        EXPECT_NEAR (notes[k].onsetSeconds, (4800 + stroke * 19200) / rate, 0.001) << k;
    }
    EXPECT_TRUE (autosetup::runTrial (nullptr, 10, rate, settings).empty());
    EXPECT_TRUE (autosetup::runTrial (x.data(), (int) x.size(), 0.0, settings).empty());
}

TEST (AutoSetupTrial, SettingsThatAlreadyFindEveryStrokeAreKept)
{
    // The same clean strokes, all well over the threshold as set: nothing
    // AUTO could set does better, so it says so and changes nothing.
    const double rate = 48000.0;
    std::vector<float> x ((std::size_t) (rate * 10.0), 0.0f);
    for (int s = 0; s < 24; ++s)
    {
        const int at = 4800 + s * 19200;
        const float level = s % 2 == 0 ? 0.8f : 0.05f;
        for (int i = 0; i < 4800; ++i)
            x[(std::size_t) (at + i)] = level * std::exp (-i / 800.0f) * std::sin (0.06f * (float) i + 0.3f);
    }
    AutoSetupSettings settings;
    settings.thresholdDb = -30.0f;
    settings.retriggerMs = 60.0f;
    const auto r = runAutoSetup (x.data(), (int) x.size(), rate, settings);
    ASSERT_TRUE (r.succeeded) << (int) r.failure;
    EXPECT_TRUE (r.keptCurrent);
    EXPECT_EQ (r.thresholdDb, settings.thresholdDb);
    EXPECT_EQ (r.maxLevelDb, settings.maxLevelDb);
    EXPECT_EQ (r.retriggerMs, settings.retriggerMs);
    EXPECT_FALSE (r.rejectBleed);
    EXPECT_EQ (r.fingerprintHits, 0);
    EXPECT_EQ (r.agreementBefore, r.agreementAfter);

    // With a threshold under every stroke and a retrigger short enough for
    // the strokes' own ring to sound again, it finds better: the ring's
    // notes go.
    settings.thresholdDb = -60.0f;
    settings.retriggerMs = 5.0f;
    const auto before = autosetup::runTrial (x.data(), (int) x.size(), rate, settings);
    const auto mended = runAutoSetup (x.data(), (int) x.size(), rate, settings);
    ASSERT_TRUE (mended.succeeded);
    EXPECT_GT (before.size(), 24u);
    EXPECT_FALSE (mended.keptCurrent);
    EXPECT_GT (mended.agreementAfter, mended.agreementBefore);
    auto applied = settings;
    applied.thresholdDb = mended.thresholdDb;
    applied.retriggerMs = mended.retriggerMs;
    EXPECT_EQ (autosetup::runTrial (x.data(), (int) x.size(), rate, applied).size(), 24u);
}

namespace
{
// Ten seconds of a drum with a body at 180 Hz and a crack at 4 kHz, its
// strokes going round `ownLevels`, and between them another drum's body at
// 180 Hz alone, at `bleedLevel`.
std::vector<float> bodyAndCrackUnderBleed (double rate, const std::vector<float>& ownLevels, float bleedLevel)
{
    std::vector<float> x ((std::size_t) (rate * 10.0), 0.0f);
    const auto stroke = [&] (double at, float level, bool crack)
    {
        const int from = (int) (at * rate);
        for (int i = 0; i < (int) (0.2 * rate) && from + i < (int) x.size(); ++i)
        {
            const double t = i / rate;
            const double body = std::sin (2.0 * 3.14159265358979 * 180.0 * t);
            const double top = crack ? std::sin (2.0 * 3.14159265358979 * 4000.0 * t) : 0.0;
            x[(std::size_t) (from + i)] += (float) (level * std::exp (-t / 0.04) * (body + top));
        }
    };
    for (int k = 0; k < 19; ++k)
    {
        stroke (0.1 + 0.5 * k, ownLevels[(std::size_t) k % ownLevels.size()], true);
        stroke (0.35 + 0.5 * k, bleedLevel, false);
    }
    return x;
}
} // namespace

TEST (AutoSetupTrial, ABandThatHidesTheBleedsShapeIsWidened)
{
    // The bleed is louder than the drum's soft strokes. Through a 1.5 kHz
    // high cut both are the same body; over the whole band the crack tells
    // them apart.
    const double rate = 48000.0;
    const auto x = bodyAndCrackUnderBleed (rate, { 0.7f, 0.25f, 0.012f }, 0.12f);
    AutoSetupSettings settings;
    settings.thresholdDb = -34.0f;
    settings.lowCutHz = 60.0f;
    settings.highCutHz = 1500.0f;
    const auto r = runAutoSetup (x.data(), (int) x.size(), rate, settings);
    ASSERT_TRUE (r.succeeded) << (int) r.failure;
    EXPECT_FALSE (r.keptCurrent);
    EXPECT_TRUE (r.rejectBleed);
    EXPECT_TRUE (r.filtersChanged);
    EXPECT_EQ (r.lowCutHz, 60.0f);
    EXPECT_EQ (r.highCutHz, 14000.0f);
    EXPECT_LT (r.thresholdDb, -34.0f);
    EXPECT_GT (r.agreementAfter, r.agreementBefore);
    EXPECT_FALSE (r.nothingFoundBefore); // the loud strokes were found before
}

TEST (AutoSetupTrial, SettingsThatFoundNothingHeardAreSaidToHaveFoundNothing)
{
    // Every stroke under the threshold as set: AUTO sets the drum up from
    // what it heard, and says the settings before it sent no note on any of
    // it (had the drum not been playing, it would have learned bleed).
    const double rate = 48000.0;
    const auto x = bodyAndCrackUnderBleed (rate, { 0.025f, 0.018f, 0.012f }, 0.008f);
    AutoSetupSettings settings;
    settings.thresholdDb = -24.0f;
    const auto r = runAutoSetup (x.data(), (int) x.size(), rate, settings);
    ASSERT_TRUE (r.succeeded) << (int) r.failure;
    EXPECT_FALSE (r.keptCurrent);
    EXPECT_TRUE (r.rejectBleed);
    EXPECT_EQ (r.agreementBefore, 0.0f);
    EXPECT_TRUE (r.nothingFoundBefore);
}

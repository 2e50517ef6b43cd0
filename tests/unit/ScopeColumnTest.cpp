/*
 * Checks the builder that condenses a sample stream into columns of a set length, each with a peak
 * and a hit mark. Samples go in one by one through push, which returns true when a column closes;
 * its values are then read from `finished`. Marks made between pushes belong to the column still
 * open.
 */
#include <gtest/gtest.h>

#include "dsp/ScopeColumn.h"

#include <vector>

TEST (ScopeColumn, LengthIsFiveMilliseconds)
{
    struct Case
    {
        double rate;
        int length;
    };
    // Five milliseconds are rounded to the nearest sample, 220.5 up to 221 and 110.25 down to 110,
    // and never give less than one.
    const Case cases[] = { { 48000.0, 240 }, { 44100.0, 221 }, { 96000.0, 480 }, { 22050.0, 110 }, { 100.0, 1 }, { 1.0, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (ScopeColumnBuilder::lengthForRate (c.rate), c.length) << c.rate;
}

TEST (ScopeColumn, ClosesEveryLengthSamplesWithItsPeak)
{
    ScopeColumnBuilder b;
    b.restart (4);
    // The peak is a magnitude, so -0.7 gives 0.7. The ninth sample opens a third column that never
    // closes.
    const float x[] = { 0.1f, -0.7f, 0.2f, 0.3f, /**/ 0.0f, 0.0f, 0.05f, -0.01f, /**/ 0.4f };
    std::vector<int> closedAt;
    std::vector<float> peaks;
    for (int i = 0; i < 9; ++i)
        if (b.push (x[i]))
        {
            closedAt.push_back (i);
            peaks.push_back (b.finished.peak);
        }
    EXPECT_EQ (closedAt, (std::vector<int> { 3, 7 }));
    EXPECT_EQ (peaks, (std::vector<float> { 0.7f, 0.05f }));
}

TEST (ScopeColumn, MarkRules)
{
    struct Mark
    {
        bool accepted;
        int velocity;
    };
    struct Case
    {
        const char* what;
        std::vector<Mark> marks;
        int expected;
    };
    const Case cases[] = {
        { "no hit", {}, 0 },
        { "two accepted: the higher", { { true, 90 }, { true, 110 } }, 110 },
        { "two accepted, louder first", { { true, 110 }, { true, 90 } }, 110 },
        { "rejected, then accepted: the accepted one", { { false, 120 }, { true, 60 } }, 60 },
        { "accepted, then rejected: still the accepted one", { { true, 60 }, { false, 120 } }, 60 },
        { "only rejected: the first, negative", { { false, 50 }, { false, 70 } }, -50 },
    };

    for (const auto& c : cases)
    {
        ScopeColumnBuilder b;
        b.restart (2);
        // One of two samples is in, so the marks fall inside an open column and the next push
        // closes it.
        b.push (0.0f);
        for (const auto& m : c.marks)
            m.accepted ? b.markAccepted (m.velocity) : b.markRejected (m.velocity);
        ASSERT_TRUE (b.push (0.0f));
        EXPECT_EQ (b.finished.mark, c.expected) << c.what;

        // The next column starts clean.
        b.push (0.0f);
        ASSERT_TRUE (b.push (0.0f));
        EXPECT_EQ (b.finished.mark, 0) << c.what;
        EXPECT_EQ (b.finished.peak, 0.0f) << c.what;
    }
}

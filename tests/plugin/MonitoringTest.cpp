/*
 * Runs audio of known length through the processor and reads back the columns it queues on the
 * way, one per 5 ms, each with a peak level and a mark that holds a hit's velocity, negative when
 * the hit was rejected. Reading takes columns out of the queue, so a count covers what was
 * completed since the last read, and a part-filled column carries over to the next run until
 * prepareToPlay. Expected positions come from dividing a sample index by 240, the column length at
 * 48 kHz.
 */
#include "plugin/ProcessorFixture.h"

#include <vector>

using testsignals::clickTrain;
using testsignals::MidiEvent;

namespace
{
// Empties the queue, oldest column first. One read returns at most 128 columns, so it repeats
// until a read returns 0.
std::vector<ScopeColumn> drain (TolvaneTriggerProcessor& p)
{
    std::vector<ScopeColumn> all;
    ScopeColumn buffer[128];
    for (int n; (n = p.readScopeColumns (buffer, 128)) > 0;)
        all.insert (all.end(), buffer, buffer + n);
    return all;
}

// Columns left unread by an earlier run are counted too. The block sizes are seeded by the length,
// so a failure repeats.
int columnsAfter (ProcessorHarness& h, int samples)
{
    h.run (silence (2, samples), testsignals::randomBlockSizes (samples, 1, 700, (uint32_t) samples));
    return (int) drain (*h.proc).size();
}
} // namespace

TEST (Monitoring, ColumnsAreFiveMilliseconds)
{
    struct Case
    {
        const char* what;
        double rate; // 0: never prepared
        int length;
    };
    const Case cases[] = {
        { "48 kHz", 48000.0, 240 },
        { "44.1 kHz: 220.5 rounds up", 44100.0, 221 },
        { "96 kHz", 96000.0, 480 },
        { "before the first prepareToPlay", 0.0, 240 },
    };
    for (const auto& c : cases)
    {
        ProcessorHarness h;
        if (c.rate > 0.0)
            h.proc->prepareToPlay (c.rate, 512);
        // One sample short of three columns gives two, and the next sample alone completes the
        // third. At 44.1 kHz that is 662 samples, where a length of 220 would already give three.
        EXPECT_EQ (columnsAfter (h, 3 * c.length - 1), 2) << c.what;
        EXPECT_EQ (columnsAfter (h, 1), 1) << c.what;
    }
}

TEST (Monitoring, PrepareRestartsTheColumnButKeepsTheQueue)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.run (silence (2, 500), { 500 }); // two columns waiting, 20 samples into the third
    h.proc->prepareToPlay (44100.0, 512);
    // A column is now 221 samples long. Had the 20 samples from before the prepare been kept,
    // these 220 would make 240 and complete a third column.
    h.run (silence (2, 220), { 220 });
    EXPECT_EQ (drain (*h.proc).size(), 2u);
    EXPECT_EQ (columnsAfter (h, 1), 1);
}

TEST (Monitoring, BypassStopsTheColumns)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::bypass, 1.0f);
    EXPECT_EQ (columnsAfter (h, 2400), 0);
    h.set (ParamIds::bypass, 0.0f);
    EXPECT_EQ (columnsAfter (h, 2400), 10);
}

TEST (Monitoring, MarkLandsTheAnalysisWindowAfterTheOnset)
{
    struct Case
    {
        const char* what;
        bool rejectBleed, align;
        // Samples from a click to its report: 96 is the 2 ms scan, 576 the default 12 ms
        // fingerprint window.
        int window;
    };
    const Case cases[] = {
        { "scan only", false, false, 96 },
        { "fingerprint window", true, false, 576 },
        { "fingerprint window with Align Original", true, true, 576 },
    };
    // Onsets a few samples before a column boundary, so the mark's column
    // tells an onset-time mark from a report-time one.
    const std::vector<int> clicks = { 2390, 12000 + 230, 24000 + 239 };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.set (ParamIds::fingerprint, c.rejectBleed ? 1.0f : 0.0f);
        h.set (ParamIds::align, c.align ? 1.0f : 0.0f);
        h.proc->prepareToPlay (48000.0, 512);

        std::vector<MidiEvent> midi;
        h.run (clickTrain (2, 30000, clicks, 0.9f), testsignals::randomBlockSizes (30000, 1, 900, 4), &midi);
        const auto ons = noteOnsOf (midi);
        ASSERT_EQ (ons.size(), clicks.size()) << c.what;

        const auto columns = drain (*h.proc);
        ASSERT_EQ (columns.size(), 125u) << c.what;
        std::vector<size_t> marked;
        for (size_t k = 0; k < columns.size(); ++k)
            if (columns[k].mark != 0)
                marked.push_back (k);

        ASSERT_EQ (marked.size(), clicks.size()) << c.what;
        for (size_t n = 0; n < clicks.size(); ++n)
        {
            // The click at 2390 lies in column 9. Its report comes at 2486, in column 10, after
            // the scan, or at 2966, in column 12, after the fingerprint window.
            const int reportedAt = clicks[n] + c.window;
            EXPECT_EQ (ons[n].sample, reportedAt) << c.what;
            EXPECT_EQ (marked[n], (size_t) (reportedAt / 240)) << c.what << " hit " << n;
            EXPECT_EQ (columns[marked[n]].mark, (int) ons[n].data2) << c.what;
            // This holds with Align Original on as well: the original comes out later, but its
            // level stays in the click's own column.
            EXPECT_GT (columns[(size_t) (clicks[n] / 240)].peak, 0.1f) << c.what; // the level shows at the onset
        }
        EXPECT_EQ (h.proc->lastVelocity.load(), (int) ons.back().data2) << c.what;
    }
}

TEST (Monitoring, RejectedHitMarksItsVelocityNegative)
{
    // A fingerprint with all its energy in the lowest band: a click, spread
    // over every band, looks nothing like it.
    auto velocityOfClick = [] (bool rejectBleed, std::vector<ScopeColumn>& columns)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        FingerprintSnapshot f;
        f.values[0] = 1.0f;
        f.has = true;
        h.proc->setFingerprint (f);
        h.set (ParamIds::fingerprint, rejectBleed ? 1.0f : 0.0f);
        h.set (ParamIds::fpWindow, 5.0f); // 240 samples
        std::vector<MidiEvent> midi;
        h.run (clickTrain (2, 4800, { 1000 }, 0.3f), { 4800 }, &midi);
        columns = drain (*h.proc);
        EXPECT_EQ (h.proc->rejectedCount.load(), rejectBleed ? 1 : 0);
        // With Reject Bleed off the similarity must read below zero, a value apart from a real but
        // poor match.
        EXPECT_LT (h.proc->lastSimilarity.load(), rejectBleed ? 0.5f : 0.0f);
        return noteOnsOf (midi).empty() ? 0 : (int) noteOnsOf (midi)[0].data2;
    };

    std::vector<ScopeColumn> passed, rejected;
    // The two runs differ only in Reject Bleed, so this velocity serves as the expected one for
    // the rejected hit, which has no note to read it from.
    const int v = velocityOfClick (false, passed);
    ASSERT_GT (v, 0);
    EXPECT_EQ (velocityOfClick (true, rejected), 0); // no note

    // 1096 / 240 is column 4 and 1240 / 240 is column 5, so the longer window moves the mark by
    // one column.
    const size_t column = (1000 + 96) / 240; // Reject Bleed off: the scan alone
    EXPECT_EQ (passed[column].mark, v);
    const size_t rejectedColumn = (1000 + 240) / 240;
    EXPECT_EQ (rejected[rejectedColumn].mark, -v); // the same hit, the same velocity, as a cross
}

TEST (Monitoring, FullQueueDropsNewColumnsAndNothingElse)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);

    // 4300 columns with nobody reading: the queue holds 4095 of them.
    const int length = 4300 * 240;
    // The second click falls in column 4200, past the 4095 that fit, so its column is lost while
    // its note and hit count must remain.
    const std::vector<int> clicks = { 1000, 4200 * 240 + 10 };
    std::vector<MidiEvent> midi;
    h.run (clickTrain (2, length, clicks, 0.9f), testsignals::randomBlockSizes (length, 256, 4096, 9), &midi);

    ASSERT_EQ (noteOnsOf (midi).size(), 2u); // the late hit still plays
    EXPECT_EQ (noteOnsOf (midi)[1].sample, clicks[1] + 96);
    EXPECT_EQ (h.proc->hitCount.load(), 2);

    // Oldest first, in portions.
    ScopeColumn first[100];
    ASSERT_EQ (h.proc->readScopeColumns (first, 100), 100);
    EXPECT_EQ (first[(1000 + 96) / 240].mark, (int) noteOnsOf (midi)[0].data2);

    const auto rest = drain (*h.proc);
    EXPECT_EQ (rest.size(), 4095u - 100u);
    // The first hit's mark sits in column 4, among the 100 already taken, so a mark found here
    // could only be the late one.
    for (const auto& c : rest)
        EXPECT_EQ (c.mark, 0); // the late hit's column was dropped

    // Once read, the queue takes columns again.
    EXPECT_EQ (columnsAfter (h, 2400), 10);
    EXPECT_EQ (h.proc->readScopeColumns (first, 0), 0);
    EXPECT_EQ (h.proc->readScopeColumns (nullptr, 10), 0);
}

/*
 * Checks that the note-ons and note-offs from the processor form a valid stream when hits crowd
 * together, when the note changes while one sounds, and when the host prepares again during a held
 * note. Where a test needs several runs, it shifts the later events by the samples already played
 * and joins them into one list. That list goes through a shared validity check and is then
 * compared with exact sample positions.
 */
#include "common/MidiStreamCheck.h"
#include "plugin/ProcessorFixture.h"

using testsignals::clickTrain;
using testsignals::MidiEvent;
using testsignals::randomBlockSizes;

namespace
{
constexpr double rate = 48000.0;
constexpr int window = 96; // the default 2 ms scan at 48 kHz

// Rounds instead of truncating, since the product may land just under a whole number. 36 ms gives
// 1728 samples, 40 ms gives 1920.
int ms (double milliseconds) { return (int) std::lround (milliseconds * 0.001 * rate); }

struct Pattern
{
    const char* what;
    std::vector<int> clicks;
    float retriggerMs;
    float noteLenMs;
    int noteChangeAfterHit; // -1: none; else the note moves to 40 after this hit
};
} // namespace

// Hits closer together than the note length: the key's earlier note must end
// right before the next starts, and the last one keeps its whole length.
TEST (MidiStream, CloseHitsGiveAValidStreamWhateverTheBlockSplit)
{
    // A note lasts 1920 samples. At 36 ms the second hit comes after 1728, so the first note has
    // to be cut by 192; at 40 ms its end and the next note-on share a sample; at 41 ms there is a
    // gap of 48. The retrigger times are shorter than the distances, so every click counts as a
    // hit.
    const Pattern patterns[] = {
        { "pair 36 ms apart", { 1000, 1000 + ms (36) }, 35.0f, 40.0f, -1 },
        { "pair 38 ms apart", { 1000, 1000 + ms (38) }, 35.0f, 40.0f, -1 },
        { "pair 40 ms apart (off and on on one sample)", { 1000, 1000 + ms (40) }, 35.0f, 40.0f, -1 },
        { "pair 41 ms apart", { 1000, 1000 + ms (41) }, 35.0f, 40.0f, -1 },
        { "roll at 30 ms", { 1000, 1000 + ms (30), 1000 + ms (60), 1000 + ms (90), 1000 + ms (120), 1000 + ms (150) },
          5.0f, 40.0f, -1 },
        { "note change between two close hits", { 1000, 1000 + ms (20) }, 5.0f, 40.0f, 0 },
    };
    const int length = 24000;

    for (const auto& p : patterns)
    {
        const int noteLen = ms (p.noteLenMs);
        const auto input = testsignals::accentedClicks (2, length, p.clicks, 0.3f, 0.9f);
        // Note-on positions from the same clicks, played in a single block with notes of 5 ms.
        // That is shorter than the closest pair, 20 ms apart, so no note overlaps another and the
        // positions do not depend on how overlaps are handled.
        std::vector<MidiEvent> reference;
        {
            ProcessorHarness h;
            h.proc->prepareToPlay (rate, length);
            h.set (ParamIds::retrigger, p.retriggerMs);
            h.set (ParamIds::noteLen, 5.0f);
            h.run (input, { length }, &reference);
            reference = noteOnsOf (reference);
            ASSERT_EQ (reference.size(), p.clicks.size()) << p.what;
        }

        // The same input in one piece, in large and in small random blocks, and in blocks of a few
        // samples. A lower bound of 0 lets empty blocks in as well.
        const std::vector<std::vector<int>> splits = { { length },
                                                       randomBlockSizes (length, 0, 4096, 3),
                                                       randomBlockSizes (length, 0, 64, 4),
                                                       randomBlockSizes (length, 1, 3, 5) };
        for (size_t split = 0; split < splits.size(); ++split)
        {
            SCOPED_TRACE (std::string (p.what) + ", split " + std::to_string (split));
            ProcessorHarness h;
            // The first split passes 24000 samples at once, more than the block size announced
            // here, so the stream has to hold up for oversized blocks too.
            h.proc->prepareToPlay (rate, 4096);
            h.set (ParamIds::retrigger, p.retriggerMs);
            h.set (ParamIds::noteLen, p.noteLenMs);
            h.set (ParamIds::channel, 3.0f);

            std::vector<MidiEvent> midi;
            if (p.noteChangeAfterHit < 0)
            {
                h.run (input, splits[split], &midi);
            }
            else
            {
                // Split where the change falls: after the first note-on, before the second hit.
                const int cut = p.clicks[0] + window + 8;
                // The cut is at 1000 + 96 + 8 = 1104: after the first note-on at 1096, before the
                // second click at 1960. Positions in the second run count from its own start,
                // which is why the cut is added to them below.
                juce::AudioBuffer<float> first (2, cut), rest (2, length - cut);
                for (int ch = 0; ch < 2; ++ch)
                {
                    first.copyFrom (ch, 0, input, ch, 0, cut);
                    rest.copyFrom (ch, 0, input, ch, cut, length - cut);
                }
                h.run (first, { cut }, &midi);
                h.set (ParamIds::note, 40.0f);
                std::vector<MidiEvent> later;
                h.run (rest, randomBlockSizes (length - cut, 0, 512, 9), &later);
                for (auto e : later)
                {
                    e.sample += cut;
                    midi.push_back (e);
                }
            }

            expectValidMidiStream (midi);

            // The note-ons sit where they always did: one per hit, where a run
            // with notes too short to overlap puts them.
            const auto ons = noteOnsOf (midi);
            ASSERT_EQ (ons.size(), p.clicks.size());
            for (size_t k = 0; k < ons.size(); ++k)
                EXPECT_EQ (ons[k].sample, reference[k].sample) << "hit " << k;

            // Each note lasts its length, or up to the next note-on of its key.
            const auto notes = pairNotes (midi);
            ASSERT_EQ (notes.size(), ons.size());
            for (size_t k = 0; k < notes.size(); ++k)
            {
                const auto& n = notes[k];
                // For the pair 36 ms apart, the first note starts at 1096 and would end at 3016,
                // but the next one on its key starts at 2824, so it ends there. After a note
                // change the keys differ, and the first note keeps its full length although the
                // second starts at 2056.
                int64_t expectedEnd = n.on + noteLen;
                for (size_t j = k + 1; j < notes.size(); ++j)
                    if (notes[j].key == n.key)
                    {
                        expectedEnd = std::min (expectedEnd, notes[j].on);
                        break;
                    }
                EXPECT_EQ (n.off, expectedEnd) << "note " << k;
            }
            // No later hit can shorten the last note. Even in the roll it ends at 10216, well
            // inside the 24000 samples, so no note-off may still be waiting.
            EXPECT_EQ (notes.back().off - notes.back().on, noteLen);
            EXPECT_EQ (h.proc->getPendingNoteOffCount(), 0u);
        }
    }
}

TEST (MidiStream, OtherKeysKeepNoteOnFirstOnASharedSample)
{
    // The first note's note-off falls on the sample of the second note-on, on
    // another key: that note-off is not moved, and the note-on stays first.
    ProcessorHarness h;
    h.proc->prepareToPlay (rate, 512);
    h.set (ParamIds::noteLen, 100.0f); // 4800 samples
    std::vector<MidiEvent> midi;
    // The first note starts at 1096 and ends 4800 samples later, at 5896. The second click is at
    // 3000 + 2800 = 5800, and its note-on comes 96 samples later, also at 5896.
    h.run (clickTrain (2, 3000, { 1000 }, 0.9f), { 3000 }, &midi);
    h.set (ParamIds::note, 50.0f);
    std::vector<MidiEvent> later;
    h.run (clickTrain (2, 9000, { 2800 }, 0.9f), { 9000 }, &later);
    for (auto e : later)
    {
        e.sample += 3000;
        midi.push_back (e);
    }

    expectValidMidiStream (midi);
    ASSERT_EQ (midi.size(), 4u);
    EXPECT_EQ (midi[1].sample, 5800 + window);
    EXPECT_EQ (midi[2].sample, 5800 + window);
    // The upper four bits of a status byte are the message type, 0x90 for note-on and 0x80 for
    // note-off; the lower four are the channel. The index proves the order: the new key's note-on
    // comes before the old key's note-off.
    EXPECT_EQ (midi[1].status & 0xF0, 0x90);
    EXPECT_EQ (midi[1].data1, 50);
    EXPECT_EQ (midi[2].status & 0xF0, 0x80);
    EXPECT_EQ (midi[2].data1, 38);
}

TEST (MidiStream, ReprepareSendsHeldNoteOffsAtTheStartOfTheNextBlock)
{
    struct Case
    {
        const char* what;
        double newRate;
        bool bypassFirst;
    };
    const Case cases[] = {
        { "same rate, new block size", rate, false },
        { "new rate", 96000.0, false },
        { "bypassed block in between", rate, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (rate, 512);
        // The note starts at 196 and lasts 24000 samples, far beyond the 1024 played, so it is
        // still held when the processor is prepared again.
        h.set (ParamIds::noteLen, 500.0f);
        h.set (ParamIds::channel, 5.0f);
        std::vector<MidiEvent> midi;
        h.run (clickTrain (2, 1024, { 100 }, 0.9f), { 512, 512 }, &midi);
        ASSERT_EQ (noteOnsOf (midi).size(), 1u);
        ASSERT_EQ (h.proc->getPendingNoteOffCount(), 1u);

        h.proc->prepareToPlay (c.newRate, 256);
        // A bypassed block sends nothing, but the note-off it holds back must not be forgotten: it
        // is still due in the first block after the bypass.
        if (c.bypassFirst)
        {
            h.set (ParamIds::bypass, 1.0f);
            std::vector<MidiEvent> bypassed;
            h.run (silence (2, 256), { 256 }, &bypassed);
            EXPECT_TRUE (bypassed.empty());
            h.set (ParamIds::bypass, 0.0f);
        }

        // A hit at the very first sample must not be closed by the old note-off.
        std::vector<MidiEvent> next;
        // The empty block comes first to check that it neither loses the note-off nor causes a
        // second one. Whichever block carries it, its position is 0.
        h.run (silence (2, 256), { 0, 256 }, &next);
        ASSERT_EQ (next.size(), 1u);
        EXPECT_EQ (next[0].sample, 0);
        // Note-off on channel 5, which MIDI counts from zero as 4. It has to match the channel of
        // the held note, or that note would go on sounding.
        EXPECT_EQ (next[0].status, 0x84);
        EXPECT_EQ (next[0].data1, 38);
        EXPECT_EQ (h.proc->getPendingNoteOffCount(), 0u);

        for (const auto& e : next)
            midi.push_back ({ e.sample + 1024, e.status, e.data1, e.data2 });
        expectValidMidiStream (midi);
    }
}

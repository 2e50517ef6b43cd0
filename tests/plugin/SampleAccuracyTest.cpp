#include "plugin/ProcessorFixture.h"

using testsignals::clickTrain;
using testsignals::MidiEvent;
using testsignals::randomBlockSizes;

namespace
{
// Clicks far enough apart for the retrigger hold and bar to have cleared.
const std::vector<int> clicks = { 1000, 9321, 19999, 30000, 40001, 50011, 60000, 70999 };
constexpr int length = 80000;

std::vector<MidiEvent> render (ProcessorHarness& h, const std::vector<int>& blocks)
{
    std::vector<MidiEvent> midi;
    h.run (clickTrain (2, length, clicks, 0.9f), blocks, &midi);
    return midi;
}
} // namespace

TEST (SampleAccuracy, NotesLandOnExactSamplesWhateverTheBlockSizes)
{
    struct Case
    {
        const char* what;
        bool rejectBleed;
        int expectedWindow;
    };
    const Case cases[] = {
        { "scan window only", false, 96 },
        { "fingerprint window (Reject Bleed on)", true, 576 },
    };

    for (const auto& c : cases)
    {
        std::vector<std::vector<MidiEvent>> renders;
        for (const auto& blocks : { std::vector<int> { length }, randomBlockSizes (length, 0, 700, 11),
                                    randomBlockSizes (length, 1, 3, 12), randomBlockSizes (length, 100, 4096, 13) })
        {
            ProcessorHarness h;
            h.proc->prepareToPlay (48000.0, 512);
            h.set (ParamIds::fingerprint, c.rejectBleed ? 1.0f : 0.0f);
            h.set (ParamIds::channel, 16.0f);
            h.set (ParamIds::note, 36.0f);
            h.set (ParamIds::noteLen, 5.0f); // 240 samples
            renders.push_back (render (h, blocks));
            EXPECT_EQ (h.proc->lastBlockSnapshot().analysisWindow, c.expectedWindow) << c.what;
        }

        const auto& midi = renders[0];
        const auto ons = noteOnsOf (midi), offs = noteOffsOf (midi);
        ASSERT_EQ (ons.size(), clicks.size()) << c.what;
        ASSERT_EQ (offs.size(), clicks.size()) << c.what;
        for (size_t k = 0; k < clicks.size(); ++k)
        {
            EXPECT_EQ (ons[k].sample, clicks[k] + c.expectedWindow) << c.what << " hit " << k;
            EXPECT_EQ (ons[k].status, 0x9F);
            EXPECT_EQ (ons[k].data1, 36);
            EXPECT_EQ (offs[k].sample, ons[k].sample + 240) << c.what << " hit " << k;
            EXPECT_EQ (offs[k].status, 0x8F);
            EXPECT_EQ (offs[k].data1, 36);
            EXPECT_EQ (offs[k].data2, 0);
        }

        // Every block split gives the very same MIDI, byte for byte and sample for sample.
        for (size_t r = 1; r < renders.size(); ++r)
        {
            ASSERT_EQ (renders[r].size(), midi.size()) << c.what << " render " << r;
            for (size_t e = 0; e < midi.size(); ++e)
            {
                EXPECT_EQ (renders[r][e].sample, midi[e].sample);
                EXPECT_EQ (renders[r][e].status, midi[e].status);
                EXPECT_EQ (renders[r][e].data1, midi[e].data1);
                EXPECT_EQ (renders[r][e].data2, midi[e].data2);
            }
        }
    }
}

TEST (SampleAccuracy, NoteChangeWhileHeldClosesTheOldNote)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::noteLen, 500.0f); // 24000 samples: still held when the note changes
    h.set (ParamIds::channel, 1.0f);

    std::vector<MidiEvent> midi;
    h.run (clickTrain (2, 4096, { 100 }, 0.9f), { 4096 }, &midi);
    h.set (ParamIds::note, 60.0f);
    h.set (ParamIds::channel, 2.0f);
    h.run (clickTrain (2, 30000, { 10000 }, 0.9f), randomBlockSizes (30000, 1, 1000, 5), &midi);

    const auto ons = noteOnsOf (midi), offs = noteOffsOf (midi);
    ASSERT_EQ (ons.size(), 2u);
    ASSERT_EQ (offs.size(), 1u); // the second note is still held at the end
    EXPECT_EQ (ons[0].status, 0x90);
    EXPECT_EQ (ons[0].data1, 38);
    EXPECT_EQ (ons[1].status, 0x91);
    EXPECT_EQ (ons[1].data1, 60);
    EXPECT_EQ (offs[0].status, 0x80);
    EXPECT_EQ (offs[0].data1, 38);
    EXPECT_EQ (offs[0].sample, 196 + 24000 - 4096); // positions of the second run start at 0
}

TEST (SampleAccuracy, NoteOffOfTheSameKeyBeforeTheNewNoteOnOneSample)
{
    // Note length equal to the distance between two hits: the first note-off and
    // the second note-on fall on one sample. Were the note-on first, the note-off
    // would end the new note at once.
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::noteLen, 100.0f); // 4800 samples
    std::vector<MidiEvent> midi;
    h.run (clickTrain (2, 12000, { 1000, 5800 }, 0.9f), { 12000 }, &midi);

    ASSERT_EQ (midi.size(), 4u);
    EXPECT_EQ (midi[1].sample, 5800 + 96);
    EXPECT_EQ (midi[2].sample, 5800 + 96);
    EXPECT_EQ (midi[1].status & 0xF0, 0x80);
    EXPECT_EQ (midi[2].status & 0xF0, 0x90);
    EXPECT_EQ (midi[3].sample, 5800 + 96 + 4800);
}

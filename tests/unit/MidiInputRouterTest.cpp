/*
 * Sends hand-made MIDI buffers through routeIncomingMidi and checks both of its outputs: the notes
 * it reports for the sampler and the events left in the buffer, which it edits in place. Each call
 * needs a scratch whose room was reserved beforehand, and the size of that room decides whether
 * taken notes can also be removed. Buffers are built from and unpacked into plain positions and
 * bytes, so the checks can compare whole messages.
 */
#include <gtest/gtest.h>

#include "dsp/MidiInputRouter.h"

#include <vector>

namespace
{
struct Event
{
    int pos;
    std::vector<juce::uint8> bytes;
};

juce::MidiBuffer makeBuffer (const std::vector<Event>& events)
{
    juce::MidiBuffer b;
    for (const auto& e : events)
        b.addEvent (e.bytes.data(), (int) e.bytes.size(), e.pos);
    return b;
}

// Iterating a MidiBuffer yields pointers into its own storage, so the bytes are copied out to stay
// valid if the buffer changes later.
std::vector<Event> contents (const juce::MidiBuffer& b)
{
    std::vector<Event> out;
    for (const auto m : b)
        out.push_back ({ m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });
    return out;
}

bool operator== (const Event& a, const Event& b) { return a.pos == b.pos && a.bytes == b.bytes; }
} // namespace

TEST (MidiInputRouter, ModesTakeTheirNotesAndPassEverythingElse)
{
    // The trigger note arrives on channels 10 and 2 and is taken from both, so the channel does
    // not matter. Its two note-offs, at 9 and 11, are neither reported nor passed on. In a block
    // of 32 samples the last index is 31, where the note at 40 ends up.
    const std::vector<Event> input = {
        { 0, { 0xB0, 7, 100 } },   // controller
        { 3, { 0x99, 38, 90 } },   // note-on, the trigger note, channel 10
        { 5, { 0x90, 40, 70 } },   // note-on, another note
        { 7, { 0xC2, 5 } },        // program change
        { 9, { 0x89, 38, 0 } },    // note-off
        { 11, { 0x90, 38, 0 } },   // note-on with velocity 0 is a note-off
        { 40, { 0x91, 38, 127 } }, // beyond the block: clamped onto its last sample
    };

    struct Case
    {
        MidiInMode mode;
        std::vector<int> passedPositions;
        std::vector<IncomingNote> taken;
    };
    const Case cases[] = {
        { MidiInMode::note, { 0, 5, 7 }, { { 3, 90 }, { 31, 127 } } },
        { MidiInMode::any, { 0, 7 }, { { 3, 90 }, { 5, 70 }, { 31, 127 } } },
    };

    for (const auto& c : cases)
    {
        // Routing changes the buffer, so each mode starts from a new one.
        auto midi = makeBuffer (input);
        MidiRoutingScratch scratch;
        scratch.reserve (4096);
        IncomingNote notes[maxIncomingNotesPerBlock];
        const int n = routeIncomingMidi (midi, scratch, c.mode, 38, 32, notes, maxIncomingNotesPerBlock);

        std::vector<int> passed;
        for (const auto& e : contents (midi))
            passed.push_back (e.pos);
        EXPECT_EQ (passed, c.passedPositions) << (int) c.mode;

        // A fatal check, because the loop reads as many entries of both lists as were returned.
        ASSERT_EQ (n, (int) c.taken.size()) << (int) c.mode;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (notes[i].sampleIndex, c.taken[(size_t) i].sampleIndex);
            EXPECT_EQ (notes[i].velocity, c.taken[(size_t) i].velocity);
        }
    }

    // Passed events keep their bytes exactly.
    auto midi = makeBuffer (input);
    MidiRoutingScratch scratch;
    scratch.reserve (4096);
    IncomingNote notes[maxIncomingNotesPerBlock];
    routeIncomingMidi (midi, scratch, MidiInMode::note, 38, 32, notes, maxIncomingNotesPerBlock);
    const auto out = contents (midi);
    // In note mode the survivors are the controller, the note-on for 40 and the program change,
    // which are inputs 0, 2 and 3.
    ASSERT_EQ (out.size(), 3u);
    EXPECT_TRUE (out[0] == input[0]);
    EXPECT_TRUE (out[1] == input[2]);
    EXPECT_TRUE (out[2] == input[3]);
}

TEST (MidiInputRouter, AtMostSixtyFourNotesPerBlock)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
    {
        // Velocities run from 1 to 100, so none is 0 and read as a note-off, and each identifies
        // its note: entry 63 having velocity 64 shows that the first 64 are kept, in order.
        const juce::uint8 on[3] = { 0x90, 38, (juce::uint8) (1 + i) };
        midi.addEvent (on, 3, i);
    }
    MidiRoutingScratch scratch;
    scratch.reserve (4096);
    IncomingNote notes[maxIncomingNotesPerBlock];
    EXPECT_EQ (routeIncomingMidi (midi, scratch, MidiInMode::any, 38, 128, notes, maxIncomingNotesPerBlock), 64);
    EXPECT_EQ (notes[63].velocity, 64);
    EXPECT_TRUE (midi.isEmpty()); // the extra note-ons are dropped, not passed
}

TEST (MidiInputRouter, MidiLargerThanTheScratchKeepsItsNotesAndLosesNothing)
{
    // Taking notes out of a buffer larger than the room reserved for it would
    // allocate on the audio thread: the notes still reach the sampler, and
    // everything, notes included, is passed on as it came.
    const std::vector<Event> input = { { 0, { 0xB0, 7, 100 } }, { 3, { 0x99, 38, 90 } }, { 9, { 0x89, 38, 0 } } };
    auto midi = makeBuffer (input);
    MidiRoutingScratch scratch;
    // The three messages hold 9 bytes of data even before the buffer's own bookkeeping, so 8 bytes
    // cannot hold them.
    scratch.reserve (8);
    IncomingNote notes[maxIncomingNotesPerBlock];
    ASSERT_EQ (routeIncomingMidi (midi, scratch, MidiInMode::note, 38, 32, notes, maxIncomingNotesPerBlock), 1);
    EXPECT_EQ (notes[0].sampleIndex, 3);
    const auto out = contents (midi);
    ASSERT_EQ (out.size(), input.size());
    // Even the trigger note and its note-off stay in the buffer here, though with enough room both
    // would have been removed.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_TRUE (out[i] == input[i]) << i;
}

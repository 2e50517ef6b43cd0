#include "dsp/MidiInputRouter.h"

#include <algorithm>

namespace
{
struct NoteTest
{
    MidiInMode mode;
    int noteNumber;

    // A note event MIDI IN takes for the sampler instead of passing it on.
    bool claims (const juce::MidiMessageMetadata& m, bool& isNoteOn) const noexcept
    {
        const auto* data = m.data;
        const int size = m.numBytes;
        if (size < 3)
            return false;
        const int status = data[0] & 0xF0;
        const int velocity = data[2];
        isNoteOn = status == 0x90 && velocity > 0;
        const bool noteOff = status == 0x80 || (status == 0x90 && velocity == 0);
        if (! isNoteOn && ! noteOff)
            return false;
        return mode != MidiInMode::note || (data[1] & 0x7F) == noteNumber;
    }
};
} // namespace

int routeIncomingMidi (juce::MidiBuffer& midi, MidiRoutingScratch& scratch, MidiInMode mode, int noteNumber,
                       int numSamples, IncomingNote* notes, int maxNotes) noexcept
{
    const NoteTest test { mode, noteNumber };
    int taken = 0;
    bool anyClaimed = false;
    for (const auto metadata : midi)
    {
        bool noteOn = false;
        if (! test.claims (metadata, noteOn))
            continue;
        anyClaimed = true;
        if (noteOn && taken < maxNotes)
            notes[taken++] = { std::clamp (metadata.samplePosition, 0, std::max (0, numSamples - 1)), (int) metadata.data[2] };
    }

    // The host's buffer keeps its own storage: what passes is gathered in the
    // scratch buffer and copied back, which never needs more room than the
    // host's buffer already holds. When the host's MIDI is larger than the
    // scratch buffer, taking the notes out would allocate on the audio
    // thread; they are then left in (played and passed on) rather than lost.
    if (! anyClaimed || midi.data.size() > scratch.capacity)
        return taken;

    auto& kept = scratch.buffer;
    kept.clear();
    for (const auto metadata : midi)
    {
        bool noteOn = false;
        if (! test.claims (metadata, noteOn))
            kept.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition);
    }
    midi.data.clearQuick();
    midi.data.addArray (kept.data);
    return taken;
}

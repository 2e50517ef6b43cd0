#include "dsp/MidiInputRouter.h"

#include <algorithm>

int routeIncomingMidi (juce::MidiBuffer& midi, juce::MidiBuffer& scratch, MidiInMode mode, int noteNumber,
                       int numSamples, IncomingNote* notes, int maxNotes) noexcept
{
    scratch.clear();
    int taken = 0;

    for (const auto metadata : midi)
    {
        const auto* data = metadata.data;
        const int size = metadata.numBytes;
        const int status = size > 0 ? (data[0] & 0xF0) : 0;
        const int velocity = size > 2 ? data[2] : 0;
        const bool noteOn = status == 0x90 && velocity > 0;
        const bool noteOff = status == 0x80 || (status == 0x90 && velocity == 0);
        const bool isNote = (noteOn || noteOff) && size > 2;

        const bool passes = ! isNote || (mode == MidiInMode::note && (data[1] & 0x7F) != noteNumber);
        if (passes)
        {
            scratch.addEvent (data, size, metadata.samplePosition);
            continue;
        }

        if (noteOn && taken < maxNotes)
            notes[taken++] = { std::clamp (metadata.samplePosition, 0, std::max (0, numSamples - 1)), velocity };
    }

    midi.swapWith (scratch);
    return taken;
}

#pragma once

#include "common/LoopingThread.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <functional>

// Plays a signal into the processor on a thread of its own, as a host's
// audio thread does, in blocks of 512 (the signal a whole number of them),
// over and over; `atStart` runs on that thread each time the signal starts
// again, before its first block.
class LoopedPlayback
{
public:
    LoopedPlayback (TolvaneTriggerProcessor& p, const juce::AudioBuffer<float>& signal, std::function<void()> atStart)
        : audio ([this, &p, &signal, atStart]
          {
              if (pos == 0)
                  atStart();
              for (int ch = 0; ch < 2; ++ch)
                  block.copyFrom (ch, 0, signal, ch, pos, 512);
              midi.clear();
              p.processBlock (block, midi);
              pos = (pos + 512) % signal.getNumSamples();
          })
    {
    }

    void stop() { audio.stop(); }

private:
    juce::AudioBuffer<float> block { 2, 512 };
    juce::MidiBuffer midi;
    int pos = 0;
    LoopingThread audio; // last: it starts at once and uses the members above
};

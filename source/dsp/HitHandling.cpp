/*
 * Turns a detected hit into a note-on, a sample voice and display marks, and later sends its
 * note-off. A hit the fingerprint refuses leaves just a count and a scope mark. Accepted hits
 * queue in pendingNoteOffs until sendDueNoteOffs finds them due. Both methods place events at
 * offset i but tell time by samplePosition, so the caller must keep the two in step.
 */
#include "processor/TolvaneTriggerProcessor.h"

#include "dsp/VelocityMapping.h"

namespace
{
juce::uint8 channelNibble (int channel) noexcept
{
    // Channel 10 gives 9; the clamp keeps stray values out of the status bits.
    return (juce::uint8) std::clamp (channel - 1, 0, 15);
}
} // namespace

void TolvaneTriggerProcessor::handleHit (int i, float peak, juce::MidiBuffer& midi) noexcept
{
    const BlockSnapshot& s = snapshot;
    bandAnalyser.stop();

    VelocitySettings vs;
    vs.thresholdDb = s.thresholdDb;
    vs.maxLevelDb = s.maxLevelDb;
    vs.curve = s.curve;
    vs.velMin = s.velMin;
    vs.velMax = s.velMax;
    vs.fixedVelocity = s.fixedVelocity;
    // Computed before the fingerprint check because a rejected mark shows it too.
    const int v = velocityForPeak (peak, vs);

    if (! fingerprintAccepts (s.matchOn, s.matchMin))
    {
        rejectedCount.fetch_add (1);
        scopeColumn.markRejected (v);
        return;
    }

    const juce::uint8 noteOn[3] = { (juce::uint8) (0x90 | channelNibble (s.channel)),
                                    (juce::uint8) (s.note & 0x7F), (juce::uint8) v };
    midi.addEvent (noteOn, 3, i);

    // Normal use stays inside the 256 reserved entries; more pending notes than
    // that means very short retrigger with very long notes, and we would rather
    // grow than drop a note-off and leave a note hanging.
    pendingNoteOffs.push_back ({ samplePosition + s.noteLenSamples, s.note, s.channel });

    triggerSample (v);
    lastVelocity = v;
    hitCount.fetch_add (1);
    scopeColumn.markAccepted (v);
    capture.logHitAndOpenTake (i, v, peak, s.note, s.channel, s.analysisWindow, s.preRoll);
}

void TolvaneTriggerProcessor::sendDueNoteOffs (int i, juce::MidiBuffer& midi) noexcept
{
    if (pendingNoteOffs.empty())
        return;

    // Compacts in place, keeping order: at position 200, due times 100, 300, 200 send two
    // note-offs and keep 300.
    auto keep = pendingNoteOffs.begin();
    for (auto it = pendingNoteOffs.begin(); it != pendingNoteOffs.end(); ++it)
    {
        if (it->dueSample > samplePosition)
        {
            *keep++ = *it;
            continue;
        }

        // Uses the queued note and channel, so changing the settings mid-note still releases the
        // right note.
        const juce::uint8 noteOff[3] = { (juce::uint8) (0x80 | channelNibble (it->channel)),
                                         (juce::uint8) (it->note & 0x7F), 0 };
        midi.addEvent (noteOff, 3, i);
    }
    pendingNoteOffs.erase (keep, pendingNoteOffs.end());
}

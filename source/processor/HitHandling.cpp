/*
 * Turns a detected hit into a velocity and, if the fingerprint accepts it, into a note-on, a
 * sample trigger and a capture entry, then ends the note later. Open notes wait in
 * pendingNoteOffs, with the earliest due time cached beside the list, so a change to the list must
 * also update that time. A hit first ends the sounding note of its key, then queues its own end,
 * which sendDueNoteOffs sends once samplePosition has reached it.
 */
#include "processor/TolvaneTriggerProcessor.h"

#include "dsp/VelocityMapping.h"

#include <algorithm>

namespace
{
juce::uint8 channelNibble (int channel) noexcept
{
    // The status byte carries the channel as 0 to 15 in its low four bits: channel 10 becomes 9,
    // which makes the note-on status 0x99.
    return (juce::uint8) std::clamp (channel - 1, 0, 15);
}
} // namespace

void TolvaneTriggerProcessor::handleHit (int i, float peak, juce::MidiBuffer& midi) noexcept
{
    const BlockSnapshot& s = snapshot;

    VelocitySettings vs;
    vs.thresholdDb = s.thresholdDb;
    vs.maxLevelDb = s.maxLevelDb;
    vs.curve = s.curve;
    vs.velMin = s.velMin;
    vs.velMax = s.velMax;
    vs.fixedVelocity = s.fixedVelocity;
    // Worked out before the fingerprint test because a rejected hit is also drawn with its
    // velocity.
    const int v = velocityForPeak (peak, vs);

    // More than a test: the call also stores the hit's profile and feeds a running learning, so it
    // must happen once per hit.
    if (! fingerprintAccepts (s.matchOn, s.matchMin))
    {
        rejectedCount.fetch_add (1);
        scopeColumn.markRejected (v);
        return;
    }

    // A receiver pairs a note-off with the sounding note of that number, so the
    // earlier note of this key must end before the new one starts; otherwise its
    // late note-off would cut the new note short.
    endSoundingNote (s.note, s.channel, i, midi);

    const juce::uint8 noteOn[3] = { (juce::uint8) (0x90 | channelNibble (s.channel)),
                                    (juce::uint8) (s.note & 0x7F), (juce::uint8) v };
    midi.addEvent (noteOn, 3, i);

    // At most one entry per key and channel, and the reserve covers them all.
    pendingNoteOffs.push_back ({ samplePosition + s.noteLenSamples, s.note, s.channel });
    // Adding an entry can only bring the earliest time forward, so no rescan is needed here.
    earliestNoteOffDue = std::min (earliestNoteOffDue, samplePosition + s.noteLenSamples);

    triggerSample (v);
    lastVelocity = v;
    hitCount.fetch_add (1);
    scopeColumn.markAccepted (v);
    capture.logHitAndOpenTake (i, v, peak, s.note, s.channel, s.analysisWindow, s.preRoll);
}

void TolvaneTriggerProcessor::addNoteOff (const PendingNoteOff& n, int i, juce::MidiBuffer& midi) noexcept
{
    const juce::uint8 noteOff[3] = { (juce::uint8) (0x80 | channelNibble (n.channel)),
                                     (juce::uint8) (n.note & 0x7F), 0 };
    midi.addEvent (noteOff, 3, i);
}

void TolvaneTriggerProcessor::endSoundingNote (int note, int channel, int i, juce::MidiBuffer& midi) noexcept
{
    const auto sameKey = [&] (const PendingNoteOff& n)
    {
        // Compared in the form in which they are sent, so two entries that would give the same
        // MIDI bytes count as one key.
        return (n.note & 0x7F) == (note & 0x7F) && channelNibble (n.channel) == channelNibble (channel);
    };
    const auto it = std::find_if (pendingNoteOffs.begin(), pendingNoteOffs.end(), sameKey);
    if (it == pendingNoteOffs.end())
        return;

    addNoteOff (*it, i, midi);
    pendingNoteOffs.erase (it);
    updateEarliestNoteOffDue();
}

void TolvaneTriggerProcessor::updateEarliestNoteOffDue() noexcept
{
    // With an empty list this maximum stays, meaning that nothing is due.
    earliestNoteOffDue = std::numeric_limits<int64_t>::max();
    for (const auto& n : pendingNoteOffs)
        earliestNoteOffDue = std::min (earliestNoteOffDue, n.dueSample);
}

void TolvaneTriggerProcessor::sendAllNoteOffs (int i, juce::MidiBuffer& midi) noexcept
{
    for (const auto& n : pendingNoteOffs)
        addNoteOff (n, i, midi);
    pendingNoteOffs.clear();
    updateEarliestNoteOffDue();
}

void TolvaneTriggerProcessor::sendDueNoteOffs (int i, juce::MidiBuffer& midi) noexcept
{
    if (pendingNoteOffs.empty())
        return;

    // Compacts in place and keeps the order: at samplePosition 200, due times 100, 250 and 180
    // leave only 250, and the other two are sent.
    auto keep = pendingNoteOffs.begin();
    for (auto it = pendingNoteOffs.begin(); it != pendingNoteOffs.end(); ++it)
    {
        if (it->dueSample > samplePosition)
        {
            *keep++ = *it;
            continue;
        }

        addNoteOff (*it, i, midi);
    }
    pendingNoteOffs.erase (keep, pendingNoteOffs.end());
    updateEarliestNoteOffDue();
}

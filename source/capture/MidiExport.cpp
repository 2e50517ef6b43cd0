/*
 * Turns a copy of the hit log into a MIDI file on disk. The hits are first planned as notes in
 * ticks counted from the start of the first hit's bar, then built into a single track, encoded in
 * memory and written out. Tempo, metre and note values are forced into range during planning, so
 * the later steps use them unchecked. exportMidi runs the whole chain on a live store, stopping
 * its recording first.
 */
#include "capture/MidiExport.h"

#include "capture/ExportFiles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

MidiExportPlan planMidiExport (const HitLogCopy& log, double noteLenMs)
{
    MidiExportPlan plan;
    if (log.hits.empty())
        return plan;

    // Sorted as a copy, because the caller's log is const.
    auto hits = log.hits;
    // Equal positions keep their recorded order.
    std::stable_sort (hits.begin(), hits.end(),
                      [] (const RecordedHit& a, const RecordedHit& b) { return a.ppq < b.ppq; });

    // NaN is tested first, since clamp cannot bring it into range.
    plan.bpm = std::isnan (log.bpm) ? 120.0 : std::clamp (log.bpm, 20.0, 400.0);
    plan.numerator = std::clamp (log.numerator, 1, 32);
    const int d = log.denominator;
    plan.denominator = (d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32) ? d : 4;

    // Tick 0 is the start of the first hit's bar, so the file can be dropped
    // on that bar and line up with the recording.
    const double barLength = plan.numerator * 4.0 / plan.denominator;
    // In 3/4 a bar is 3 quarters, so a first hit at 7.5 gives bar 2, starting at 6, and its note
    // begins 1.5 quarters into the file.
    plan.firstBar = std::max (0, (int) std::floor (std::max (0.0, hits.front().ppq) / barLength));
    const double barStart = plan.firstBar * barLength;

    // 100 ms at 120 bpm is 0.2 quarters; 20 ms would be 0.04 and is raised to 0.125.
    const double noteQuarters = std::max (noteLenMs * 0.001 * plan.bpm / 60.0, 0.125);
    constexpr double oneTick = 1.0 / midiTicksPerQuarterNote;

    // Cut each note one tick before the next hit on the same note and channel,
    // so no receiver sees two overlapping notes of one key.
    std::vector<double> lengths (hits.size());
    // Start of the following hit per channel and note; infinity means there is none.
    std::array<std::array<double, 128>, 16> nextStart;
    for (auto& row : nextStart)
        row.fill (std::numeric_limits<double>::infinity());

    // Runs from last to first, so next already holds the later hit. With hits at 1.0 and 1.1 and a
    // length of 0.2, the first is cut to 0.1 less one tick.
    for (size_t k = hits.size(); k-- > 0;)
    {
        const auto& hit = hits[k];
        auto& next = nextStart[(size_t) std::clamp (hit.channel, 1, 16) - 1][(size_t) std::clamp (hit.note, 0, 127)];
        double length = noteQuarters;
        if (std::isfinite (next))
            length = std::min (noteQuarters, next - hit.ppq - oneTick);
        // Hits at the same position would get a negative length; they keep one tick.
        lengths[k] = std::max (length, oneTick);
        next = hit.ppq;
    }

    plan.notes.reserve (hits.size());
    for (size_t k = 0; k < hits.size(); ++k)
    {
        const auto& hit = hits[k];
        PlannedMidiNote n;
        n.onTick = (int) std::llround ((hit.ppq - barStart) * midiTicksPerQuarterNote);
        // Start and end are rounded separately, so the end is kept at least one tick after the
        // start.
        n.offTick = std::max ((int) std::llround ((hit.ppq - barStart + lengths[k]) * midiTicksPerQuarterNote),
                              n.onTick + 1);
        n.note = std::clamp (hit.note, 0, 127);
        n.channel = std::clamp (hit.channel, 1, 16);
        n.velocity = std::clamp (hit.velocity, 1, 127);
        plan.notes.push_back (n);
    }

    return plan;
}

juce::MidiFile buildMidiFile (const MidiExportPlan& plan, const juce::String& trackName)
{
    juce::MidiMessageSequence track;

    auto addAt = [&track] (juce::MidiMessage m, int tick)
    {
        m.setTimeStamp (tick);
        track.addEvent (m);   // after any event already at this tick
    };

    // Name, metre and tempo go in first, so they stay ahead of a note at tick 0.
    addAt (juce::MidiMessage::textMetaEvent (3, trackName), 0);
    addAt (juce::MidiMessage::timeSignatureMetaEvent (plan.numerator, plan.denominator), 0);
    // Microseconds per quarter note: 120 bpm gives 500000.
    addAt (juce::MidiMessage::tempoMetaEvent ((int) std::llround (60000000.0 / plan.bpm)), 0);

    for (const auto& n : plan.notes)
    {
        addAt (juce::MidiMessage::noteOn (n.channel, n.note, (juce::uint8) n.velocity), n.onTick);
        addAt (juce::MidiMessage::noteOff (n.channel, n.note, (juce::uint8) 0), n.offTick);
    }

    // No matched-pair update: every hit already has its own note-off, and the
    // update would invent an extra note-off where two hits share a tick.

    juce::MidiFile file;
    file.setTicksPerQuarterNote (midiTicksPerQuarterNote);
    file.addTrack (track);
    return file;
}

MidiExportResult writeMidiExport (const HitLogCopy& log, double noteLenMs,
                                  const juce::String& namePrefix, const juce::String& folder,
                                  juce::Time now)
{
    MidiExportResult result;
    if (log.hits.empty())
    {
        result.message = "No hay golpes grabados todavia.";
        return result;
    }

    const auto plan = planMidiExport (log, noteLenMs);
    // Serves as both track name and file name, so characters not allowed in file names are gone
    // from both.
    const auto legalBase = juce::File::createLegalFileName (namePrefix.isEmpty() ? juce::String ("Golpes") : namePrefix);
    const auto midiFile = buildMidiFile (plan, legalBase);

    const auto dir = exportFolderFor (folder);
    if (! ensureFolder (dir))
    {
        result.message = "No se pudo crear la carpeta " + dir.getFullPathName();
        return result;
    }

    const auto file = dir.getChildFile (legalBase + "_" + exportTimeStamp (now) + ".mid");
    const auto cannotWrite = "No se pudo escribir " + file.getFullPathName();

    juce::MemoryOutputStream encoded;
    // Encoding finishes in memory before the disk is touched, so a failure there leaves no file
    // behind.
    if (! midiFile.writeTo (encoded, 0) || ! writeWholeFile (file, encoded.getMemoryBlock()))
    {
        result.message = cannotWrite;
        return result;
    }

    const int count = (int) log.hits.size();
    result.file = file.getFullPathName();
    result.notesWritten = count;
    // Bars count from 0 in the plan and from 1 for the user: firstBar 2 is reported as 3.
    result.bar = plan.firstBar + 1;
    result.message = juce::String (count) + " golpes MIDI a " + juce::String (plan.bpm, 1) + " bpm: "
                   + file.getFileName() + " (soltalo en el compas " + juce::String (result.bar) + ")";
    return result;
}

MidiExportResult exportMidi (CaptureStore& store, double noteLenMs,
                             const juce::String& namePrefix, const juce::String& folder,
                             juce::Time now)
{
    // Must come before the copy: it waits for the audio thread to finish logging. Recording stays
    // off afterwards, even if the export fails.
    store.setRecording (false);
    return writeMidiExport (store.copyHitLog(), noteLenMs, namePrefix, folder, now);
}

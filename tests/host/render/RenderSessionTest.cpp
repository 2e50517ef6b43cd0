/*
 * Renders five drum tracks in one parallel session and then each of them alone, and requires the
 * same MIDI events and the same audio from both. The session and the single runs are built from
 * one table of inputs and one list of common settings, so any difference comes from running the
 * tracks together. The table's order also ties things together: input k is entry k of the report
 * and track k + 1 of the MIDI file.
 */
#include "RenderFixture.h"

#include "common/Signals.h"

using namespace rendertest;

namespace
{
// One track of the session. The name serves as file stem and MIDI track name, and the note is the
// one expected in the output, so it has to be kept in step with any note setting in the track's
// own list. The snare sets none and expects 38.
struct Input
{
    const char* name;
    const char* kind;
    juce::StringArray own; // its settings, after the ones common to all
    int note;
};
} // namespace

// A kick, a snare and three toms in one run, side by side: the multi-track MIDI
// file holds, per input, exactly what a single run of that input sends, and the
// processed audio is the single run's to the byte.
TEST (RenderSession, FiveTracksInParallelEqualFiveSingleRuns)
{
    testsignals::TempFolder tmp;
    const Input inputs[] = {
        { "kick", "kick", { "note=36" }, 36 },
        { "snare", "snare", { "noteLen=60" }, 38 },
        { "tom1", "tom1", { "note=48" }, 48 },
        { "tom2", "tom2", { "note=45" }, 45 },
        { "tom3", "tom3", { "note=41", "channel=11" }, 41 },
    };
    // Both kinds of run start from this list; a setting given to only one of them would break the
    // comparison of events or audio.
    const juce::StringArray common { "--tempo", "100", "--start-bar", "5", "threshold=-24", "channel=10" };

    juce::StringArray session (common);
    // Three jobs for five inputs leave two tracks waiting for a free job, so the test also covers
    // a job taking on a second track.
    session.addArray ({ "--jobs", "3", "--midi", "kit.mid", "--out-dir", "processed", "--report", "kit.json", "--quiet" });
    for (const auto& in : inputs)
    {
        makeDemo (tmp.dir, in.name, in.kind);
        // The order matters: settings that follow a --track belong to that track and override the
        // common ones, as channel=11 does for tom3 over channel=10.
        session.addArray ({ "--track", juce::String (in.name) + ".wav" });
        session.addArray (in.own);
    }
    const auto run = render (tmp.dir, session);
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("session: 5 inputs, 3 at a time")) << run.output;
    EXPECT_TRUE (run.output.contains ("5 tracks at 100.0 bpm, 4/4 (drop it on bar 5)")) << run.output;

    juce::MidiFile kit;
    ASSERT_TRUE (readMidiFile (tmp.dir.getChildFile ("kit.mid"), kit));
    ASSERT_EQ (kit.getNumTracks(), 6); // tempo and metre, then one per input
    EXPECT_EQ (kit.getTimeFormat(), 960);
    juce::MidiMessageSequence tempos, metres;
    kit.findAllTempoEvents (tempos);
    kit.findAllTimeSigEvents (metres);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    // At 100 bpm a quarter note lasts 60 / 100 = 0.6 s.
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 0.6, 1.0e-9);
    ASSERT_EQ (metres.getNumEvents(), 1);

    const auto report = juce::JSON::parse (tmp.dir.getChildFile ("kit.json"));
    ASSERT_EQ (report["inputs"].size(), 5);
    EXPECT_EQ (report["outputs"][0].toString(), tmp.dir.getChildFile ("kit.mid").getFullPathName());

    for (int k = 0; k < 5; ++k)
    {
        const auto& in = inputs[k];
        const juce::String name (in.name);
        juce::StringArray single (common);
        single.addArray ({ "--in", name + ".wav", "--midi", "single-" + name + ".mid", "--out", "single-" + name + ".wav" });
        single.addArray (in.own);
        const auto one = render (tmp.dir, single);
        ASSERT_EQ (one.status, 0) << one.output;

        juce::MidiFile alone;
        ASSERT_TRUE (readMidiFile (tmp.dir.getChildFile ("single-" + name + ".mid"), alone));
        // A single run's file has just one track, so its events are read from track 0, while the
        // session's start at track 1, after the tempo track.
        ASSERT_EQ (alone.getNumTracks(), 1);

        EXPECT_EQ (trackName (kit, k + 1), name);
        const auto events = trackEvents (kit, k + 1);
        EXPECT_EQ (events, trackEvents (alone, 0)) << name;

        // Every hit of the input, on its own note.
        juce::StringArray onsets;
        // The demo's own onset list is an independent count: comparing the two renders alone would
        // miss a hit that both of them dropped.
        tmp.dir.getChildFile (name + ".txt").readLines (onsets);
        onsets.removeEmptyStrings();
        int noteOns = 0;
        for (const auto& e : events)
            if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0)
            {
                ++noteOns;
                EXPECT_EQ (e.bytes[1], in.note) << name;
                // The channel in the status byte counts from 0, so channel 11 appears as 10 and
                // the common channel 10 as 9.
                EXPECT_EQ (e.bytes[0] & 0x0F, name == "tom3" ? 10 : 9) << name;
            }
        EXPECT_EQ (noteOns, onsets.size()) << name;

        juce::MemoryBlock sessionAudio, singleAudio;
        ASSERT_TRUE (tmp.dir.getChildFile ("processed/" + name + ".wav").loadFileAsData (sessionAudio));
        ASSERT_TRUE (tmp.dir.getChildFile ("single-" + name + ".wav").loadFileAsData (singleAudio));
        // Whole files are compared, headers included, so a differing length or sample format fails
        // as well as a differing sample.
        EXPECT_TRUE (sessionAudio == singleAudio) << name;

        const auto entry = report["inputs"][k];
        EXPECT_EQ (entry["name"].toString(), name);
        EXPECT_EQ (entry["hits"].size(), noteOns);
        EXPECT_EQ (entry["outputs"][0].toString(), tmp.dir.getChildFile ("processed/" + name + ".wav").getFullPathName());
    }
}

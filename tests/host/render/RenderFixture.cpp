/*
 * Builds shell commands for the renderer, runs them and collects status and output, then reads
 * event lists and MIDI files back into vectors that tests can compare. Both ways of running share
 * one command builder and keep status -1 when the shell cannot be started.
 */
#include "RenderFixture.h"

namespace rendertest
{
namespace
{
juce::String quoted (const juce::String& s)
{
    // Nothing is expanded inside single quotes. A quote in the text closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    return "'" + s.replace ("'", "'\\''") + "'";
}

juce::String commandLine (const juce::File& dir, const juce::StringArray& args, const juce::String& shellFirst,
                          bool namePlugin)
{
    // shellFirst goes in unquoted so that the shell acts on it. A complete command there must
    // bring its own separator, as in "ulimit -f 8 &&".
    juce::String command = "cd " + quoted (dir.getFullPathName()) + " && " + shellFirst + " " + quoted (TOLVANE_RENDER);
    if (namePlugin)
        command << " --plugin " << quoted (TOLVANE_BUILT_VST3);
    for (const auto& a : args)
        command << " " << quoted (a);
    return command;
}
} // namespace

Run render (const juce::File& dir, const juce::StringArray& args, const juce::String& shellFirst, bool namePlugin)
{
    auto command = commandLine (dir, args, shellFirst, namePlugin);
    // Not the shell's last word: a renderer killed by a signal then shows as 128 + the signal.
    command << "; exit $?";

    juce::ChildProcess child;
    Run run;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", command }))
        return run;
    // Reading comes before waiting, since a child that fills the pipe would otherwise block and
    // never end. The time limit therefore starts only once the output has closed.
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    run.status = (int) child.getExitCode();
    return run;
}

SplitRun renderApart (const juce::File& dir, const juce::StringArray& args, bool namePlugin)
{
    // The file is deleted when this object goes out of scope, so its text must be loaded before
    // the return.
    const juce::TemporaryFile errors;
    auto command = commandLine (dir, args, {}, namePlugin);
    // The redirection applies to the renderer alone, not to the cd before it.
    command << " 2> " << quoted (errors.getFile().getFullPathName()) << "; exit $?";

    juce::ChildProcess child;
    SplitRun run;
    if (! child.start (juce::StringArray { "/bin/sh", "-c", command }, juce::ChildProcess::wantStdOut))
        return run;
    run.out = child.readAllProcessOutput();
    child.waitForProcessToFinish (120000);
    run.status = (int) child.getExitCode();
    run.err = errors.getFile().loadFileAsString();
    return run;
}

juce::File makeDemo (const juce::File& dir, const juce::String& name, const juce::String& kind, int bars)
{
    const auto file = dir.getChildFile (name + ".wav");
    juce::ChildProcess child;
    child.start (juce::StringArray { TOLVANE_MAKE_DEMO, file.getFullPathName(), dir.getChildFile (name + ".txt").getFullPathName(),
                                     "48000", kind, juce::String (bars) });
    child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    // A failure is recorded without stopping, so the caller still gets the path.
    EXPECT_EQ (child.getExitCode(), 0u) << kind;
    return file;
}

// Each line is a decimal sample followed by hexadecimal bytes: "4800 99 24 7f" gives sample 4800
// and bytes 0x99, 0x24 and 0x7f. A missing file gives an empty list.
std::vector<Event> readEventList (const juce::File& file)
{
    std::vector<Event> events;
    juce::StringArray lines;
    file.readLines (lines);
    for (const auto& line : lines)
    {
        const auto tokens = juce::StringArray::fromTokens (line, " ", {});
        if (tokens.isEmpty())
            continue;
        Event e { tokens[0].getLargeIntValue(), {} };
        for (int i = 1; i < tokens.size(); ++i)
            e.bytes.push_back ((uint8_t) tokens[i].getHexValue32());
        events.push_back (e);
    }
    return events;
}

bool readMidiFile (const juce::File& file, juce::MidiFile& smf)
{
    juce::FileInputStream in (file);
    // A file that cannot be opened leaves smf untouched.
    return in.openedOk() && smf.readFrom (in);
}

// Here the sample field holds the timestamp in ticks, as read from the file. Timestamps already
// converted to seconds would lose their fractions in the cast. A track number out of range gives
// an empty list.
std::vector<Event> trackEvents (const juce::MidiFile& smf, int track)
{
    std::vector<Event> events;
    if (const auto* seq = smf.getTrack (track))
        for (const auto* h : *seq)
            if (! h->message.isMetaEvent())
            {
                const auto* data = h->message.getRawData();
                events.push_back ({ (int64_t) h->message.getTimeStamp(),
                                    std::vector<uint8_t> (data, data + h->message.getRawDataSize()) });
            }
    return events;
}

// The first name event wins; a track without one, or no such track, gives an empty string.
juce::String trackName (const juce::MidiFile& smf, int track)
{
    if (const auto* seq = smf.getTrack (track))
        for (const auto* h : *seq)
            if (h->message.isTrackNameEvent())
                return h->message.getTextFromTextMetaEvent();
    return {};
}
} // namespace rendertest

/*
 * Checks the MIDI export of recorded hits in two stages: first the plan, where hit positions
 * become ticks and the tempo, metre and notes are brought into range, then the written file, which
 * is read back and compared event by event. Small builders supply the logs, and the events read
 * back are reduced to ticks and raw bytes so that they compare exactly and print readably. A fixed
 * export time makes file names and messages predictable. A failed export must give a message, an
 * empty path and zero notes.
 */
#include <gtest/gtest.h>

#include "CaptureTestSupport.h"
#include "capture/MidiExport.h"
#include "common/FileSizeLimit.h"

namespace
{
// With the defaults a bar is four quarter notes and a quarter note lasts 500 ms; the expected
// ticks of the cases that use them depend on this.
HitLogCopy logOf (std::vector<RecordedHit> hits, double bpm = 120.0, int numerator = 4, int denominator = 4)
{
    HitLogCopy log;
    log.hits = std::move (hits);
    log.bpm = bpm;
    log.numerator = numerator;
    log.denominator = denominator;
    return log;
}

// Three hits on the same note: 17.5, then two at 18.0 told apart by velocity.
HitLogCopy barFiveLog()
{
    // The fields are position in quarter notes, velocity, note and channel. The list is not in
    // position order, so the export has to sort it, and the two hits at 18.0 must stay with
    // velocity 20 before velocity 30.
    return logOf ({ { 18.0, 20, 38, 10 }, { 17.5, 10, 38, 10 }, { 18.0, 30, 38, 10 } });
}

// Holds the whole raw message, so a comparison covers status, channel, data and meta contents
// alike.
struct Event
{
    int tick;
    std::vector<juce::uint8> bytes;
    bool operator== (const Event& o) const { return tick == o.tick && bytes == o.bytes; }
};

// GoogleTest finds this operator through the namespace of Event and prints differing events with
// it; otherwise a failure would show only the bytes of the object.
std::ostream& operator<< (std::ostream& os, const Event& e)
{
    os << "@" << e.tick << ":";
    // The cast matters because a juce::uint8 would print as a character. Going back to decimal
    // after each byte keeps the next event's tick decimal.
    for (auto b : e.bytes)
        os << " " << std::hex << (int) b << std::dec;
    return os;
}

std::vector<Event> eventsOf (const juce::MidiMessageSequence& track)
{
    std::vector<Event> out;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        // The bytes are copied, so the result does not depend on the track staying alive. Time
        // stamps are still in ticks, as nothing converts them to seconds, so the cast to int loses
        // nothing.
        out.push_back ({ (int) m.getTimeStamp(),
                         std::vector<juce::uint8> (m.getRawData(), m.getRawData() + m.getRawDataSize()) });
    }
    return out;
}

// Reads a written file back exactly as stored, without invented note-offs.
juce::MidiFile readBack (const juce::File& file)
{
    juce::MidiFile midi;
    juce::FileInputStream in (file);
    // ASSERT macros return without a value and so cannot be used in a function that returns one.
    // After a failure here the caller still receives a MidiFile, possibly without tracks.
    EXPECT_TRUE (in.openedOk());
    EXPECT_TRUE (midi.readFrom (in, false));
    return midi;
}
} // namespace

// Ticks run at 960 per quarter note from the start of the bar that holds the earliest hit, and
// firstBar counts from zero. The length in milliseconds is converted at the limited tempo, raised
// to at least 120 ticks, then cut to end one tick before the next hit on the same note and
// channel, though a note keeps at least one tick.
TEST (MidiExport, PlanPlacesTempoMetreAndNotes)
{
    struct Note { int on, off, note, channel, velocity; };
    struct Case
    {
        const char* name;
        HitLogCopy log;
        double noteLenMs;
        double bpm; int numerator, denominator, firstBar;
        std::vector<Note> notes;
    };
    // In the first case 17.5 lies in the bar starting at 16, so it lands on 1.5 x 960 = 1440. At
    // 120 bpm 40 ms is 76.8 ticks, so the minimum of 120 applies and the note ends at 1560. In the
    // second, a quarter note at 400 bpm lasts 150 ms, which gives 40 / 150 x 960 = 256. In the
    // fourth, 500 ms is 960 ticks, but the hit at tick 10 cuts the first note to 9, while the hits
    // at 5 and 6 differ in note or channel and cut nothing.
    const Case cases[] = {
        { "bar 5 in 4/4; equal positions keep their order; a shared tick gives one tick",
          barFiveLog(), 40.0, 120.0, 4, 4, 4,
          { { 1440, 1560, 38, 10, 10 }, { 1920, 1921, 38, 10, 20 }, { 1920, 2040, 38, 10, 30 } } },
        { "tempo above 400 and an odd denominator",
          logOf ({ { 0.0, 100, 38, 10 } }, 600.0, 7, 12), 40.0, 400.0, 7, 4, 0,
          { { 0, 256, 38, 10, 100 } } },   // 40 ms at 400 bpm
        { "numerator 0; tempo below 20, where 40 ms is less than the 0.125 quarter-note minimum",
          logOf ({ { 9.0, 100, 38, 10 } }, 5.0, 0, 4), 40.0, 20.0, 1, 4, 9,
          { { 0, 120, 38, 10, 100 } } },
        { "cut one tick before the next hit on the same note and channel only",
          logOf ({ { 0.0, 90, 38, 10 }, { 10.0 / 960.0, 91, 38, 10 }, { 5.0 / 960.0, 92, 36, 10 },
                   { 6.0 / 960.0, 93, 38, 9 } }, 120.0, 4, 4), 500.0, 120.0, 4, 4, 0,
          { { 0, 9, 38, 10, 90 }, { 5, 965, 36, 10, 92 }, { 6, 966, 38, 9, 93 }, { 10, 970, 38, 10, 91 } } },
        { "out-of-range note, channel and velocity are clamped",
          logOf ({ { 1.0, 0, 200, 0 } }, 120.0, 4, 4), 40.0, 120.0, 4, 4, 0,
          { { 960, 1080, 127, 1, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = planMidiExport (c.log, c.noteLenMs);
        EXPECT_DOUBLE_EQ (plan.bpm, c.bpm);
        EXPECT_EQ (plan.numerator, c.numerator);
        EXPECT_EQ (plan.denominator, c.denominator);
        EXPECT_EQ (plan.firstBar, c.firstBar);
        // Stops here on a different count, since the loop indexes both lists by the expected size.
        ASSERT_EQ (plan.notes.size(), c.notes.size());
        for (size_t k = 0; k < c.notes.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_EQ (plan.notes[k].onTick, c.notes[k].on);
            EXPECT_EQ (plan.notes[k].offTick, c.notes[k].off);
            EXPECT_EQ (plan.notes[k].note, c.notes[k].note);
            EXPECT_EQ (plan.notes[k].channel, c.notes[k].channel);
            EXPECT_EQ (plan.notes[k].velocity, c.notes[k].velocity);
        }
    }
}

TEST (MidiExport, WrittenFileParsesBackIntoExactlyTheExpectedEvents)
{
    struct Case
    {
        const char* name;
        HitLogCopy log;
        std::vector<Event> expected;
        juce::String message;
    };
    // The metre event stores the denominator as a power of two, so 4 appears as 2, and the tempo
    // event stores microseconds per quarter note: 60000000 / 400 = 150000. In the second case the
    // bar is worked out with the corrected metre: in 7/4 position 3.0 is in the first bar, at tick
    // 2880, whereas a 7/12 bar of 2.33 quarter notes would put it in the second. The message gives
    // the limited tempo and counts bars from one.
    const Case cases[] = {
        { "120 bpm, 4/4, bar 5", barFiveLog(),
          { { 0, { 0xff, 0x03, 6, 'G', 'o', 'l', 'p', 'e', 's' } },
            { 0, { 0xff, 0x58, 0x04, 4, 2, 1, 96 } },
            { 0, { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 } },   // 500000 us
            { 1440, { 0x99, 38, 10 } }, { 1560, { 0x89, 38, 0 } },
            { 1920, { 0x99, 38, 20 } }, { 1920, { 0x99, 38, 30 } },
            { 1921, { 0x89, 38, 0 } }, { 2040, { 0x89, 38, 0 } },
            { 2040, { 0xff, 0x2f, 0x00 } } },
          "3 golpes MIDI a 120.0 bpm: Golpes_20240315-134530.mid (soltalo en el compas 5)" },
        { "600 bpm in 7/12", logOf ({ { 3.0, 64, 36, 1 } }, 600.0, 7, 12),
          { { 0, { 0xff, 0x03, 6, 'G', 'o', 'l', 'p', 'e', 's' } },
            { 0, { 0xff, 0x58, 0x04, 7, 2, 1, 96 } },
            { 0, { 0xff, 0x51, 0x03, 0x02, 0x49, 0xf0 } },   // 150000 us
            { 2880, { 0x90, 36, 64 } }, { 3136, { 0x80, 36, 0 } },
            { 3136, { 0xff, 0x2f, 0x00 } } },
          "1 golpes MIDI a 400.0 bpm: Golpes_20240315-134530.mid (soltalo en el compas 1)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        const auto result = writeMidiExport (c.log, 40.0, "", temp.dir.getFullPathName(), fixedExportTime());

        const auto file = temp.dir.getChildFile ("Golpes_" + juce::String (fixedExportStamp()) + ".mid");
        EXPECT_EQ (result.file, file.getFullPathName());
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.notesWritten, (int) c.log.hits.size());

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const juce::uint8 header[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xc0 };
        // Without this check a short file would make memcmp read past the loaded bytes.
        ASSERT_GE (bytes.getSize(), sizeof (header));
        EXPECT_EQ (std::memcmp (bytes.getData(), header, sizeof (header)), 0) << "format 0, one track, 960 ticks";

        const auto midi = readBack (file);
        ASSERT_EQ (midi.getNumTracks(), 1);
        EXPECT_EQ (eventsOf (*midi.getTrack (0)), c.expected);
    }
}

TEST (MidiExport, NamesComeFromThePrefixMadeLegal)
{
    struct Case { juce::String prefix, fileBase; };
    // An empty prefix falls back to the default name, and characters not allowed in file names are
    // dropped rather than replaced.
    const Case cases[] = { { "", "Golpes" }, { "a/b:c", "abc" }, { "Caja", "Caja" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        TempFolder temp;
        const auto result = writeMidiExport (barFiveLog(), 40.0, c.prefix, temp.dir.getFullPathName(), fixedExportTime());
        const auto file = temp.dir.getChildFile (c.fileBase + "_" + fixedExportStamp() + ".mid");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (result.file, file.getFullPathName());
        const auto midi = readBack (file);
        // The track name comes first in the track and must match the cleaned file base, not the
        // prefix as given.
        const auto& first = midi.getTrack (0)->getEventPointer (0)->message;
        EXPECT_TRUE (first.isTrackNameEvent());
        EXPECT_EQ (first.getTextFromTextMetaEvent(), c.fileBase);
    }
}

TEST (MidiExport, FailuresReportTheirMessageAndWriteNothing)
{
    TempFolder temp;
    const auto blocker = temp.dir.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // A path below a plain file can never become a folder, so creating it fails whatever the
    // user's permissions.
    const auto unreachable = blocker.getChildFile ("sub");

    // A folder carrying the target file's name must survive the export.
    const auto occupied = temp.dir.getChildFile ("occupied");
    const auto folderNamedLikeTheFile = occupied.getChildFile (juce::String ("Golpes_") + fixedExportStamp() + ".mid");
    ASSERT_TRUE (folderNamedLikeTheFile.createDirectory().wasOk());
    ASSERT_TRUE (folderNamedLikeTheFile.getChildFile ("keep.txt").replaceWithText ("keep"));

    struct Case { const char* name; HitLogCopy log; juce::String folder, message; };
    // The first case has a usable folder, so the empty log alone causes its failure.
    const Case cases[] = {
        { "no hits", logOf ({}), temp.dir.getFullPathName(), "No hay golpes grabados todavia." },
        { "folder cannot be made", barFiveLog(), unreachable.getFullPathName(),
          "No se pudo crear la carpeta " + unreachable.getFullPathName() },
        { "a folder has the file's name", barFiveLog(), occupied.getFullPathName(),
          "No se pudo escribir " + folderNamedLikeTheFile.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = writeMidiExport (c.log, 40.0, "", c.folder, fixedExportTime());
        EXPECT_EQ (result.message, c.message);
        EXPECT_TRUE (result.file.isEmpty());
        EXPECT_EQ (result.notesWritten, 0);
        // A failed export leaves the bar at 1, not 0, because bars in the result count from one.
        EXPECT_EQ (result.bar, 1);
    }
    EXPECT_TRUE (folderNamedLikeTheFile.getChildFile ("keep.txt").existsAsFile());
}

TEST (MidiExport, ExportingAgainInTheSameSecondReplacesTheFileWhole)
{
    TempFolder temp, fresh;
    // One hit makes a shorter file than the three written first, so any tail left over from the
    // first export would show in the comparison with the fresh copy.
    const auto single = logOf ({ { 4.0, 99, 38, 10 } });
    writeMidiExport (barFiveLog(), 40.0, "", temp.dir.getFullPathName(), fixedExportTime());
    const auto result = writeMidiExport (single, 40.0, "", temp.dir.getFullPathName(), fixedExportTime());
    writeMidiExport (single, 40.0, "", fresh.dir.getFullPathName(), fixedExportTime());

    juce::MemoryBlock overwritten, written;
    ASSERT_TRUE (juce::File (result.file).loadFileAsData (overwritten));
    ASSERT_TRUE (fresh.dir.getChildFile (juce::File (result.file).getFileName()).loadFileAsData (written));
    EXPECT_EQ (overwritten, written);
}

TEST (MidiExport, AFileCutShortByAFullDiskIsRemovedAndReported)
{
    TempFolder disk;
    FileSizeLimit limit (16 * 1024);
    // Without a working limit the large file would simply be written, and the checks below would
    // fail for the wrong reason.
    ASSERT_TRUE (limit.active);

    // Four thousand hits make a file of about 32 KB: it cannot fit.
    std::vector<RecordedHit> hits;
    // Hits are 240 ticks apart and last 120, so each note-on and note-off takes one byte of delta
    // time and three of message: 8 bytes a hit, 32000 in all. Velocities cycle through 1 to 127
    // and never reach 0.
    for (int k = 0; k < 4000; ++k)
        hits.push_back ({ 4.0 + 0.25 * k, 1 + k % 127, 38, 10 });
    const auto result = writeMidiExport (logOf (hits), 40.0, "", disk.dir.getFullPathName(), fixedExportTime());

    const auto file = disk.dir.getChildFile (juce::String ("Golpes_") + fixedExportStamp() + ".mid");
    EXPECT_EQ (result.message, "No se pudo escribir " + file.getFullPathName());
    EXPECT_TRUE (result.file.isEmpty());
    EXPECT_EQ (result.notesWritten, 0);
    // The part that did fit must not stay behind as a truncated MIDI file.
    EXPECT_FALSE (file.exists());

    // A log that fits is written whole afterwards.
    EXPECT_EQ (writeMidiExport (barFiveLog(), 40.0, "", disk.dir.getFullPathName(), fixedExportTime()).notesWritten, 3);
}

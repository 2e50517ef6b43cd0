/*
 * Checks how captured takes become a set of sample files: grouping by velocity, trimming, fading,
 * writing WAV files and assigning them to slots. The planning, trimming and fade tests call one
 * function each on data built by hand. The others build synthetic takes, run createSampleSet into
 * a temporary folder and compare the files, the result and the slot calls recorded by a SlotLog.
 * Export time is passed in as a constant, so folder names are predictable. Takes are named by
 * their position in the input vector, so the order of the velocity lists matters to the expected
 * tables.
 */
#include <gtest/gtest.h>

#include "CaptureTestSupport.h"
#include "capture/SampleSetCreation.h"
#include "common/FileSizeLimit.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>

namespace
{
// The sample counts written out below hold only at this rate: 3 ms is 144 samples, 5 ms is 240, 20
// ms is 960 and the 48-sample fade-in is 1 ms.
constexpr double rate = 48000.0;

// A take as the store leaves it: 3 ms of pre-roll, then a decaying tone that
// falls below the quiet level after about `soundLength` samples. Around the
// tone the take holds `quietFloor`, a level too quiet to count as sound.
CaptureTake makeTake (int velocity, int soundLength = 3000, int length = 6000, int capacity = 48000, float quietFloor = 0.0f)
{
    // The buffers are longer than the take, as `length` says how much of them counts; `length`
    // must not exceed `capacity`, or the fills run past the end. The tone's envelope falls in a
    // straight line from 1 towards 0.2 and then stops, so with the defaults its last sample is 144
    // + 3000 - 1 = 3143. A tone that would pass `length` is cut there.
    CaptureTake take;
    take.left.assign ((size_t) capacity, 0.0f);
    take.right.assign ((size_t) capacity, 0.0f);
    std::fill (take.left.begin(), take.left.begin() + length, quietFloor);
    // The right channel is the left one inverted and scaled by 0.75, in the floor as in the tone,
    // so a swapped or copied channel shows in the comparisons.
    std::fill (take.right.begin(), take.right.begin() + length, -0.75f * quietFloor);
    take.length = length;
    take.onsetOffset = 144;
    take.velocity = velocity;
    // This is the nominal level, not a measured one: the envelope and the sine's phase can keep
    // the actual samples below it.
    take.peak = velocity / 127.0f;
    const float level = velocity / 127.0f;
    for (int i = take.onsetOffset; i < take.onsetOffset + soundLength && i < length; ++i)
    {
        const float s = level * (float) std::sin (0.05 * i) * (0.2f + 0.8f * (1.0f - (float) (i - take.onsetOffset) / (float) soundLength));
        take.left[(size_t) i] = s;
        take.right[(size_t) i] = -0.75f * s;
    }
    return take;
}

// Takes keep the order of the list, so with 60, 10, 90, 20 the take of velocity 20 has index 3.
std::vector<CaptureTake> takesWithVelocities (std::initializer_list<int> velocities, float quietFloor = 0.0f)
{
    std::vector<CaptureTake> takes;
    for (int v : velocities)
        takes.push_back (makeTake (v, 3000, 6000, 48000, quietFloor));
    return takes;
}

std::vector<SampleTakeEntry> entriesWithVelocities (std::initializer_list<int> velocities)
{
    // Each entry carries its own position as the take index and the same third value, so entries
    // differ only in index and velocity.
    std::vector<SampleTakeEntry> entries;
    int t = 0;
    for (int v : velocities)
        entries.push_back ({ t++, v, 1000 });
    return entries;
}

// Records what the creation does to the slots.
struct SlotLog
{
    // The maps keep the last value set for a slot, while `cleared` keeps order and repeats.
    // `calls` counts every operation, so zero means that no slot was touched.
    std::map<int, juce::File> loaded;
    std::vector<int> cleared;
    std::map<int, std::pair<int, int>> ranges;
    std::map<int, float> gains, tunings;
    int calls = 0;

    SlotOperations operations()
    {
        // The lambdas hold a pointer to this log, so it must stay alive and in place for as long
        // as the operations may be called.
        SlotOperations ops;
        ops.loadSample = [this] (int s, const juce::File& f) { loaded[s] = f; ++calls; };
        ops.clearSlot = [this] (int s) { cleared.push_back (s); ++calls; };
        ops.setVelocityRange = [this] (int s, int lo, int hi) { ranges[s] = { lo, hi }; ++calls; };
        ops.setGainDb = [this] (int s, float g) { gains[s] = g; ++calls; };
        ops.setTuneSemitones = [this] (int s, float t) { tunings[s] = t; ++calls; };
        return ops;
    }
};

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // The released stream passes to the format: the reader owns it on success, and the `true` has
    // it deleted if the header cannot be read. The file stays open until the reader goes.
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

juce::String stampedFolder (const juce::String& base)
{
    // Must match the time the tests pass as fixedExportTime(), as this is the folder name the
    // creation is expected to derive from it.
    return base + "_" + fixedExportStamp();
}
} // namespace

TEST (SampleSet, PlanSplitsLayersAndPicksVariations)
{
    using Range = std::pair<int, int>;
    struct Chosen { int layer, roundRobin, velocity; };
    struct Case
    {
        const char* name;
        std::vector<SampleTakeEntry> entries;
        int layers, roundRobins;
        int expectedLayers, expectedRoundRobins;
        std::vector<int> medians;
        std::vector<Range> ranges;
        std::vector<Chosen> chosen;
    };
    // In the first case the sorted takes fall into 10-30, 40-60 and 70-100. An even group gives
    // its lower middle value, so the medians are 20, 50 and 80, and the bounds lie halfway between
    // them: (20 + 50) / 2 = 35 and (50 + 80) / 2 = 65. Variations go outwards from the median and
    // a tie takes the softer one: 20, then 10 rather than 30. A layer with too few takes gives
    // fewer samples, so the last case has three samples for four variations.
    const Case cases[] = {
        { "ten takes, three layers, two variations",
          entriesWithVelocities ({ 60, 10, 90, 20, 100, 30, 40, 70, 50, 80 }), 3, 2, 3, 2,
          { 20, 50, 80 }, { { 1, 35 }, { 36, 65 }, { 66, 127 } },
          { { 0, 0, 20 }, { 0, 1, 10 }, { 1, 0, 50 }, { 1, 1, 40 }, { 2, 0, 80 }, { 2, 1, 70 } } },
        { "four by four is held to eight",
          entriesWithVelocities ({ 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80 }), 4, 4, 4, 2,
          { 10, 30, 50, 70 }, { { 1, 20 }, { 21, 40 }, { 41, 60 }, { 61, 127 } },
          { { 0, 0, 10 }, { 0, 1, 5 }, { 1, 0, 30 }, { 1, 1, 25 }, { 2, 0, 50 }, { 2, 1, 45 }, { 3, 0, 70 }, { 3, 1, 65 } } },
        { "two takes, three layers asked",
          entriesWithVelocities ({ 90, 30 }), 3, 2, 2, 2,
          { 30, 90 }, { { 1, 60 }, { 61, 127 } },
          { { 0, 0, 30 }, { 1, 0, 90 } } },
        { "equal medians give crossed bounds",
          entriesWithVelocities ({ 100, 100, 100 }), 3, 1, 3, 1,
          { 100, 100, 100 }, { { 1, 100 }, { 101, 100 }, { 101, 127 } },
          { { 0, 0, 100 }, { 1, 0, 100 }, { 2, 0, 100 } } },
        { "arguments out of range are clamped",
          entriesWithVelocities ({ 64, 32, 96 }), 0, 9, 1, 4,
          { 64 }, { { 1, 127 } },
          { { 0, 0, 64 }, { 0, 1, 32 }, { 0, 2, 96 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto plan = planSampleSet (c.entries, c.layers, c.roundRobins);
        EXPECT_EQ (plan.layers, c.expectedLayers);
        EXPECT_EQ (plan.roundRobins, c.expectedRoundRobins);
        EXPECT_EQ (plan.medians, c.medians);
        EXPECT_EQ (plan.layerRanges, c.ranges);
        // Stops here on a mismatch, because the loop below indexes both lists with one counter.
        ASSERT_EQ (plan.samples.size(), c.chosen.size());
        for (size_t k = 0; k < c.chosen.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_EQ (plan.samples[k].layer, c.chosen[k].layer);
            EXPECT_EQ (plan.samples[k].roundRobin, c.chosen[k].roundRobin);
            EXPECT_EQ (plan.samples[k].velocity, c.chosen[k].velocity);
            // The entries are not sorted by velocity, so an index into a sorted copy would find
            // another take here. Velocity 20 in the first case must lead back to entry 3.
            EXPECT_EQ (c.entries[(size_t) plan.samples[k].take].velocity, c.chosen[k].velocity) << "take index kept";
        }
    }
}

TEST (SampleSet, TakesAreTrimmedFiveMillisecondsAfterTheirSoundButNotBeforeTwentyAfterTheOnset)
{
    // At 48 kHz: 5 ms is 240 samples, 20 ms is 960; the onset is at 144.
    struct Case { const char* name; int lastLoudLeft, lastLoudRight; int expected; };
    // The expected length is the later of two ends, held to the take's own length. A last loud
    // sample at 500 gives 741, below the minimum of 1104; one at 9999 gives 10240, cut to 10000.
    // The louder-for-longer channel decides, and -1 means that a channel has no loud sample.
    const Case cases[] = {
        { "never above the quiet level", -1, -1, 144 + 960 },
        { "sound ends early", 500, -1, 144 + 960 },
        { "sound ends later", 5000, -1, 5000 + 240 + 1 },
        { "right channel rings longer", 2000, 3000, 3000 + 240 + 1 },
        { "sound to the end", 9999, -1, 10000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CaptureTake take;
        // The floor is not zero, so a search for the last non-zero sample would run to the end of
        // the take and fail the first case.
        take.left.assign (48000, 0.0004f);   // below the quiet level throughout
        take.right.assign (48000, -0.0004f);
        take.length = 10000;
        take.onsetOffset = 144;
        if (c.lastLoudLeft >= 0) take.left[(size_t) c.lastLoudLeft] = 0.3f;
        // Negative on this side, so the search has to compare magnitudes.
        if (c.lastLoudRight >= 0) take.right[(size_t) c.lastLoudRight] = -0.3f;
        take.left[20000] = 1.0f;   // beyond the take's length: ignored
        EXPECT_EQ (trimmedTakeLength (take, rate), c.expected);
    }
}

TEST (SampleSet, FadesAreLinearAndEndInSilence)
{
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    for (int i = 0; i < 1000; ++i) { buffer.setSample (0, i, 1.0f); buffer.setSample (1, i, -2.0f); }
    applySampleFades (buffer, rate);   // 48 samples in, 240 out

    struct Point { int index; float gain; };
    // The fade-in gain is i / 48, which reaches 1 just after its last sample. The fade-out gain is
    // (999 - i) / 240: 759 is still at 1, 760 is the first sample lowered, 879 gives 120 / 240 and
    // the last sample is exactly 0.
    const Point points[] = { { 0, 0.0f }, { 24, 0.5f }, { 47, 47.0f / 48.0f }, { 48, 1.0f },
                             { 759, 1.0f }, { 760, 239.0f / 240.0f }, { 879, 0.5f }, { 999, 0.0f } };
    for (const auto& p : points)
    {
        SCOPED_TRACE (p.index);
        EXPECT_FLOAT_EQ (buffer.getSample (0, p.index), p.gain);
        // The right channel starts at -2, beyond full scale, so this also shows that the fades
        // only scale and do not clip.
        EXPECT_FLOAT_EQ (buffer.getSample (1, p.index), -2.0f * p.gain);
    }
}

TEST (SampleSet, TenTakesBecomeSixFilesLoadedIntoTheirSlots)
{
    TempFolder temp;
    constexpr float quietFloor = 0.0004f; // under the quiet level: the fades show on it
    const auto takes = takesWithVelocities ({ 60, 10, 90, 20, 100, 30, 40, 70, 50, 80 }, quietFloor);
    SlotLog slots;
    // An empty name gives the files and the folder the base name "Golpe".
    const auto result = createSampleSet (takes, (int) takes.size(), rate, "", 3, 2,
                                         temp.dir.getFullPathName(), slots.operations(), fixedExportTime());

    const auto folder = temp.dir.getChildFile (stampedFolder ("Golpe"));
    EXPECT_EQ (result.samplesWritten, 6);
    EXPECT_EQ (result.folder, folder.getFullPathName());
    EXPECT_EQ (result.message, "6 muestras (3 capas, hasta 2 alternancias) en " + folder.getFullPathName());

    struct Expected { const char* name; int take; int lo, hi; };
    // Files are listed in slot order, layer by layer and variation by variation. `take` is the
    // position in the velocity list above, and both variations of a layer share its velocity
    // range.
    const Expected files[] = {
        { "Golpe_L1_RR1_v20.wav", 3, 1, 35 },   { "Golpe_L1_RR2_v10.wav", 1, 1, 35 },
        { "Golpe_L2_RR1_v50.wav", 8, 36, 65 },  { "Golpe_L2_RR2_v40.wav", 6, 36, 65 },
        { "Golpe_L3_RR1_v80.wav", 9, 66, 127 }, { "Golpe_L3_RR2_v70.wav", 7, 66, 127 },
    };

    for (int slot = 0; slot < 6; ++slot)
    {
        const auto& e = files[slot];
        SCOPED_TRACE (e.name);
        // Comes before the lookup because operator[] on a map would add an empty file for a slot
        // that was never loaded.
        ASSERT_EQ (slots.loaded.count (slot), 1u);
        EXPECT_EQ (slots.loaded[slot], folder.getChildFile (e.name));
        EXPECT_EQ (slots.ranges[slot], std::make_pair (e.lo, e.hi));

        auto reader = openWav (folder.getChildFile (e.name));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_DOUBLE_EQ (reader->sampleRate, rate);

        // Worked out by hand: the tone's last sample above the quiet level is
        // 3143 in every take, so each file ends 5 ms (240 samples) after it.
        // The first 48 samples fade in over the floor of the pre-roll, the
        // tone is untouched, and the last 240 fade out over the floor after it.
        const auto& take = takes[(size_t) e.take];
        constexpr int length = 3143 + 240 + 1;
        // The buffer and the points below assume this exact length, so the test stops if it
        // differs.
        ASSERT_EQ (reader->lengthInSamples, (juce::int64) length);
        juce::AudioBuffer<float> actual (2, length);
        reader->read (&actual, 0, length, 0, true, true);

        struct Point
        {
            int index;
            float left;
        };
        // The fade-out starts at 3384 - 240 = 3144, right after the tone, with gain (3383 - i) /
        // 240: 3263 gives 120 / 240 and 3382 gives 1 / 240. The points sit on both sides of each
        // boundary, so a fade one sample off shows.
        const Point points[] = {
            { 0, 0.0f },           { 24, quietFloor * 0.5f },        { 47, quietFloor * 47.0f / 48.0f },
            { 48, quietFloor },    { 143, quietFloor },              { 1000, take.left[1000] },
            { 3143, take.left[3143] }, { 3144, quietFloor * 239.0f / 240.0f }, { 3263, quietFloor * 0.5f },
            { 3382, quietFloor / 240.0f }, { 3383, 0.0f },
        };
        // Makes sure that the mid-tone point is not near a zero crossing, where a missing tone
        // could pass the comparison.
        ASSERT_GT (std::abs (take.left[1000]), 0.01f);
        for (const auto& p : points)
        {
            // A 24-bit step is about 1.2e-7, so the tolerance leaves room for rounding but is far
            // below the floor of 0.0004.
            EXPECT_NEAR (actual.getSample (0, p.index), p.left, 1.0e-6) << "sample " << p.index;
            EXPECT_NEAR (actual.getSample (1, p.index), -0.75f * p.left, 1.0e-6) << "sample " << p.index;
        }
    }

    // The slots left over are emptied and opened to the full range, so no range from an earlier
    // set stays behind.
    EXPECT_EQ (slots.cleared, (std::vector<int> { 6, 7 }));
    EXPECT_EQ (slots.ranges[6], std::make_pair (1, 127));
    EXPECT_EQ (slots.ranges[7], std::make_pair (1, 127));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 6);
    for (int slot = 0; slot < 8; ++slot)
    {
        // The count is checked first, since operator[] would create a missing entry as 0 and the
        // next check would pass without any call.
        EXPECT_EQ (slots.gains.count (slot), 1u);
        EXPECT_EQ (slots.gains[slot], 0.0f);
        EXPECT_EQ (slots.tunings.count (slot), 1u);
        EXPECT_EQ (slots.tunings[slot], 0.0f);
    }
}

TEST (SampleSet, EqualMediansLeaveTheMiddleSlotOverlappingBothNeighbours)
{
    TempFolder temp;
    const auto takes = takesWithVelocities ({ 100, 100, 100 });
    SlotLog slots;
    createSampleSet (takes, 3, rate, "Caja", 3, 1, temp.dir.getFullPathName(), slots.operations(), fixedExportTime());

    EXPECT_EQ (slots.ranges[0], std::make_pair (1, 100));
    // The plan for three equal medians gives this layer 101 to 100. The slot receives the two
    // bounds in ascending order, so velocity 100 is shared with the first slot and 101 with the
    // third.
    EXPECT_EQ (slots.ranges[1], std::make_pair (100, 101));
    EXPECT_EQ (slots.ranges[2], std::make_pair (101, 127));
    EXPECT_TRUE (temp.dir.getChildFile (stampedFolder ("Caja")).getChildFile ("Caja_L2_RR1_v100.wav").existsAsFile());
}

TEST (SampleSet, FailuresReportTheirMessageAndLeaveTheSlotsAlone)
{
    TempFolder temp;
    const auto blocker = temp.dir.getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    const auto takes = takesWithVelocities ({ 50, 60 });

    struct Case { const char* name; int count; juce::String folder, message; };
    // The first case passes a count of 0 with two takes in the vector, so the count decides, not
    // the vector's size. The second asks for a folder below a plain file, which cannot be created.
    const Case cases[] = {
        { "no complete takes", 0, temp.dir.getFullPathName(), "No hay golpes capturados todavia." },
        { "folder cannot be made", 2, blocker.getFullPathName(),
          "No se pudo crear la carpeta " + blocker.getChildFile (stampedFolder ("Golpe")).getFullPathName() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlotLog slots;
        const auto result = createSampleSet (takes, c.count, rate, "", 3, 2, c.folder, slots.operations(), fixedExportTime());
        EXPECT_EQ (result.message, c.message);
        EXPECT_EQ (result.samplesWritten, 0);
        EXPECT_TRUE (result.folder.isEmpty());
        // No clearing or resetting either: a failed creation leaves the previous kit as it was.
        EXPECT_EQ (slots.calls, 0);
    }
}

TEST (SampleSet, AFileThatCannotBeWrittenIsSkippedAndTheRestMoveDown)
{
    TempFolder temp;
    const auto folder = temp.dir.getChildFile (stampedFolder ("Golpe"));
    const auto occupied = folder.getChildFile ("Golpe_L1_RR1_v20.wav");
    // Creating this also makes the stamped folder above it, so the creation has to work in a
    // folder that already exists.
    ASSERT_TRUE (occupied.createDirectory().wasOk());   // a folder where the first file belongs

    const auto takes = takesWithVelocities ({ 60, 10, 90, 20, 100, 30, 40, 70, 50, 80 });
    SlotLog slots;
    const auto result = createSampleSet (takes, (int) takes.size(), rate, "", 3, 2,
                                         temp.dir.getFullPathName(), slots.operations(), fixedExportTime());

    EXPECT_EQ (result.samplesWritten, 5);
    // The layer and variation counts come from the plan and stay the same although one file is
    // missing; only the number of samples drops.
    EXPECT_EQ (result.message, "5 muestras (3 capas, hasta 2 alternancias) en " + folder.getFullPathName());
    EXPECT_TRUE (occupied.isDirectory());
    // The second planned file moves into slot 0 with its own layer's range, and the sixth lands in
    // slot 4, so no gap is left and clearing starts at slot 5.
    EXPECT_EQ (slots.loaded[0], folder.getChildFile ("Golpe_L1_RR2_v10.wav"));
    EXPECT_EQ (slots.ranges[0], std::make_pair (1, 35));
    EXPECT_EQ (slots.loaded[4], folder.getChildFile ("Golpe_L3_RR2_v70.wav"));
    EXPECT_EQ (slots.cleared, (std::vector<int> { 5, 6, 7 }));
}

TEST (SampleSet, CreatingAgainInTheSameSecondReplacesTheFilesWhole)
{
    TempFolder temp, fresh;
    const std::vector<CaptureTake> longTakes { makeTake (64, 20000, 30000) };
    const std::vector<CaptureTake> shortTakes { makeTake (64, 1500, 3000) };
    SlotLog slots;

    // The long take goes first, so that the short one has to replace a larger file: about 20384
    // frames against 1884. Both have velocity 64 and therefore the same file name. Writing over
    // the old file without shortening it would leave a tail that the byte comparison finds.
    createSampleSet (longTakes, 1, rate, "", 1, 1, temp.dir.getFullPathName(), slots.operations(), fixedExportTime());
    createSampleSet (shortTakes, 1, rate, "", 1, 1, temp.dir.getFullPathName(), slots.operations(), fixedExportTime());
    createSampleSet (shortTakes, 1, rate, "", 1, 1, fresh.dir.getFullPathName(), slots.operations(), fixedExportTime());

    const auto name = stampedFolder ("Golpe") + "/Golpe_L1_RR1_v64.wav";
    juce::MemoryBlock overwritten, written;
    ASSERT_TRUE (temp.dir.getChildFile (name).loadFileAsData (overwritten));
    ASSERT_TRUE (fresh.dir.getChildFile (name).loadFileAsData (written));
    EXPECT_EQ (overwritten, written);
}

TEST (SampleSet, AFileCutShortByAFullDiskIsNeitherCountedNorLoaded)
{
    // Long and short takes, and a limit on the size of a written file between
    // the two: every long take's file fails part of the way through, as on a
    // disk that fills up.
    std::vector<CaptureTake> takes;
    int v = 0;
    // `v` counts takes, not velocities: positions 0, 3, 6 and 9 are long. Of the six planned takes
    // those of velocity 20, 40 and 80 are long, and 10, 50 and 70 are short.
    for (int velocity : { 60, 10, 90, 20, 100, 30, 40, 70, 50, 80 })
        takes.push_back (makeTake (velocity, (v++ % 3 == 0) ? 9000 : 2000, 12000));
    TempFolder disk;
    SlotLog slots;
    SampleSetResult result;
    {
        // At 6 bytes a frame a short take needs 2384 * 6 = 14304 bytes and a long one 9384 * 6 =
        // 56304, so 40960 lies well between them. The block ends the limit's life before the
        // comparison set is written.
        FileSizeLimit limit (40 * 1024);
        // Without a working limit every file would fit and the test would prove nothing.
        ASSERT_TRUE (limit.active);
        result = createSampleSet (takes, (int) takes.size(), rate, "", 3, 2, disk.dir.getFullPathName(),
                                  slots.operations(), fixedExportTime());
    }

    const auto folder = disk.dir.getChildFile (stampedFolder ("Golpe"));
    ASSERT_EQ (result.samplesWritten, 3); // the three short takes' files
    EXPECT_EQ (result.message, juce::String (result.samplesWritten) + " muestras (3 capas, hasta 2 alternancias) en "
                                   + folder.getFullPathName());

    // Exactly the counted files are on the disk, each one byte for byte what a
    // roomy disk gets, and only they went into slots.
    TempFolder roomy;
    SlotLog roomySlots;
    createSampleSet (takes, (int) takes.size(), rate, "", 3, 2, roomy.dir.getFullPathName(), roomySlots.operations(),
                     fixedExportTime());
    const auto onDisk = folder.findChildFiles (juce::File::findFiles, false);
    // A partly written file left in the folder would make this count too high.
    EXPECT_EQ (onDisk.size(), result.samplesWritten);
    EXPECT_EQ ((int) slots.loaded.size(), result.samplesWritten);
    for (const auto& [slot, file] : slots.loaded)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock written, whole;
        ASSERT_TRUE (file.loadFileAsData (written));
        ASSERT_TRUE (roomy.dir.getChildFile (stampedFolder ("Golpe")).getChildFile (file.getFileName()).loadFileAsData (whole));
        EXPECT_EQ (written, whole);
    }
    // Slots 3 to 7 must have been cleared, including those that the failed files would have
    // filled.
    for (int slot = result.samplesWritten; slot < 8; ++slot)
        EXPECT_NE (std::find (slots.cleared.begin(), slots.cleared.end(), slot), slots.cleared.end()) << slot;
}

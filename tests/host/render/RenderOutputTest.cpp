#include "RenderFixture.h"

#include "common/Signals.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace rendertest;

namespace
{
juce::StringArray filesIn (const juce::File& dir)
{
    juce::StringArray names;
    for (const auto& f : dir.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}

// A file size limit the processed audio cannot fit in, while the event list
// can: writing the audio fails half-way, as on a full disk.
const char* const failingWrite = "trap '' XFSZ; ulimit -f 64;";
} // namespace

TEST (RenderOutputs, AFailedWriteKeepsTheEarlierFileAndLeavesNothingOfTheNewOne)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare");
    const auto out = tmp.dir.getChildFile ("out.wav");
    ASSERT_TRUE (out.replaceWithText ("an earlier good render"));
    const auto before = filesIn (tmp.dir);

    const juce::StringArray args { "--in", "snare.wav", "--out", "out.wav", "--events", "hits.txt", "threshold=-24" };
    auto run = render (tmp.dir, args, failingWrite);
    EXPECT_EQ (run.status, 1) << run.output;
    EXPECT_TRUE (run.output.contains ("cannot write " + out.getFullPathName())) << run.output;
    EXPECT_FALSE (run.output.contains ("wrote " + out.getFullPathName())) << run.output;
    EXPECT_TRUE (run.output.contains ("wrote " + tmp.dir.getChildFile ("hits.txt").getFullPathName())) << run.output;
    EXPECT_EQ (out.loadFileAsString(), "an earlier good render");
    auto expected = before;
    expected.add ("hits.txt");
    expected.sort (false);
    EXPECT_EQ (filesIn (tmp.dir), expected); // no temporary file left behind

    // Without the limit the new render replaces the old one, whole.
    run = render (tmp.dir, args);
    EXPECT_EQ (run.status, 0) << run.output;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (out), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) (10.6 * 48000));
    EXPECT_EQ (filesIn (tmp.dir), expected);
}

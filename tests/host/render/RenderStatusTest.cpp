#include "RenderFixture.h"

#include "common/Signals.h"
#include "host/PluginHost.h"

using namespace rendertest;

namespace
{
bool writeSilence (const juce::File& file, double seconds)
{
    juce::AudioBuffer<float> silence (1, (int) (seconds * 48000.0));
    silence.clear();
    return testsignals::writeWav (file, silence, 48000.0);
}

struct Streams
{
    const char* what;
    std::vector<juce::String> args;
    int status;
    juce::String onStdout, onStderr; // each must appear there; empty: that stream stays empty
};
} // namespace

// Bad usage is told on standard error with the usage and status 2, a run
// without arguments included; asking for help is no error.
TEST (RenderStatus, UsageOnStandardErrorWithItsOwnStatusAndHelpOnStandardOutput)
{
    testsignals::TempFolder tmp;
    const Streams cases[] = {
        { "no arguments", {}, 2, {}, "Exit status:\n  0    done" },
        { "an unknown option", { "--in", "x.wav", "--frobnicate" }, 2, {},
          "tolvane-render: unknown argument --frobnicate\nusage: tolvane-render --in FILE" },
        { "a value a parameter does not take", { "--in", "x.wav", "threshold=20" }, 2, {},
          "\"20\" is outside its range; it takes -60 to 0 dB\nusage: tolvane-render --in FILE" },
        { "--help", { "--help" }, 0, "130  interrupted (Ctrl-C, SIGINT)\n  143  ended by SIGTERM", {} },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args;
        for (const auto& a : c.args)
            args.add (a);
        const auto run = renderApart (tmp.dir, args, false);
        EXPECT_EQ (run.status, c.status) << c.what << "\n" << run.out << run.err;
        for (const auto& [stream, expected] : { std::pair (&run.out, &c.onStdout), std::pair (&run.err, &c.onStderr) })
        {
            if (expected->isEmpty())
                EXPECT_EQ (*stream, juce::String()) << c.what;
            else
                EXPECT_TRUE (stream->contains (*expected)) << c.what << ": no \"" << *expected << "\" in\n" << *stream;
        }
    }
}

// --version names both: the renderer's own, and the plug-in's as a host reads
// it from the bundle it loads.
TEST (RenderStatus, VersionOfTheRendererAndOfThePluginAsAHostSeesIt)
{
    testsignals::TempFolder tmp;
    struct Case
    {
        juce::String bundle, format, version;
    };
    std::vector<Case> cases { { TOLVANE_BUILT_VST3, "VST3", "0.2.1" } };
#ifdef TOLVANE_BUILT_LV2
    // An LV2 plug-in's major version is in its URI; hosts read minor.micro.
    cases.push_back ({ TOLVANE_BUILT_LV2, "LV2", "2.1" });
#endif
    for (const auto& c : cases)
    {
        const auto run = renderApart (tmp.dir, { "--version", "--plugin", c.bundle }, false);
        EXPECT_EQ (run.status, 0) << run.out << run.err;
        EXPECT_EQ (run.out, "tolvane-render 0.2.1\nTolvane Trigger " + c.version + " (" + c.format + ": " + c.bundle + ")\n");
        EXPECT_EQ (run.err, juce::String());
    }

    // Without a plug-in there is only the renderer's half to tell.
    const auto missing = renderApart (tmp.dir, { "--version", "--plugin", "missing.vst3" }, false);
    EXPECT_EQ (missing.status, 1);
    EXPECT_EQ (missing.out, "tolvane-render 0.2.1\n");
    EXPECT_TRUE (missing.err.contains ("no plug-in bundle at ")) << missing.err;
}

// A calibration that cannot succeed, or a learning that heard nothing, is a
// failed run: its reason on standard error, status 1, and the state a user
// asked to save is not written, since it would pass for a tuned one. An
// earlier state file stays as it was.
TEST (RenderStatus, AFailedCalibrationOrLearningIsAnErrorAndSavesNoState)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "short", "snare", 2); // 5.8 s
    makeDemo (tmp.dir, "clean", "clean");
    ASSERT_TRUE (writeSilence (tmp.dir.getChildFile ("silence.wav"), 8.0));
    const auto learned = render (tmp.dir, { "--in", "clean.wav", "--learn", "--save-state", "learned.state", "--quiet",
                                            "threshold=-24" });
    ASSERT_EQ (learned.status, 0) << learned.output;

    struct Case
    {
        const char* what;
        std::vector<juce::String> args;
        juce::String message;
    };
    const Case cases[] = {
        { "calibrating a file shorter than six seconds", { "--in", "short.wav", "--calibrate" },
          "tolvane-render: calibration: the file is shorter than the six seconds it listens for\n" },
        { "calibrating silence", { "--in", "silence.wav", "--calibrate" },
          "tolvane-render: calibration failed: it heard no hit (floor -90.0 dB)\n" },
        { "learning from silence", { "--in", "silence.wav", "--learn" },
          "tolvane-render: learning: no hit was measured, nothing learned\n" },
        // The loaded fingerprint is still in the plug-in: it must not be
        // reported, nor saved, as the one this run learned.
        { "learning from silence over a learned state", { "--in", "silence.wav", "--learn", "--load-state", "learned.state" },
          "tolvane-render: learning: no hit was measured, nothing learned\n" },
    };

    const auto state = tmp.dir.getChildFile ("tuned.state");
    for (const auto& c : cases)
    {
        ASSERT_TRUE (state.replaceWithText ("an earlier state"));
        juce::StringArray args;
        for (const auto& a : c.args)
            args.add (a);
        args.addArray (juce::StringArray { "--save-state", "tuned.state", "--events", "hits.txt" });
        const auto run = renderApart (tmp.dir, args);
        EXPECT_EQ (run.status, 1) << c.what << "\n" << run.out << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << c.what << "\n" << run.err;
        EXPECT_TRUE (run.err.contains ("no state saved to " + state.getFullPathName())) << c.what << "\n" << run.err;
        EXPECT_FALSE (run.out.contains ("calibration: threshold")) << c.what << "\n" << run.out;
        EXPECT_FALSE (run.out.contains ("fingerprint learned")) << c.what << "\n" << run.out;
        EXPECT_EQ (state.loadFileAsString(), "an earlier state") << c.what;
        // What the run did produce is still written.
        EXPECT_TRUE (run.out.contains ("wrote " + tmp.dir.getChildFile ("hits.txt").getFullPathName())) << c.what;
    }
}

// The calibration's result arrives on the plug-in's timer, which also sets
// Threshold and Max Level from it: the run waits for it, so what it prints is
// what the saved state holds.
TEST (RenderStatus, TheSavedStateHoldsTheCalibrationItPrinted)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "bleed", "bleed");
    const auto run = renderApart (tmp.dir, { "--in", "bleed.wav", "--calibrate", "--save-state", "tuned.state", "--quiet" });
    ASSERT_EQ (run.status, 0) << run.out << run.err;
    const auto line = run.out.fromFirstOccurrenceOf ("calibration: threshold ", false, false);
    ASSERT_TRUE (line.isNotEmpty()) << run.out;
    const auto threshold = line.upToFirstOccurrenceOf (" dB", false, false).getDoubleValue();
    const auto maxLevel = line.fromFirstOccurrenceOf ("max level ", false, false).upToFirstOccurrenceOf (" dB", false, false).getDoubleValue();

    juce::MemoryBlock saved;
    ASSERT_TRUE (tmp.dir.getChildFile ("tuned.state").loadFileAsData (saved));
    const auto blob = tolvane::host::toPluginState (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    for (const auto& [id, printed] : { std::pair ("threshold", threshold), std::pair ("maxLevel", maxLevel) })
    {
        const auto* param = xml->getChildByAttribute ("id", id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_NEAR (param->getDoubleAttribute ("value"), printed, 0.05) << id; // printed to a tenth of a dB
    }
}

/*
 * Runs the renderer on a table of command lines and checks how each one ends. One temporary folder
 * gets a good recording and several bad inputs before the loop, and all rows share it. Each row is
 * turned into an argument list for render, whose merged output is searched for the row's texts.
 * Rows that expect a failure must also show no sign of processing.
 */
#include "RenderFixture.h"

#include "common/Signals.h"

#include <sys/stat.h>

using namespace rendertest;

namespace
{
struct Case
{
    const char* what;
    // File names may be relative, because render changes into the temporary folder first.
    std::vector<juce::String> args; // after "--in snare.wav --midi out.mid" when `onDemo`
    // False leaves the demo input and output out, for rows about a bare command line or a
    // different input.
    bool onDemo;
    int status;
    // All entries are needed, but their order in the output is not checked.
    std::vector<juce::String> expected; // each must appear in the output ("a|b": one of them)
};
} // namespace

// Every way a command line can go wrong stops the run with its own exit status
// and a message that says what was wrong, before anything is processed or
// written; values the plug-in itself writes keep working.
TEST (RenderFaults, CommandLinesWithTheirStatusAndMessage)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare");
    // This and the folder below carry a .wav name, so the name alone does not give them away. A
    // row can then fail only on what the path really holds.
    tmp.dir.getChildFile ("text.wav").replaceWithText ("not audio at all");
    tmp.dir.getChildFile ("folder.wav").createDirectory();
    // Nothing here opens the other end of the pipe, so an ordinary blocking open for reading would
    // never return. The test would then hang in render, which reads until the output closes,
    // instead of failing with a message.
    ASSERT_EQ (mkfifo (tmp.dir.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
    // LV2 bundles that are not what they claim: a manifest that is not
    // Turtle, and a good manifest whose binary and descriptions are missing.
    tmp.dir.getChildFile ("broken.lv2").createDirectory();
    tmp.dir.getChildFile ("broken.lv2/manifest.ttl").replaceWithText ("<<< not turtle");
    tmp.dir.getChildFile ("hollow.lv2").createDirectory();
    // The binary and the descriptions are relative references, so they resolve inside hollow.lv2,
    // where only this manifest exists.
    tmp.dir.getChildFile ("hollow.lv2/manifest.ttl")
        .replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                          "<urn:tolvane:hollow> a lv2:Plugin ; lv2:binary <missing.so> ; rdfs:seeAlso <dsp.ttl> .\n");

    // Status 2 is expected where the command line itself is wrong, and 1 where it is well formed
    // but a file, folder or plug-in it names cannot be used. Some rows need the demo arguments for
    // their fault: "--out snare.wav" clashes with the "--in snare.wav" put before it, and
    // "--track" with the same "--in". The range row uses 0.995 against a limit of 0.99, so
    // rounding to two places before the check could hide the error.
    const Case cases[] = {
        { "no arguments", {}, false, 2, { "usage: tolvane-render" } },
        { "--help", { "--help" }, false, 0, { "Exit status:\n  0    done" } },
        { "a value that is not a number", { "threshold=abc" }, true, 2, { "threshold (Threshold): \"abc\" is not a number", "-60 to 0 dB" } },
        { "a value above the range", { "threshold=20" }, true, 2, { "threshold (Threshold): \"20\" is outside its range", "-60 to 0 dB" } },
        { "a value a hair above the range", { "match=0.995" }, true, 2, { "\"0.995\" is outside its range", "0.3 to 0.99" } },
        { "a whole number out of range", { "note=200" }, true, 2, { "note (Note): \"200\"", "a whole number from 0 to 127" } },
        { "no such choice", { "sampler=Reinforc" }, true, 2, { "sampler (Sampler): \"Reinforc\"", "Off, Reinforce or Replace" } },
        { "not On or Off", { "fingerprint=maybe" }, true, 2, { "\"maybe\"", "On or Off" } },
        { "no such parameter", { "bogus=1" }, true, 2, { "unknown parameter \"bogus\"" } },
        { "no such option", { "--frobnicate" }, true, 2, { "unknown argument --frobnicate" } },
        { "a block size that is not one", { "--block", "12x" }, true, 2, { "--block takes" } },
        { "a tempo of nothing", { "--tempo", "0" }, true, 2, { "--tempo takes a tempo from 20 to 400 bpm" } },
        { "a slot that does not exist", { "--slot", "9", "text.wav" }, true, 2, { "--slot takes a whole number from 1 to 8" } },
        { "an output over the input", { "--out", "snare.wav" }, true, 2, { "would replace an input" } },
        { "one input and a session", { "--track", "snare.wav" }, true, 2, { "--in names one input" } },
        { "the plug-in's own texts", { "threshold=-24 dB", "noteLen=40 ms", "sampler=Reinforce", "note=C2 (36)", "Align Original=on" },
          true, 0, { "set threshold = -24.0 dB", "set noteLen = 40 ms", "set sampler = Reinforce", "set note = C2 (36)",
                     "set align = On", "wrote " } },
        { "an output folder that does not exist", { "--events", "/no/such/folder/x.txt" }, true, 1,
          { "cannot write /no/such/folder/x.txt: the folder /no/such/folder does not exist" } },
        { "an output that is a folder", { "--out", "folder.wav" }, true, 1, { "folder.wav: it is a folder" } },
        { "an input that does not exist", { "--in", "missing.wav" }, false, 1, { "no such file" } },
        { "a state that cannot be read", { "--load-state", "missing.state" }, true, 1, { "cannot read state" } },
        { "a sample that does not exist", { "--slot", "1", "missing.wav" }, true, 1, { "slot 1: No existe el archivo: " } },
        { "a sample that is not audio", { "--slot", "2", "text.wav" }, true, 1, { "slot 2: Formato no soportado: " } },
        // The renderer never opens a sample itself; the plug-in refuses what is
        // not a regular file at once.
        { "a plug-in bundle that does not exist", { "--plugin", "missing.vst3" }, true, 1, { "no plug-in bundle at " } },
        { "an LV2 bundle that does not exist", { "--plugin", "missing.lv2" }, true, 1, { "no LV2 bundle at ", "missing.lv2" } },
        { "an LV2 bundle whose manifest is damaged", { "--plugin", "broken.lv2" }, true, 1, { "declares no plug-in in its manifest.ttl" } },
        { "an LV2 bundle without its binary", { "--plugin", "hollow.lv2" }, true, 1, { "urn:tolvane:hollow" } },
        { "an LV2 URI nothing has installed", { "--plugin", "urn:tolvane:nothing" }, true, 1, { "no LV2 plug-in urn:tolvane:nothing is installed" } },
        { "a sample that is a named pipe", { "--slot", "1", "pipe.wav" }, true, 1, { "slot 1: No existe el archivo: " } },
    };

    for (const auto& c : cases)
    {
        // A row that succeeds may leave out.mid behind, and the next failing row would then be
        // blamed for it.
        tmp.dir.getChildFile ("out.mid").deleteFile();
        juce::StringArray args;
        if (c.onDemo)
            args.addArray (juce::StringArray { "--in", "snare.wav", "--midi", "out.mid" });
        // The row's own arguments come last: "threshold=abc" runs as --in snare.wav --midi out.mid
        // threshold=abc.
        for (const auto& a : c.args)
            args.add (a);

        // The row without arguments must not get --plugin either, or the command line would not be
        // empty. Rows that name their own bundle therefore carry --plugin twice, and their
        // messages expect the later one to count.
        const auto run = render (tmp.dir, args, {}, ! c.args.empty());
        // A shell that could not be started leaves the status at -1, which matches no row. The
        // checks in this loop do not stop the test, so one bad row does not hide the others.
        EXPECT_EQ (run.status, c.status) << c.what << "\n" << run.output;
        for (const auto& text : c.expected)
        {
            bool found = false;
            // A text without a bar gives one token, so it must appear as it stands, with the same
            // case. The empty last argument means that quotation marks in a text do not shield a
            // bar from splitting.
            for (const auto& option : juce::StringArray::fromTokens (text, "|", {}))
                found = found || run.output.contains (option);
            EXPECT_TRUE (found) << c.what << ": no \"" << text << "\" in\n" << run.output;
        }

        // Rows with status 0 are left out because a successful render is meant to report "wrote ".
        if (c.status != 0)
        {
            // Stopped before processing: nothing heard, nothing written.
            EXPECT_FALSE (run.output.contains ("hits:")) << c.what << "\n" << run.output;
            EXPECT_FALSE (run.output.contains ("wrote")) << c.what << "\n" << run.output;
            // This holds for rows without --midi too, where nothing asked for the file.
            EXPECT_FALSE (tmp.dir.getChildFile ("out.mid").exists()) << c.what;
        }
    }
}

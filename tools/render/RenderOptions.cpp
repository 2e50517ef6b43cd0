/*
 * Turns the command line into a checked Options, or into one message saying why it cannot be used.
 * parseArguments goes through the arguments once, filing the settings of an input under the track
 * they follow and the rest in Options, and afterwards tests what depends on several options
 * together. For a session, checkSession folds the settings given before the first track into each
 * track; a single input becomes a list of one, so the later checks work on o.tracks either way.
 * The error string steers all of this: once it holds a message, the pass over the arguments stops
 * and the result is false.
 */
#include "RenderOptions.h"

#include "host/Lv2Loading.h"

#include <cmath>
#include <iostream>

namespace tolvane::render
{
// The first blank line ends the synopsis that usageSynopsis cuts out, so none may be put between
// the usage lines above it. The ranges told here are repeated as numbers in parseArguments, for
// example slots 1 to 8 and 0.5 to 120 seconds for --auto-seconds: change both together.
const char* const usageText = R"usage(usage: tolvane-render --in FILE [options] [param=value ...]
       tolvane-render --track FILE [param=value ...] --track FILE ... [options]
       tolvane-render --list | --version | --help [--plugin PATH|URI]

One input:
  --in FILE            drum track to process (WAV, AIFF, FLAC)
  --sidechain FILE     optional sidechain input that feeds the detector
  --out FILE           processed audio (24-bit WAV)
  --midi FILE          MIDI the plug-in sent, as a Standard MIDI File at the
                       tempo of the run (120 bpm unless --tempo)
  --events FILE        the same MIDI as a plain list: absolute sample, bytes in hex
  --load-state FILE    state to load before processing
  --preset FILE        a VST3 preset (.vstpreset) of the plug-in to start from; a
                       file that is damaged or belongs to another plug-in is refused
  --save-state FILE    state to save after processing

A drum session in one run (each input by its own instance, side by side):
  --track FILE         starts the settings of one input; param=value, --load-state,
                       --sidechain and the --slot options after it belong to it,
                       and written before the first --track they apply to all
  --out-dir DIR        the processed audio of each input, as DIR/NAME.wav
  --midi FILE          one Standard MIDI File with a track per input, named after
                       the input file, at --tempo and --time-sig; its start is
                       the start of --start-bar (drop it on that bar)
  --jobs N             inputs processed at once (default: one per core)

Both:
  --report FILE.json   per input: the hits, the counts, the latency, the files
                       written and the real-time factor
  --block N            block size (default 512)
  --block MIN-MAX      block size drawn per block from MIN..MAX (0 allowed)
  --seed N             seed for random block sizes (default 1)
  --rate HZ            run the plug-in at this rate (the input is resampled)
  --slot N FILE        load a sample into slot N (1..8) of the plug-in's sampler
  --slot-range N LO-HI velocities that play slot N (default 1-127)
  --slot-gain N DB     slot N's gain, -24..12 dB
  --slot-tune N ST     slot N's tuning, -12..12 semitones
  --plugin PATH|URI    the plug-in: a .vst3 bundle, a .lv2 bundle, or the URI of an
                       installed LV2 plug-in (https://www.tolvane.com/plugins/trigger)
                       (default: $TOLVANE_VST3, the build's VST3 when run from the
                       build, then the installed copy. Linux: Tolvane Trigger.vst3
                       in ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3, then
                       Tolvane Trigger.lv2 in ~/.lv2, /usr/local/lib/lv2,
                       /usr/lib/lv2. Windows: Tolvane Trigger.vst3 in
                       %CommonProgramFiles%\VST3)
  --quiet              do not list every hit
  --list               print what a host sees: identity, buses, parameters
  --screenshot FILE    open the plug-in's window before processing and write a PNG
                       of it at the end, showing the last four seconds of the file
                       (through the bundle; needs an X display: run under xvfb-run)
  --advanced           the screenshot shows the window's advanced mode
  --version            the renderer's version, and the plug-in's as a host sees
                       it in the bundle --plugin names (LV2: minor.micro)
  --help               this text

Transport (the host's play head as the plug-in sees it):
  --tempo BPM          tempo (default 120)
  --time-sig N/D       time signature (default 4/4)
  --start-bar B        the file starts at bar B (default 1)

Recording the hits, with the plug-in's own file operations (one input):
  --export-midi DIR    record the hits and write them as a MIDI file into DIR
  --create-samples DIR record the hits and turn their audio into a sample set in DIR
  --name PREFIX        name for the files (default "Golpe")
  --layers N, --variations N   velocity layers and round-robin variations (1..4)

Bleed rejection and calibration (one input):
  --learn              learn a fingerprint from the hits of this file (save it
                       with --save-state; apply it to another file with
                       --load-state and fingerprint=On); prints how similar the
                       learned hits are to it and a Match to start from
  --bleed FILE         with --learn: a track with only bleed on it (overheads,
                       another drum's close mic); prints how similar its hits
                       are and whether a Match keeps the drum and rejects them
  --calibrate          listen to the first six seconds and set Threshold and Max
                       Level from them (printed; saved with --save-state)
  --auto               AUTO, as the window's button does it: listen to the
                       start of the file, set the levels, the retrigger, the
                       drum's own fingerprint and bleed rejection from it
                       (printed), then render the whole file from its start
                       with them; goes with --preset and --load-state
  --auto-seconds N     how much of the start AUTO listens to (0.5 to 120 s,
                       default 10, the window's listening time)
  --in-process         run the processor in this program instead of through the
                       bundle. Implied by the options above, and by loading
                       samples (--slot, or a state that names them): a VST3 host
                       cannot call a plug-in's own operations, nor see whether
                       its samples loaded

Parameters are set by ID or name, as text a user would type, and must be
values the parameter takes (--list shows them):
  threshold=-24 "threshold=-24 dB" note=36 note="C2 (36)" sampler=Replace align=On

Exit status:
  0    done: everything asked for was done and written
  1    processing failed, or a file could not be read or written: a sample
       that does not load, a calibration that does not succeed (a file
       shorter than the six seconds it listens for included), a learning
       that hears no hit (neither writes --save-state), AUTO deciding
       nothing (it names why; nothing is written), or the plug-in not
       handing over in time what the run waits for (a sample load, a
       calibration or learning result, its latency)
  2    bad usage: an unknown option, a value a parameter or option does not
       take, or no arguments at all; the usage goes to standard error
  130  interrupted (Ctrl-C, SIGINT)
  143  ended by SIGTERM
Every output is written to a temporary file beside it and renamed into place
when complete: a failed or interrupted run leaves no partial file and keeps
an earlier one.

Replace the drums of a track with a sample, aligned:
  tolvane-render --in snare.wav --out replaced.wav --slot 1 mysnare.wav sampler=Replace align=On
Kick, snare and three toms into one MIDI file for bar 5 at 100 bpm:
  tolvane-render --tempo 100 --start-bar 5 --midi kit.mid --out-dir processed \
      --track kick.wav note=36 --track snare.wav note=38 threshold=-24 \
      --track tom1.wav note=48 --track tom2.wav note=45 --track tom3.wav note=41
)usage";

// The cut falls before the first of the two newlines, which takes the last line's own ending with
// it, so one is added back. The text must stay plain ASCII, as juce::String expects of a const
// char*.
juce::String usageSynopsis()
{
    return juce::String (usageText).upToFirstOccurrenceOf ("\n\n", false, false) + "\n";
}

// Returns the status as well as printing, so a caller can report and leave in one statement.
int failWith (const juce::String& error)
{
    std::cerr << "tolvane-render: " << error << "\n";
    return exitFailed;
}

namespace
{
// Reads through a double and then demands a whole number, so 2.5 is refused because its floor is
// 2. The limit of 1.0e9 keeps the cast within a 32-bit int, whose largest value is about 2.147e9.
// On failure `value` is left as it was.
bool readInt (const juce::String& text, int& value)
{
    double d = 0.0;
    if (! host::readNumber (text, d) || d != std::floor (d) || std::abs (d) > 1.0e9)
        return false;
    value = (int) d;
    return true;
}

// Splits at the first hyphen: "1-127" gives 1 and 127, while "64" is refused for want of one. The
// first number can therefore not be negative, as "-5-10" splits into nothing and "5-10". When the
// second half fails, `a` may already have been written, so the values count only after a true
// result.
bool readIntPair (const juce::String& text, int& a, int& b)
{
    return text.containsChar ('-') && readInt (text.upToFirstOccurrenceOf ("-", false, false), a)
           && readInt (text.fromFirstOccurrenceOf ("-", false, false), b);
}

// The settings given before the first --track, then each track's own.
TrackSettings merged (const TrackSettings& common, const TrackSettings& own)
{
    // Starts from the track's own settings, which brings its input file along, and then fills in
    // from the common ones.
    TrackSettings t = own;
    t.params = common.params;
    // Both lists are kept, common first and own after, with no duplicates removed. With
    // threshold=-24 before the first --track and threshold=-30 after it, the track holds both in
    // that order.
    t.params.insert (t.params.end(), own.params.begin(), own.params.end());
    // A default-constructed File stands for an option that was not given, here and in the checks
    // below.
    if (t.sidechain == juce::File())
        t.sidechain = common.sidechain;
    if (t.loadState == juce::File())
        t.loadState = common.loadState;
    if (t.preset == juce::File())
        t.preset = common.preset;
    t.slots = common.slots;
    // A slot set by the track replaces the common slot of the same index as a whole; the fields of
    // the two are not mixed. Common slots with other indices stay.
    for (const auto& [index, slot] : own.slots)
        t.slots[index] = slot;
    return t;
}

// Refuses what belongs to a single input first, then appends the merged tracks to o.tracks. On
// false, o.tracks may already hold some of them, so a caller must not use it then.
bool checkSession (Options& o, const TrackSettings& common, std::vector<TrackSettings>& tracks, juce::String& error)
{
    // --in is stored in the common settings wherever it stands on the line, so this catches it
    // after a --track as well as before.
    if (common.in != juce::File())
        error = "--in names one input; a session names each with --track";
    else if (o.out != juce::File() || o.events != juce::File() || o.saveState != juce::File())
        error = "--out, --events and --save-state are for one input; a session writes its audio into --out-dir";
    else if (o.learn || o.calibrate || o.autoSetup || o.recording() || o.bleed != juce::File())
        error = "learning, calibrating, AUTO and recording take one input (--in), not a session";
    if (error.isNotEmpty())
        return false;

    juce::StringArray names;
    for (const auto& t : tracks)
    {
        o.tracks.push_back (merged (common, t));
        const auto name = t.name();
        // The name becomes the file name in --out-dir, so two inputs from different folders can
        // collide. Case is ignored, since on some file systems Kick.wav and kick.wav are one file.
        // Without --out-dir equal names are accepted.
        if (o.outDir != juce::File() && names.contains (name, true))
        {
            error = "two inputs are named " + name + ": their audio would go to the same file in " + o.outDir.getFullPathName();
            return false;
        }
        names.add (name);
    }
    return true;
}

// No output may replace an input or another output of the same run.
bool checkOutputs (const Options& o, juce::String& error)
{
    // Outputs that were not given are empty files here and are skipped in the loop; otherwise two
    // absent options would count as the same file.
    juce::Array<juce::File> outputs { o.out, o.midi, o.events, o.saveState, o.report, o.screenshot };
    if (o.outDir != juce::File())
        for (const auto& t : o.tracks)
            outputs.add (o.outDir.getChildFile (t.name() + ".wav"));

    // What is compared is the audio the run reads: the bleed track, and the input and sidechain of
    // each track.
    juce::Array<juce::File> inputs { o.bleed };
    for (const auto& t : o.tracks)
        inputs.addArray (juce::Array<juce::File> { t.in, t.sidechain });

    for (int i = 0; i < outputs.size(); ++i)
    {
        const auto& f = outputs.getReference (i);
        if (f == juce::File())
            continue;
        if (inputs.contains (f))
        {
            error = "the output " + f.getFullPathName() + " would replace an input";
            return false;
        }
        // Starting at i + 1 compares each pair once and never a file with itself.
        for (int j = i + 1; j < outputs.size(); ++j)
            if (outputs.getReference (j) == f)
            {
                error = "two outputs of this run are the same file, " + f.getFullPathName();
                return false;
            }
    }
    return true;
}
} // namespace

// `error` must be empty on entry, since a message already in it keeps the loop from running. True
// with o.help or o.version set means that the checks across options were not made and o.tracks is
// empty.
bool parseArguments (const juce::StringArray& args, Options& o, juce::String& error)
{
    // Set before the pass, so that --plugin simply replaces it.
    o.plugin = host::defaultBundle().getFullPathName();
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    TrackSettings common;
    std::vector<TrackSettings> tracks;
    // Gives the settings an option applies to: the common ones until the first --track, then those
    // of the latest track. In "note=36 --track a.wav note=38" the 36 goes to all tracks and the 38
    // to a.wav. Ask for it anew for each argument, because a further --track may move the vector's
    // elements and leave an old reference dangling.
    auto current = [&] () -> TrackSettings& { return tracks.empty() ? common : tracks.back(); };

    for (int i = 0; i < args.size() && error.isEmpty(); ++i)
    {
        const auto& arg = args[i];
        // Takes the following argument and moves `i` past it, so the loop does not read it again
        // as an option. `arg` still refers to the option itself, which is why messages can name
        // it. The value is taken whatever it looks like, which lets "--slot-gain 1 -6" work, but
        // also makes "--out --quiet" write to a file named --quiet.
        auto next = [&] () -> juce::String
        {
            if (i + 1 >= args.size())
            {
                error = "missing value after " + arg;
                return {};
            }
            return args[++i];
        };
        auto file = [&]
        {
            const auto v = next();
            if (error.isEmpty() && v.isEmpty())
                error = arg + " takes a file name";
            // getChildFile resolves a relative path against the working directory and takes an
            // absolute one as it is. An empty value must not reach it, since it would name the
            // working directory itself.
            return v.isEmpty() ? juce::File() : cwd.getChildFile (v);
        };
        auto number = [&] (double lowest, double highest, const char* what)
        {
            double v = 0.0;
            const auto text = next();
            // The test for an empty `error` keeps the message about a missing value from being
            // replaced by one about a bad number. The number returned after a failure has no
            // meaning, but the loop ends before another argument is read.
            if (error.isEmpty() && (! host::readNumber (text, v) || v < lowest || v > highest))
                error = arg + " takes " + what + ", not \"" + text + "\"";
            return v;
        };
        auto whole = [&] (int lowest, int highest)
        {
            int v = 0;
            const auto text = next();
            if (error.isEmpty() && (! readInt (text, v) || v < lowest || v > highest))
                error = arg + " takes a whole number from " + juce::String (lowest) + " to " + juce::String (highest)
                        + ", not \"" + text + "\"";
            return v;
        };

        if (arg == "--in") common.in = file();
        else if (arg == "--track") { tracks.emplace_back(); tracks.back().in = file(); }
        else if (arg == "--sidechain") current().sidechain = file();
        else if (arg == "--load-state") current().loadState = file();
        else if (arg == "--preset") current().preset = file();
        else if (arg == "--out") o.out = file();
        else if (arg == "--midi") o.midi = file();
        else if (arg == "--events") o.events = file();
        else if (arg == "--save-state") o.saveState = file();
        else if (arg == "--out-dir") o.outDir = file();
        else if (arg == "--report") o.report = file();
        else if (arg == "--bleed") o.bleed = file();
        else if (arg == "--plugin")
        {
            // A URI is kept as text, because resolving it against the working directory would turn
            // it into a path.
            const auto v = next();
            if (error.isEmpty() && v.isEmpty())
                error = "--plugin takes a bundle or an LV2 URI";
            o.plugin = host::isPluginUri (v) ? v : cwd.getChildFile (v).getFullPathName();
        }
        else if (arg == "--jobs") o.jobs = whole (1, 256);
        else if (arg == "--rate") o.rate = number (8000.0, 384000.0, "a rate from 8000 to 384000 Hz");
        else if (arg == "--seed") o.block.seed = (uint32_t) whole (0, 1000000000);
        else if (arg == "--list") o.list = true;
        else if (arg == "--screenshot") o.screenshot = file();
        else if (arg == "--advanced") o.advanced = true;
        else if (arg == "--quiet") o.quiet = true;
        else if (arg == "--in-process") o.inProcess = true;
        else if (arg == "--learn") o.learn = true;
        else if (arg == "--calibrate") o.calibrate = true;
        else if (arg == "--auto") o.autoSetup = true;
        else if (arg == "--auto-seconds")
        {
            // A flag records that the option was given, since the value alone could equal the
            // default; the check that --auto is present needs to know.
            o.autoSeconds = number (0.5, 120.0, "a time from 0.5 to 120 seconds");
            o.autoSecondsGiven = true;
        }
        else if (arg == "--tempo") { o.transport.tempo = number (20.0, 400.0, "a tempo from 20 to 400 bpm"); o.transport.given = true; }
        else if (arg == "--start-bar") { o.transport.startBar = whole (1, 100000); o.transport.given = true; }
        else if (arg == "--time-sig")
        {
            const auto v = next();
            int n = 0, d = 0;
            // "6/8" passes with n = 6 and d = 8; "6/7" fails, as 7 is no note value a time
            // signature can have.
            if (error.isEmpty() && ! (v.containsChar ('/') && readInt (v.upToFirstOccurrenceOf ("/", false, false), n)
                                      && readInt (v.fromFirstOccurrenceOf ("/", false, false), d) && n >= 1 && n <= 32
                                      && (d == 1 || d == 2 || d == 4 || d == 8 || d == 16 || d == 32)))
                error = "--time-sig takes N/D with N from 1 to 32 and D a power of two up to 32, not \"" + v + "\"";
            // Tempo and start bar are carried over from what is set so far, so --tempo and
            // --start-bar may stand before or after --time-sig.
            o.transport = { o.transport.tempo, n, d, o.transport.startBar, true };
        }
        else if (arg == "--export-midi") { o.exportMidiDir = file().getFullPathName(); o.transport.given = true; }
        else if (arg == "--create-samples") { o.createSamplesDir = file().getFullPathName(); o.transport.given = true; }
        else if (arg == "--name") o.name = next();
        else if (arg == "--layers") o.layers = whole (1, 4);
        else if (arg == "--variations") o.variations = whole (1, 4);
        else if (arg == "--slot" || arg == "--slot-range" || arg == "--slot-gain" || arg == "--slot-tune")
        {
            const int n = whole (1, 8);
            // Leaving here matters: a refused number such as 0 would otherwise create a slot entry
            // with index -1 below.
            if (error.isNotEmpty())
                break;
            // Creates the entry at first mention and finds it again afterwards, so the options of
            // a slot can come in any order. Slots are 1 to 8 on the command line and 0 to 7 from
            // here on.
            auto& slot = current().slots[n - 1];
            slot.slot = n - 1;
            if (arg == "--slot")
                slot.path = file().getFullPathName();
            else if (arg == "--slot-range")
            {
                // The bounds are read straight into the slot and then checked: "1-64" is accepted,
                // while "64-1" and "0-64" are refused.
                const auto v = next();
                if (error.isEmpty() && ! (readIntPair (v, slot.lo, slot.hi) && slot.lo >= 1 && slot.hi <= 127 && slot.lo <= slot.hi))
                    error = "--slot-range takes LO-HI within 1-127, not \"" + v + "\"";
            }
            else if (arg == "--slot-gain")
                slot.gainDb = (float) number (-24.0, 12.0, "a gain from -24 to 12 dB");
            else
                slot.tuneSemitones = (float) number (-12.0, 12.0, "a tuning from -12 to 12 semitones");
        }
        else if (arg == "--block")
        {
            const auto v = next();
            auto& b = o.block;
            // Without this a missing value would go on to be read as a size, and its message would
            // be replaced.
            if (error.isNotEmpty())
                break;
            // A hyphen makes it a range. Zero is allowed there but not as a fixed size: "0-512" is
            // taken and "0" is refused, as a run made of nothing but empty blocks would never
            // advance.
            if (v.containsChar ('-'))
            {
                if (! readIntPair (v, b.minSize, b.maxSize) || b.minSize < 0 || b.maxSize < b.minSize || b.maxSize > 65536)
                    error = "--block takes a size from 1 to 65536 or a range MIN-MAX within 0-65536, not \"" + v + "\"";
            }
            else if (! readInt (v, b.fixedSize) || b.fixedSize < 1 || b.fixedSize > 65536)
                error = "--block takes a size from 1 to 65536 or a range MIN-MAX within 0-65536, not \"" + v + "\"";
        }
        else if (arg == "--help" || arg == "-h") o.help = true;
        else if (arg == "--version") o.version = true;
        else if (arg.containsChar ('=') && ! arg.startsWith ("-"))
        {
            // Splits at the first equals sign, so a value may contain another. Arguments that
            // begin with a hyphen never get here, so a mistyped option such as --tempo=120 is
            // reported as unknown and not as a parameter.
            host::ParameterSetting setting;
            if (host::parseParameterText (arg.upToFirstOccurrenceOf ("=", false, false),
                                          arg.fromFirstOccurrenceOf ("=", false, false), setting, error))
                current().params.push_back (setting);
        }
        else
            error = "unknown argument " + arg;
    }

    // Help and version need no input, so they leave before the checks that ask for one. A bad
    // argument read on the way still wins and gives false.
    if (error.isNotEmpty() || o.help || o.version)
        return error.isEmpty();

    // Giving --track even once makes the run a session, with one track as with many.
    o.session = ! tracks.empty();
    if (o.session)
    {
        if (! checkSession (o, common, tracks, error))
            return false;
    }
    else
    {
        // Zero jobs stands for an option not given, since --jobs itself takes 1 to 256.
        if (o.outDir != juce::File() || o.jobs != 0)
            error = "--out-dir and --jobs belong to a session (--track FILE ...)";
        else if (common.in == juce::File() && ! o.list)
            error = "nothing to do: give --in FILE, --track FILE ... or --list";
        else if (o.bleed != juce::File() && ! o.learn)
            error = "--bleed goes with --learn";
        if (error.isNotEmpty())
            return false;
        // With --list alone there is no input, and o.tracks stays empty.
        if (common.in != juce::File())
            o.tracks.push_back (common);
    }

    // Checked after merging, so a --preset given for all tracks and a --load-state given for one
    // of them are found to clash too.
    for (const auto& t : o.tracks)
        if (t.preset != juce::File() && t.loadState != juce::File())
        {
            error = "--preset and --load-state each give the whole state: give one of them";
            return false;
        }

    // --slot-gain 3 -6 without --slot 3 FILE creates an entry without a path, which is caught
    // here. The message adds 1 to get back to the number that was typed.
    for (const auto& t : o.tracks)
        for (const auto& [index, slot] : t.slots)
            if (slot.path.isEmpty())
            {
                error = "slot " + juce::String (index + 1) + " has settings but no --slot file";
                return false;
            }

    // Learning, calibrating and recording call the processor's own operations,
    // which a VST3 host cannot reach.
    o.inProcess = o.inProcess || o.learn || o.calibrate || o.autoSetup || o.recording();
    if (o.autoSecondsGiven && ! o.autoSetup && error.isEmpty())
        error = "--auto-seconds goes with --auto";
    if (o.autoSetup && (o.learn || o.calibrate) && error.isEmpty())
        error = "--auto sets what --learn and --calibrate would: use one of them";
    // By now inProcess is also on for the options that imply it, so "--list --learn" is refused
    // without --in-process being typed. Keep these tests below that assignment.
    if (o.list && (o.inProcess || o.session))
        error = "--list shows what a host sees of the bundle; it goes with one input through the bundle, or alone";
    else if (o.screenshot != juce::File() && (o.session || o.inProcess))
        error = "--screenshot pictures the window a host opens: it goes with one input through the bundle";
    else if (o.advanced && o.screenshot == juce::File())
        error = "--advanced goes with --screenshot";

    // The outputs are compared last because their names in --out-dir come from the finished
    // o.tracks, and just when no other message is waiting, as checkOutputs would write over it.
    return error.isEmpty() && checkOutputs (o, error);
}
} // namespace tolvane::render

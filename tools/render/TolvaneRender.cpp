// tolvane-render: runs the built Tolvane Trigger bundle over an audio file,
// through the same VST3 hosting a DAW uses, and writes what it produced.

#include "host/EditorScreenshot.h"
#include "host/PluginHost.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <iostream>

using namespace tolvane::host;

namespace
{
const char* usage = R"(usage: tolvane-render [options] [param=value ...]

  --in FILE            drum track to process (WAV, AIFF, FLAC)
  --sidechain FILE     optional sidechain input that feeds the detector
  --out FILE           processed audio (24-bit WAV)
  --midi FILE          MIDI the plug-in sent, as a Standard MIDI File (120 bpm)
  --events FILE        the same MIDI as a plain list: absolute sample, bytes in hex
  --load-state FILE    state to load before processing
  --save-state FILE    state to save after processing
  --block N            block size (default 512)
  --block MIN-MAX      block size drawn per block from MIN..MAX (0 allowed)
  --seed N             seed for random block sizes (default 1)
  --rate HZ            run the plug-in at this rate (the input is resampled)
  --slot N FILE        load a sample into slot N (1..8) of the plug-in's sampler
  --slot-range N LO-HI velocities that play slot N (default 1-127)
  --slot-gain N DB     slot N's gain, -24..12 dB
  --slot-tune N ST     slot N's tuning, -12..12 semitones
  --plugin PATH        the .vst3 bundle (default: $TOLVANE_VST3, the build, ~/.vst3)
  --quiet              do not list every hit
  --list               print what a host sees: identity, buses, parameters
  --screenshot FILE    open the plug-in's window before processing and write a PNG
                       of it at the end, showing the last four seconds of the file
                       (needs an X display: run under xvfb-run)
  --advanced           the screenshot shows the window's advanced mode

Transport (the host's play head as the plug-in sees it):
  --tempo BPM          tempo (default 120)
  --time-sig N/D       time signature (default 4/4)
  --start-bar B        the file starts at bar B (default 1)

Recording the hits, with the plug-in's own file operations:
  --export-midi DIR    record the hits and write them as a MIDI file into DIR
  --create-samples DIR record the hits and turn their audio into a sample set in DIR
  --name PREFIX        name for the files (default "Golpe")
  --layers N, --variations N   velocity layers and round-robin variations (1..4)
Bleed rejection and calibration:
  --learn              learn a fingerprint from the hits of this file (save it
                       with --save-state; apply it to another file with
                       --load-state and fingerprint=On)
  --calibrate          listen to the first six seconds and set Threshold and Max
                       Level from them (printed; saved with --save-state)
  --in-process         run the processor in this program instead of through the
                       bundle (implied by the options above: a VST3 host has no
                       way to call a plug-in's own operations)

Parameters are set by ID or name, as text a user would type:
  threshold=-24 note=36 channel=1 sampler=Replace

Replace the drums of a track with a sample, aligned:
  tolvane-render --in snare.wav --out replaced.wav --slot 1 mysnare.wav sampler=Replace align=On
)";

struct Options
{
    juce::File in, sidechain, out, midi, events, loadState, saveState, plugin, screenshot;
    bool advanced = false;
    BlockPolicy block;
    double rate = 0.0;
    bool list = false, quiet = false, inProcess = false, learn = false, calibrate = false;
    double tempo = 120.0;
    int numerator = 4, denominator = 4, startBar = 1;
    bool transport = false;
    juce::String exportMidiDir, createSamplesDir, name = "Golpe";
    int layers = 3, variations = 2;
    juce::StringPairArray params;
    juce::StringArray paramOrder;
    std::map<int, SlotSetting> slots;
};

bool parse (int argc, char** argv, Options& o, juce::String& error)
{
    o.plugin = defaultBundle();
    auto cwd = juce::File::getCurrentWorkingDirectory();

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        auto next = [&] () -> juce::String
        {
            if (i + 1 >= argc) { error = "missing value after " + arg; return {}; }
            return juce::String (argv[++i]);
        };
        auto file = [&] { return cwd.getChildFile (next()); };

        if (arg == "--in") o.in = file();
        else if (arg == "--sidechain") o.sidechain = file();
        else if (arg == "--out") o.out = file();
        else if (arg == "--midi") o.midi = file();
        else if (arg == "--events") o.events = file();
        else if (arg == "--load-state") o.loadState = file();
        else if (arg == "--save-state") o.saveState = file();
        else if (arg == "--plugin") o.plugin = file();
        else if (arg == "--rate") o.rate = next().getDoubleValue();
        else if (arg == "--seed") o.block.seed = (uint32_t) next().getLargeIntValue();
        else if (arg == "--list") o.list = true;
        else if (arg == "--screenshot") o.screenshot = file();
        else if (arg == "--advanced") o.advanced = true;
        else if (arg == "--in-process") o.inProcess = true;
        else if (arg == "--learn") o.learn = o.inProcess = true;
        else if (arg == "--calibrate") o.calibrate = o.inProcess = true;
        else if (arg == "--tempo") { o.tempo = next().getDoubleValue(); o.transport = true; }
        else if (arg == "--start-bar") { o.startBar = next().getIntValue(); o.transport = true; }
        else if (arg == "--time-sig")
        {
            const auto v = next();
            o.numerator = v.upToFirstOccurrenceOf ("/", false, false).getIntValue();
            o.denominator = v.fromFirstOccurrenceOf ("/", false, false).getIntValue();
            o.transport = true;
            if (o.numerator < 1 || o.denominator < 1)
                error = "bad time signature " + v;
        }
        else if (arg == "--export-midi") { o.exportMidiDir = file().getFullPathName(); o.inProcess = o.transport = true; }
        else if (arg == "--create-samples") { o.createSamplesDir = file().getFullPathName(); o.inProcess = o.transport = true; }
        else if (arg == "--name") o.name = next();
        else if (arg == "--layers") o.layers = juce::jlimit (1, 4, next().getIntValue());
        else if (arg == "--variations") o.variations = juce::jlimit (1, 4, next().getIntValue());
        else if (arg == "--quiet") o.quiet = true;
        else if (arg.startsWith ("--slot"))
        {
            const int n = next().getIntValue();
            if (n < 1 || n > 8)
            {
                error = arg + " takes a slot number from 1 to 8";
                return false;
            }
            auto& slot = o.slots[n - 1];
            slot.slot = n - 1;
            const auto v = next();
            if (arg == "--slot") slot.path = cwd.getChildFile (v).getFullPathName();
            else if (arg == "--slot-range")
            {
                slot.lo = v.upToFirstOccurrenceOf ("-", false, false).getIntValue();
                slot.hi = v.fromFirstOccurrenceOf ("-", false, false).getIntValue();
            }
            else if (arg == "--slot-gain") slot.gainDb = v.getFloatValue();
            else if (arg == "--slot-tune") slot.tuneSemitones = v.getFloatValue();
            else error = "unknown argument " + arg;
        }
        else if (arg == "--block")
        {
            const auto v = next();
            if (v.containsChar ('-'))
            {
                o.block.minSize = v.upToFirstOccurrenceOf ("-", false, false).getIntValue();
                o.block.maxSize = v.fromFirstOccurrenceOf ("-", false, false).getIntValue();
                if (o.block.minSize < 0 || o.block.maxSize < o.block.minSize || o.block.maxSize > 65536)
                    error = "bad block range " + v;
            }
            else
            {
                o.block.fixedSize = v.getIntValue();
                if (o.block.fixedSize < 1 || o.block.fixedSize > 65536)
                    error = "bad block size " + v;
            }
        }
        else if (arg == "--help" || arg == "-h") { std::cout << usage; std::exit (0); }
        else if (arg.containsChar ('=') && ! arg.startsWith ("-"))
        {
            const auto key = arg.upToFirstOccurrenceOf ("=", false, false).trim();
            o.params.set (key, arg.fromFirstOccurrenceOf ("=", false, false));
            o.paramOrder.addIfNotAlreadyThere (key);
        }
        else
            error = "unknown argument " + arg;

        if (error.isNotEmpty())
            return false;
    }

    if (! o.list && o.in == juce::File())
        error = "nothing to do: give --in FILE or --list";
    else if (o.list && o.inProcess)
        error = "--list shows what a host sees of the bundle; it does not go with --in-process";
    else if (o.tempo <= 0.0 || o.startBar < 1)
        error = "tempo and start bar must be positive";
    return error.isEmpty();
}

void listPlugin (juce::AudioPluginInstance& plugin)
{
    const auto d = plugin.getPluginDescription();
    std::cout << "name: " << d.name << "\n"
              << "vendor: " << d.manufacturerName << "\n"
              << "version: " << d.version << "\n"
              << "format: " << d.pluginFormatName << "\n"
              << "category: " << d.category << "\n"
              << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
              << "accepts MIDI: " << (plugin.acceptsMidi() ? "yes" : "no") << "\n"
              << "produces MIDI: " << (plugin.producesMidi() ? "yes" : "no") << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n"
              << "tail: " << plugin.getTailLengthSeconds() << " s\n"
              << "programs: " << plugin.getNumPrograms();
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << (i == 0 ? " (" : ", ") << "\"" << plugin.getProgramName (i) << "\"" << (i + 1 == plugin.getNumPrograms() ? ")" : "");
    std::cout << "\n";

    for (const bool input : { true, false })
        for (int b = 0; b < plugin.getBusCount (input); ++b)
        {
            const auto* bus = plugin.getBus (input, b);
            std::cout << (input ? "input bus " : "output bus ") << b << ": " << bus->getName() << ", "
                      << bus->getCurrentLayout().getDescription() << (bus->isEnabled() ? "" : " (disabled)") << "\n";
        }

    std::map<juce::String, juce::String> idsByHostId;
    for (const char* id : ParamIds::all)
        idsByHostId[vst3ParameterId (id)] = id;

    const auto& params = plugin.getParameters();
    std::cout << "parameters: " << params.size() << "\n";
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        juce::String id = "-";
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        {
            const auto it = idsByHostId.find (hosted->getParameterID());
            id = it != idsByHostId.end() ? it->second : "host:" + hosted->getParameterID();
        }
        std::cout << juce::String (i + 1).paddedLeft (' ', 3) << "  " << id.paddedRight (' ', 13)
                  << p->getName (64).paddedRight (' ', 22)
                  << " default " << (p->getText (p->getDefaultValue(), 64) + " " + p->getLabel()).trim().quoted()
                  << "  now " << (p->getCurrentValueAsText() + " " + p->getLabel()).trim().quoted()
                  << (p->isAutomatable() ? "" : "  (not automatable)") << "\n";
    }
}

juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    if (std::abs (fromRate - toRate) < 1.0e-6)
        return in;

    const double ratio = fromRate / toRate;
    const int outLength = (int) std::ceil (in.getNumSamples() / ratio);
    juce::AudioBuffer<float> out (in.getNumChannels(), outLength);
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        juce::LagrangeInterpolator interp;
        interp.process (ratio, in.getReadPointer (ch), out.getWritePointer (ch), outLength, in.getNumSamples(), 0);
    }
    return out;
}

int run (const Options& o)
{
    juce::AudioBuffer<float> main, side;
    double fileRate = 44100.0, sideRate = 44100.0;
    juce::String error;

    if (o.in != juce::File() && ! readAudioFile (o.in, main, fileRate, error))
    {
        std::cerr << "tolvane-render: " << error << "\n";
        return 2;
    }
    if (o.sidechain != juce::File() && ! readAudioFile (o.sidechain, side, sideRate, error))
    {
        std::cerr << "tolvane-render: " << error << "\n";
        return 2;
    }

    const double rate = o.rate > 0.0 ? o.rate : fileRate;
    if (o.in != juce::File())
        main = resample (main, fileRate, rate);
    if (side.getNumSamples() > 0)
    {
        side = resample (side, sideRate, rate);
        side.setSize (side.getNumChannels(), main.getNumSamples(), true, true);
    }

    std::unique_ptr<juce::AudioProcessor> plugin;
    TolvaneTriggerProcessor* local = nullptr;
    if (o.inProcess)
    {
        auto p = std::make_unique<TolvaneTriggerProcessor>();
        local = p.get();
        plugin = std::move (p);
        std::cout << "running the processor in-process\n";
    }
    else
    {
        auto hosted = loadPlugin (o.plugin, rate, o.block.largest(), error);
        if (hosted == nullptr)
        {
            std::cerr << "tolvane-render: " << error << "\n";
            return 3;
        }
        if (o.list)
        {
            listPlugin (*hosted);
            if (o.in == juce::File())
                return 0;
        }
        plugin = std::move (hosted);
    }

    if (! setLayout (*plugin, main.getNumChannels(), side.getNumChannels()))
    {
        std::cerr << "tolvane-render: the plug-in refused a " << main.getNumChannels() << "-channel layout\n";
        return 3;
    }

    if (o.loadState != juce::File())
    {
        juce::MemoryBlock state;
        if (! o.loadState.loadFileAsData (state))
        {
            std::cerr << "tolvane-render: cannot read state " << o.loadState.getFullPathName() << "\n";
            return 2;
        }
        // Prepared first, so the slots the state names load at the rate of the run.
        plugin->prepareToPlay (rate, o.block.largest());
        const auto usable = o.inProcess ? toPluginState (state) : toHostState (state);
        plugin->setStateInformation (usable.getData(), (int) usable.getSize());

        const auto pluginState = toPluginState (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
        bool namesSamples = false;
        if (auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr)
            for (auto* e : samples->getChildIterator())
                namesSamples = namesSamples || e->getStringAttribute ("path").isNotEmpty();
        if (namesSamples)
            pumpMessages (500); // the plug-in loads them in the background
    }

    for (const auto& key : o.paramOrder)
    {
        if (! setParameterFromText (*plugin, key, o.params[key], error))
        {
            std::cerr << "tolvane-render: " << error << "\n";
            return 2;
        }
        auto* p = findParameter (*plugin, key);
        std::cout << "set " << key << " = " << (p->getCurrentValueAsText() + " " + p->getLabel()).trim() << "\n";
    }

    if (! o.slots.empty())
    {
        std::vector<SlotSetting> slots;
        for (const auto& [index, slot] : o.slots)
        {
            if (slot.path.isEmpty())
            {
                std::cerr << "tolvane-render: slot " << (index + 1) << " has settings but no --slot file\n";
                return 2;
            }
            slots.push_back (slot);
        }
        // Prepared first, so the samples load at the rate of the render.
        plugin->prepareToPlay (rate, o.block.largest());
        if (! loadSlots (*plugin, slots, error))
        {
            std::cerr << "tolvane-render: " << error << "\n";
            return 2;
        }
        for (const auto& s : slots)
            std::cout << "slot " << (s.slot + 1) << ": " << juce::File (s.path).getFileName() << ", velocities " << s.lo
                      << "-" << s.hi << ", " << s.gainDb << " dB, " << s.tuneSemitones << " st\n";
    }

    OfflinePlayHead playHead;
    playHead.bpm = o.tempo;
    playHead.numerator = o.numerator;
    playHead.denominator = o.denominator;
    playHead.startPpq = (o.startBar - 1) * 4.0 * o.numerator / o.denominator;

    const bool recording = local != nullptr && (o.exportMidiDir.isNotEmpty() || o.createSamplesDir.isNotEmpty());
    if (recording)
    {
        // Prepared first: the recording's buffers are sized for the rate of the run.
        local->prepareToPlay (rate, o.block.largest());
        local->setRecording (true);
    }

    if (local != nullptr && (o.learn || o.calibrate))
    {
        local->prepareToPlay (rate, o.block.largest());
        if (o.learn)
            local->learnCommand = 1;
        if (o.calibrate)
            local->calibrationCommand = 1;
    }

    juce::String screenshotError;
    const auto result = o.screenshot != juce::File()
                            ? renderWithEditorScreenshot (*plugin, main, side.getNumSamples() > 0 ? &side : nullptr, rate,
                                                          o.block, o.transport ? &playHead : nullptr,
                                                          { o.screenshot, o.advanced }, screenshotError)
                            : render (*plugin, main, side.getNumSamples() > 0 ? &side : nullptr, rate, o.block, {},
                                      o.transport ? &playHead : nullptr);
    if (screenshotError.isNotEmpty())
    {
        std::cerr << "tolvane-render: screenshot: " << screenshotError << "\n";
        return 5;
    }

    if (local != nullptr && o.learn)
    {
        // Learning closes by itself at 24 hits; a shorter file closes it here.
        if (local->learning.load())
        {
            local->learnCommand = 2; // taken at the start of the next block
            juce::AudioBuffer<float> silence (main.getNumChannels(), 1);
            silence.clear();
            juce::MidiBuffer none;
            local->processBlock (silence, none);
        }
        if (local->hasFingerprint.load())
        {
            std::cout << "fingerprint learned from " << local->fingerprintHits.load() << " hits:";
            for (const auto& v : local->storedFingerprint)
                std::cout << " " << juce::String (v.load(), 3);
            std::cout << "\n";
        }
        else
            std::cout << "fingerprint: no hit was measured, nothing learned\n";
    }

    if (local != nullptr && o.calibrate)
    {
        pumpMessages (300); // the processor's timer hands the outcome over
        const auto& c = local->calibrationResult;
        if (! c.valid)
            std::cout << "calibration: the file is shorter than the six seconds it listens for\n";
        else if (c.succeeded)
            std::cout << "calibration: threshold " << juce::String (c.thresholdDb, 1) << " dB, max level "
                      << juce::String (c.maxLevelDb, 1) << " dB (" << c.hitsHeard << " hits, floor "
                      << juce::String (c.floorDb, 1) << " dB, loudest " << juce::String (c.loudestDb, 1) << " dB)\n";
        else
            std::cout << "calibration failed: hits and floor are too close (" << c.hitsHeard << " hits, floor "
                      << juce::String (c.floorDb, 1) << " dB, loudest " << juce::String (c.loudestDb, 1) << " dB)\n";
    }

    const auto hits = noteOns (result.midi);
    const double seconds = main.getNumSamples() / rate;
    std::cout << "input: " << o.in.getFileName() << ", " << main.getNumChannels() << " ch, " << rate << " Hz, "
              << juce::String (seconds, 3) << " s\n";
    if (! o.quiet)
        for (size_t k = 0; k < hits.size(); ++k)
            std::cout << "hit " << (k + 1) << ": sample " << hits[k].sample << " (" << juce::String (hits[k].sample / rate, 4)
                      << " s)  note " << hits[k].note << "  channel " << hits[k].channel << "  velocity "
                      << hits[k].velocity << "\n";
    std::cout << "hits: " << hits.size() << "\n"
              << "midi events: " << result.midi.size() << "\n"
              << "latency: " << result.latencySamples << " samples\n"
              << "real-time factor: "
              << (result.cpuSeconds > 0.0 ? juce::String (seconds / result.cpuSeconds, 1) : juce::String ("inf"))
              << "x (" << juce::String (seconds, 3) << " s of audio in " << juce::String (result.cpuSeconds, 4)
              << " s of CPU)\n";

    bool ok = true;
    if (recording)
    {
        local->setRecording (false);
        std::cout << "recorded: " << local->getCaptureStore().recordedHitCount.load() << " hits, "
                  << local->getCaptureStore().takeCount.load() << " takes\n";
        if (o.exportMidiDir.isNotEmpty())
        {
            const auto r = local->exportMidi (o.name, o.exportMidiDir);
            std::cout << "export: " << r.message << "\n";
            ok &= r.file.isNotEmpty();
        }
        if (o.createSamplesDir.isNotEmpty())
        {
            const auto r = local->createSamples (o.name, o.layers, o.variations, o.createSamplesDir);
            std::cout << "samples: " << r.message << "\n";
            ok &= r.samplesWritten > 0;
            pumpMessages (500); // the new samples load into the slots in the background
        }
    }

    if (o.out != juce::File())
        ok &= writeAudioFile (result.audio, rate, o.out) || (std::cerr << "cannot write " << o.out.getFullPathName() << "\n", false);
    if (o.midi != juce::File())
        ok &= writeMidiFile (result.midi, rate, o.midi) || (std::cerr << "cannot write " << o.midi.getFullPathName() << "\n", false);
    if (o.events != juce::File())
        ok &= writeEventList (result.midi, o.events) || (std::cerr << "cannot write " << o.events.getFullPathName() << "\n", false);
    if (o.saveState != juce::File())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        state = toHostState (state);
        ok &= o.saveState.replaceWithData (state.getData(), state.getSize())
              || (std::cerr << "cannot write " << o.saveState.getFullPathName() << "\n", false);
    }

    for (const auto& f : { o.out, o.midi, o.events, o.saveState, o.screenshot })
        if (f != juce::File())
            std::cout << "wrote " << f.getFullPathName() << "\n";

    return ok ? 0 : 4;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    Options options;
    juce::String error;
    if (! parse (argc, argv, options, error))
    {
        std::cerr << "tolvane-render: " << error << "\n\n" << usage;
        return 1;
    }
    return run (options);
}

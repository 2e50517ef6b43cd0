// The real-time factor of an LV2 plug-in in the plainest host there is, built
// on Debian's lilv alone: every port's block is copied with one memcpy from
// buffers laid out before the clock starts, and only the plug-in's run calls
// are timed. Any LV2 plug-in with two main audio inputs can be timed the same
// way, so two plug-ins (or two builds of one) compare on equal terms.
//
//   tolvane_lilv_throughput --bundle DIR.lv2 --uri URI --in STEREO.wav
//       [--block N] [--repeat N] [--state STATE.ttl] [ID=VALUE ...]
//
// ID=VALUE sets a parameter through a patch:Set message before the timing
// starts (the plug-in's parameter URIs are URI:ID); --state restores a state
// saved by a host (Turtle text) first. --repeat runs the track that many
// times over. Prints "real-time factor: Nx" (audio time over the run calls'
// wall time), the same over the timing loop's CPU time, and the note-ons the
// plug-in sent.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <sndfile.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Loads one plug-in through lilv, wires its ports to buffers owned by main, and drives it through
// a stereo file while adding up the time spent in run. The order matters: the ports are connected,
// a saved state is restored, the instance is activated, and one untimed frame delivers the
// parameters before the measured loop. The plug-in keeps the raw addresses it was given, so
// buffers, options and the Urids table have to stay in place until the instance is freed. Any
// failure prints a reason and ends the program with status 1.
constexpr uint32_t atomCapacity = 1 << 16;

// The host's URI-to-number table. Ids count up from 1 because LV2 reserves 0 for "no id", so id n
// is found at uris[n - 1]. Both handles hold this object's address, so it must not be copied or
// moved once built.
struct Urids
{
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map map {};
    LV2_URID_Unmap unmap {};

    Urids()
    {
        map.handle = this;
        // A lambda without captures converts to the C function pointer LV2 wants, and the object
        // travels in the handle instead.
        map.map = [] (LV2_URID_Map_Handle h, const char* uri)
        {
            auto* self = static_cast<Urids*> (h);
            // emplace adds nothing if the URI is known, so asking again returns the first id. The
            // size is read before the push below, so the first URI gets 1 and the second 2.
            const auto [it, added] = self->ids.emplace (uri, (LV2_URID) (self->uris.size() + 1));
            if (added)
                self->uris.push_back (uri);
            return it->second;
        };
        unmap.handle = this;
        unmap.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID id) -> const char*
        {
            auto* self = static_cast<Urids*> (h);
            return id >= 1 && id <= self->uris.size() ? self->uris[id - 1].c_str() : nullptr;
        };
    }

    LV2_URID operator() (const char* uri) { return map.map (map.handle, uri); }
};

// Returns the exit status, so main can report and leave in one statement.
int fail (const std::string& why)
{
    std::fprintf (stderr, "lilv throughput: %s\n", why.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    std::string bundle, uri, input, stateFile;
    int block = 512, repeat = 1;
    std::vector<std::pair<std::string, float>> parameters;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // An option given last without its value matches none of the branches that need one, and
        // falls through to the usage message.
        const bool hasValue = i + 1 < argc;
        if (a == "--bundle" && hasValue)
            bundle = argv[++i];
        else if (a == "--uri" && hasValue)
            uri = argv[++i];
        else if (a == "--in" && hasValue)
            input = argv[++i];
        else if (a == "--state" && hasValue)
            stateFile = argv[++i];
        else if (a == "--block" && hasValue)
            block = std::atoi (argv[++i]);
        else if (a == "--repeat" && hasValue)
            repeat = std::atoi (argv[++i]);
        else if (const auto eq = a.find ('='); eq != std::string::npos && eq > 0)
            parameters.emplace_back (a.substr (0, eq), std::strtof (a.c_str() + eq + 1, nullptr));
        else
            return fail ("usage: --bundle DIR.lv2 --uri URI --in STEREO.wav [--block N] [--repeat N] [--state FILE] [ID=VALUE ...]");
    }
    // atoi gives 0 for text that is not a number, which the lower bounds turn away here.
    if (bundle.empty() || uri.empty() || input.empty() || block < 1 || block > 8192 || repeat < 1)
        return fail ("--bundle, --uri and --in are needed; --block 1 … 8192, --repeat at least 1");

    // The track, as blocks laid out before anything is timed.
    SF_INFO info {};
    SNDFILE* file = sf_open (input.c_str(), SFM_READ, &info);
    if (file == nullptr || info.channels != 2)
        return fail ("cannot read a stereo file from " + input);
    std::vector<float> interleaved ((size_t) info.frames * 2);
    // The count actually read sizes the channels, not the count in the header, so a file cut short
    // plays just what it holds.
    const auto frames = (int64_t) sf_readf_float (file, interleaved.data(), info.frames);
    sf_close (file);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
    {
        left[(size_t) i] = interleaved[(size_t) (2 * i)];
        right[(size_t) i] = interleaved[(size_t) (2 * i + 1)];
    }
    interleaved = {};
    const std::vector<float> silence ((size_t) block, 0.0f);

    // Only the named bundle (and the specifications), so an installed copy of
    // the same URI cannot stand in for it.
    LilvWorld* world = lilv_world_new();
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
    const auto absolute = std::filesystem::absolute (bundle).lexically_normal().string();
    // An LV2 bundle is named by its directory's URI with a trailing slash; the relative URIs in
    // its Turtle files resolve against it.
    LilvNode* bundleNode = lilv_new_file_uri (world, nullptr, (absolute + "/").c_str());
    if (bundleNode == nullptr)
        return fail ("cannot make a URI of " + absolute);
    lilv_world_load_bundle (world, bundleNode);
    lilv_node_free (bundleNode);
    LilvNode* uriNode = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
        return fail ("no plug-in " + uri + " in " + absolute);

    Urids u;
    // The minimum is 1 because the parameter run takes a single frame and the last block of the
    // track can be any length up to the full one.
    int32_t minBlock = 1, maxBlock = block, nominalBlock = block;
    float rate = (float) info.samplerate;
    const LV2_URID atomInt = u (LV2_ATOM__Int);
    // The plug-in reads the values through these pointers, and the zeroed entry marks the end of
    // the list.
    LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlock },
        { LV2_OPTIONS_INSTANCE, 0, u (LV2_PARAMETERS__sampleRate), sizeof (float), u (LV2_ATOM__Float), &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    LV2_Feature mapFeature { LV2_URID__map, &u.map }, unmapFeature { LV2_URID__unmap, &u.unmap };
    // boundedBlockLength carries no data: its presence promises that no run exceeds
    // maxBlockLength, which the std::min in the timed loop keeps.
    LV2_Feature optionsFeature { LV2_OPTIONS__options, options }, boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // Runs at the file's own sample rate, so nothing is resampled.
    LilvInstance* instance = lilv_plugin_instantiate (plugin, info.samplerate, features);
    if (instance == nullptr)
        return fail ("the plug-in did not instantiate");

    LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
    LilvNode* enabledDesignation = lilv_new_uri (world, LV2_CORE__enabled);
    // Null if the plug-in has no such port; the comparison in the loop below then matches nothing.
    const LilvPort* enabled = lilv_plugin_get_port_by_designation (plugin, inputClass, enabledDesignation);

    const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
    std::vector<float> defaults (numPorts, 0.0f), controls (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
    std::vector<std::vector<float>> audioIn, audioOut;
    audioIn.reserve (numPorts);
    audioOut.reserve (numPorts);
    // 64-bit elements give the 8-byte alignment that atoms need: 65536 / 8 = 8192 of them. The
    // atom inputs share the first buffer and so see the same events.
    std::vector<uint64_t> atomIn (atomCapacity / sizeof (uint64_t)), atomOut (atomCapacity / sizeof (uint64_t));
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
        const bool isInput = lilv_port_is_a (plugin, port, inputClass);
        if (lilv_port_is_a (plugin, port, audioClass))
        {
            auto& buffer = isInput ? audioIn.emplace_back ((size_t) block, 0.0f) : audioOut.emplace_back ((size_t) block, 0.0f);
            lilv_instance_connect_port (instance, i, buffer.data());
        }
        else if (lilv_port_is_a (plugin, port, controlClass))
        {
            // A port designated as enabled is held at 1 so the plug-in is not bypassed, whatever
            // its default. The others start at their default, or at 0 where lilv reports NaN
            // because none is declared.
            controls[i] = port == enabled ? 1.0f : std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (instance, i, &controls[i]);
        }
        else if (lilv_port_is_a (plugin, port, atomClass))
        {
            lilv_instance_connect_port (instance, i, isInput ? atomIn.data() : atomOut.data());
        }
        else
        {
            lilv_instance_connect_port (instance, i, nullptr);
        }
    }
    if (audioIn.size() < 2)
        return fail ("the plug-in has fewer than two audio inputs");

    if (! stateFile.empty())
    {
        std::ifstream in (stateFile);
        std::stringstream text;
        text << in.rdbuf();
        LilvState* state = lilv_state_new_from_string (world, &u.map, text.str().c_str());
        if (state == nullptr)
            return fail ("cannot read the state in " + stateFile);
        // No callback for port values is passed, so control ports keep the values set above and
        // the plug-in restores just its own state. Parameters from the command line arrive later,
        // with the first run, and so apply on top of it.
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features);
        lilv_state_free (state);
    }

    lilv_instance_activate (instance);

    // The parameters go with the first block, which is not timed; every later
    // block gets an empty event sequence.
    const LV2_URID atomChunk = u (LV2_ATOM__Chunk), atomSequence = u (LV2_ATOM__Sequence), midiEvent = u (LV2_MIDI__MidiEvent);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &u.map);
    // Rewrites the input buffer from its start as one event sequence. Each parameter becomes a
    // patch:Set object at frame 0, the one frame the first run has; with the URI urn:x, gain=0.5
    // sets the property urn:x:gain to 0.5. The frames must be popped innermost first, so that the
    // sizes of object and sequence come out right.
    const auto writeEvents = [&] (bool withParameters)
    {
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [id, value] : parameters)
        {
            if (! withParameters)
                break;
            const std::string property = uri + ":" + id;
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, u (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, u (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, u (property.c_str()));
            lv2_atom_forge_key (&forge, u (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
    };
    auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
    long noteOns = 0;
    // Counts note-ons on any channel: 0x99 & 0xf0 is 0x90. Velocity 0 is left out, since MIDI
    // treats it as a note-off. If the type is not a sequence, the plug-in wrote no events in this
    // run.
    const auto countNotes = [&]
    {
        if (out->atom.type != atomSequence)
            return;
        LV2_ATOM_SEQUENCE_FOREACH (out, ev)
        {
            const auto* bytes = reinterpret_cast<const uint8_t*> (ev + 1);
            if (ev->body.type == midiEvent && ev->body.size >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0)
                ++noteOns;
        }
    };

    writeEvents (true);
    // Before a run, an output atom port has to state its room: type Chunk and the bytes after the
    // header, 65536 - 8 = 65528. The plug-in overwrites this with its sequence, so it has to be
    // set again before each run.
    out->atom.type = atomChunk;
    out->atom.size = atomCapacity - sizeof (LV2_Atom);
    // One frame of silence, as the input buffers are still zero. Any notes it sends are not
    // counted.
    lilv_instance_run (instance, 1);
    // Written once for all timed runs, as the input sequence stays empty from here on.
    writeEvents (false);

    // The loop's own CPU time as well: on a machine shared with other work
    // the run calls' wall time counts the time the host was not running.
    const auto threadSeconds = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration timed {};
    int64_t processed = 0;
    const double cpuStart = threadSeconds();
    // Nothing is reset between rounds, so the plug-in hears the repeats as one continuous signal.
    for (int round = 0; round < repeat; ++round)
        for (int64_t start = 0; start < frames; start += block)
        {
            // The last block takes what is left: 1000 frames at a block of 512 run as 512 and 488.
            const auto n = (size_t) std::min<int64_t> (block, frames - start);
            std::memcpy (audioIn[0].data(), left.data() + start, n * sizeof (float));
            std::memcpy (audioIn[1].data(), right.data() + start, n * sizeof (float));
            // The track feeds the first two audio inputs in port order; any further ones, such as
            // a side chain, get silence.
            for (size_t c = 2; c < audioIn.size(); ++c)
                std::memcpy (audioIn[c].data(), silence.data(), n * sizeof (float));
            out->atom.type = atomChunk;
            out->atom.size = atomCapacity - sizeof (LV2_Atom);

            const auto t0 = Clock::now();
            lilv_instance_run (instance, (uint32_t) n);
            // Copies, the reset of the output atom and the note count stay outside this interval,
            // though the CPU figure includes them.
            timed += Clock::now() - t0;

            countNotes();
            processed += (int64_t) n;
        }

    const double cpu = threadSeconds() - cpuStart;
    const double seconds = std::chrono::duration<double> (timed).count();
    // The repeats count as audio too: 480000 frames at 48 kHz run three times are 30 s, and 0.15 s
    // of run calls would then give 200x.
    const double audio = (double) processed / info.samplerate;
    std::printf ("real-time factor: %.0fx (%.2f s of audio in %.4f s of run calls)\n"
                 "CPU real-time factor: %.0fx (%.4f s of the host thread's CPU time over the loop, copies included)\n"
                 "note-ons: %ld\n",
                 audio / seconds, audio, seconds, audio / cpu, cpu, noteOns);

    // Teardown goes in reverse: deactivate before free, and the instance and nodes before the
    // world they came from. The plug-in description belongs to the world and is not freed
    // separately.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
    for (auto* node : { audioClass, controlClass, atomClass, inputClass, enabledDesignation })
        lilv_node_free (node);
    lilv_world_free (world);
    return 0;
}

// The built LV2 bundle in a host of our own made on lilv alone, not on the
// framework that built the plug-in: what passes here is valid LV2 for any
// lilv-based host (Ardour, Carla, Qtractor, jalv), not only for the framework's
// own idea of LV2. Nothing of the framework is linked in: the demo track comes
// from the project's demo maker as a WAV file, read with libsndfile.
// Set TOLVANE_LV2_BUNDLE to run it on an installed or unpacked bundle.

#include <gtest/gtest.h>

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
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <sndfile.h>

#include "presets/FactoryPresets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int32_t blockSize = 512;
constexpr uint32_t atomCapacity = 1 << 16;

// The URID map and unmap features a host owes every plug-in.
class UridMap
{
public:
    UridMap()
    {
        mapData.handle = this;
        mapData.map = [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); };
        unmapData.handle = this;
        unmapData.unmap = [] (LV2_URID_Unmap_Handle h, LV2_URID urid) { return static_cast<UridMap*> (h)->unmap (urid); };
    }

    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto [it, added] = ids.emplace (uri, (LV2_URID) (uris.size() + 1));
        if (added)
            uris.push_back (uri);
        return it->second;
    }

    const char* unmap (LV2_URID urid)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapData {};
    LV2_URID_Unmap unmapData {};

private:
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

struct Stereo
{
    std::vector<float> channels[2];
    int length() const { return (int) channels[0].size(); }
};

struct DemoTrack
{
    Stereo audio;
    std::vector<int64_t> onsets;
};

// The demo maker's snare track and its onsets, written into a fresh folder.
DemoTrack makeDemoTrack()
{
    DemoTrack track;
    const auto folder = std::filesystem::temp_directory_path() / ("tolvane-lilv-" + std::to_string (::getpid()));
    std::filesystem::create_directories (folder);
    const auto wav = folder / "demo.wav";
    const auto onsets = folder / "onsets.txt";
    const std::string command = std::string ("'") + TOLVANE_MAKE_DEMO + "' '" + wav.string() + "' '" + onsets.string()
                                + "' 48000 snare >/dev/null";
    if (std::system (command.c_str()) != 0)
        return track;

    SF_INFO info {};
    if (SNDFILE* file = sf_open (wav.c_str(), SFM_READ, &info); file != nullptr)
    {
        if (info.channels == 2 && info.samplerate == (int) sampleRate)
        {
            std::vector<float> interleaved ((size_t) info.frames * 2);
            const auto frames = sf_readf_float (file, interleaved.data(), info.frames);
            for (int c = 0; c < 2; ++c)
                for (sf_count_t i = 0; i < frames; ++i)
                    track.audio.channels[c].push_back (interleaved[(size_t) (i * 2 + c)]);
        }
        sf_close (file);
    }
    std::ifstream list (onsets);
    for (int64_t onset; list >> onset;)
        track.onsets.push_back (onset);
    std::filesystem::remove_all (folder);
    return track;
}

// The framework's base64 ("<size>.<digits>", six bits a digit, least
// significant first), decoded without the framework.
std::string decodeFrameworkBase64 (const std::string& text)
{
    const auto dot = text.find ('.');
    if (dot == std::string::npos)
        return {};
    const std::string digits = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    std::string bytes ((size_t) std::stoul (text.substr (0, dot)), '\0');
    size_t bit = 0;
    for (size_t i = dot + 1; i < text.size(); ++i)
    {
        const auto value = digits.find (text[i]);
        if (value == std::string::npos)
            continue;
        for (int b = 0; b < 6; ++b, ++bit)
            if (bit / 8 < bytes.size() && ((value >> b) & 1) != 0)
                bytes[bit / 8] = (char) (bytes[bit / 8] | (1 << (bit % 8)));
    }
    return bytes;
}

// The plug-in's own state (its XML text) inside a state a host saved.
std::string pluginStateXml (const std::string& saved)
{
    const std::string key = std::string (TOLVANE_LV2_URI) + ":StateString>";
    const auto keyAt = saved.find (key);
    if (keyAt == std::string::npos)
        return {};
    const auto open = saved.find ('"', keyAt), close = saved.find ('"', open + 1);
    if (close == std::string::npos)
        return {};
    const auto blob = decodeFrameworkBase64 (saved.substr (open + 1, close - open - 1));
    return blob.size() > 8 && blob.compare (0, 4, "VC2!") == 0 ? blob.substr (8) : std::string();
}

std::map<std::string, float> parameterValues (const std::string& xml)
{
    std::map<std::string, float> values;
    const std::regex param (R"re(<PARAM id="([A-Za-z]+)" value="([-0-9.e]+)")re");
    for (std::sregex_iterator it (xml.begin(), xml.end(), param), end; it != end; ++it)
        values[(*it)[1].str()] = std::stof ((*it)[2].str());
    return values;
}

struct NoteOn
{
    int64_t sample;
    int channel; // 1-based
    int note;
    int velocity;
};

// A bundle's folder as a lilv world sees it: the LV2 specifications shipped by
// Debian and the folder holding the built bundle, nothing from the user's
// ~/.lv2 (where an installed copy of the same plug-in may live).
class World
{
public:
    World()
    {
        world = lilv_world_new();
        // TOLVANE_LV2_BUNDLE points the suite at another copy (the package's).
        const char* other = std::getenv ("TOLVANE_LV2_BUNDLE");
        const std::string bundle = other != nullptr && *other != 0 ? other : TOLVANE_BUILT_LV2;
        const std::string folder = bundle.substr (0, bundle.find_last_of ('/'));
        // The bundle's folder first: lilv keeps the first plug-in of a URI it
        // finds, and /usr/lib/lv2 may hold an installed copy.
        const std::string path = folder + ":/usr/lib/lv2";
        LilvNode* pathNode = lilv_new_string (world, path.c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (world);

        LilvNode* uri = lilv_new_uri (world, TOLVANE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin != nullptr)
        {
            char* found = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (plugin)), nullptr);
            bundlePath = found != nullptr ? found : "";
            lilv_free (found);
        }
        expectedBundle = bundle;
    }

    ~World()
    {
        for (auto* node : nodes)
            lilv_node_free (node);
        lilv_world_free (world);
    }

    // A URI node that lives as long as the world.
    LilvNode* uri (const char* text) { return nodes.emplace_back (lilv_new_uri (world, text)), nodes.back(); }

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string bundlePath, expectedBundle;

private:
    std::vector<LilvNode*> nodes;
};

// One instance of the plug-in with every port connected, as a DAW runs it.
// The host announces blocks of at most `blockSize`; its audio ports hold
// `portLength` samples (more only for a host that breaks that promise).
class Instance
{
public:
    Instance (World& w, UridMap& urids, int portLength = blockSize) : world (w), map (urids)
    {
        const auto u = [&] (const char* s) { return map.map (s); };
        atomSequence = u (LV2_ATOM__Sequence);
        atomChunk = u (LV2_ATOM__Chunk);
        midiEvent = u (LV2_MIDI__MidiEvent);
        atomInt = u (LV2_ATOM__Int);

        minBlock = 1;
        maxBlock = blockSize;
        nominalBlock = blockSize;
        rate = (float) sampleRate;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_PARAMETERS__sampleRate), sizeof (float), u (LV2_ATOM__Float), &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &map.mapData };
        unmapFeature = { LV2_URID__unmap, &map.unmapData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (world.plugin, sampleRate, features.data());
        if (instance == nullptr)
            return;

        LilvNode* audioClass = world.uri (LV2_CORE__AudioPort);
        LilvNode* controlClass = world.uri (LV2_CORE__ControlPort);
        LilvNode* atomClass = world.uri (LV2_ATOM__AtomPort);
        LilvNode* inputClass = world.uri (LV2_CORE__InputPort);
        const auto designated = [&] (const char* designation)
        {
            const LilvPort* port = lilv_plugin_get_port_by_designation (world.plugin, nullptr, world.uri (designation));
            return port != nullptr ? (int) lilv_port_get_index (world.plugin, port) : -1;
        };
        latencyPort = designated (LV2_CORE__latency);
        const int enabledPort = designated (LV2_CORE__enabled);

        const uint32_t numPorts = lilv_plugin_get_num_ports (world.plugin);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (world.plugin, nullptr, nullptr, defaults.data());
        controls.assign (numPorts, 0.0f);

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (world.plugin, i);
            const bool input = lilv_port_is_a (world.plugin, port, inputClass);
            if (lilv_port_is_a (world.plugin, port, audioClass))
            {
                auto& buffer = input ? audioIn.emplace_back (portLength, 0.0f) : audioOut.emplace_back (portLength, 0.0f);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
            else if (lilv_port_is_a (world.plugin, port, controlClass))
            {
                controls[i] = (int) i == enabledPort ? 1.0f : std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (world.plugin, port, atomClass))
            {
                auto& buffer = input ? atomIn : atomOut;
                buffer.assign (atomCapacity / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
            else
            {
                ADD_FAILURE() << "port " << i << " is of a kind this host does not know";
            }
        }
        lilv_instance_activate (instance);
    }

    ~Instance()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    bool valid() const { return instance != nullptr; }

    // Parameters travel as patch:Set messages on the control input, before the
    // next block.
    void setParameter (const std::string& id, float value) { pendingParameters.emplace_back (id, value); }

    // Runs stereo audio through the main input (the sidechain gets silence, as a
    // host gives an unconnected input), collecting the note-ons of the output
    // and, into `output` when given, the main output. Block b is
    // `lengthOf (b)` samples long (the announced maximum when not given), the
    // last one cut to what is left.
    std::vector<NoteOn> run (const Stereo& audio, const std::function<int (int)>& lengthOf = {}, Stereo* output = nullptr)
    {
        std::vector<NoteOn> notes;
        const int total = audio.length();
        for (int start = 0, b = 0, n = 0; start < total; start += n, ++b)
        {
            n = std::min (lengthOf ? lengthOf (b) : blockSize, total - start);
            for (size_t c = 0; c < audioIn.size(); ++c)
            {
                if (c < 2)
                    std::memcpy (audioIn[c].data(), audio.channels[c].data() + start, (size_t) n * sizeof (float));
                else
                    std::fill (audioIn[c].begin(), audioIn[c].end(), 0.0f);
            }
            writeInputEvents();
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
            out->atom.type = atomChunk;
            out->atom.size = atomCapacity - sizeof (LV2_Atom);

            lilv_instance_run (instance, (uint32_t) n);
            if (output != nullptr)
                for (size_t c = 0; c < 2; ++c)
                    output->channels[c].insert (output->channels[c].end(), audioOut[c].begin(), audioOut[c].begin() + n);

            if (out->atom.type != atomSequence)
                continue;
            LV2_ATOM_SEQUENCE_FOREACH (out, ev)
            {
                if (ev->body.type != midiEvent || ev->body.size < 3)
                    continue;
                const auto* bytes = reinterpret_cast<const uint8_t*> (ev + 1);
                if ((bytes[0] & 0xf0) == 0x90 && bytes[2] > 0)
                    notes.push_back ({ start + ev->time.frames, (bytes[0] & 0x0f) + 1, bytes[1], bytes[2] });
            }
        }
        return notes;
    }

    float latency() const { return latencyPort >= 0 ? controls[(size_t) latencyPort] : -1.0f; }

    // The state as a host saves it in a session: through the plug-in's state
    // interface, written out as Turtle text and read back.
    std::string saveState()
    {
        LilvState* state = lilv_state_new_from_instance (world.plugin, instance, &map.mapData, nullptr, nullptr,
                                                         nullptr, nullptr, portValue, this, 0, features.data());
        if (state == nullptr)
            return {};
        char* text = lilv_state_to_string (world.world, &map.mapData, &map.unmapData, state,
                                           "urn:tolvane:test-state", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }

    // A preset as a host's preset menu applies it: its state, read by lilv
    // from the bundle's files.
    bool applyPreset (const LilvNode* preset)
    {
        LilvState* state = lilv_state_new_from_world (world.world, &map.mapData, preset);
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
        lilv_state_free (state);
        return true;
    }

    bool restoreState (const std::string& text)
    {
        LilvState* state = lilv_state_new_from_string (world.world, &map.mapData, text.c_str());
        if (state == nullptr)
            return false;
        lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
        lilv_state_free (state);
        return true;
    }

private:
    static const void* portValue (const char*, void*, uint32_t* size, uint32_t* type)
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }

    void writeInputEvents()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map.mapData);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);
        for (const auto& [id, value] : pendingParameters)
        {
            const std::string uri = std::string (TOLVANE_LV2_URI) + ":" + id;
            lv2_atom_forge_frame_time (&forge, 0);
            LV2_Atom_Forge_Frame object;
            lv2_atom_forge_object (&forge, &object, 0, map.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, map.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, map.map (uri.c_str()));
            lv2_atom_forge_key (&forge, map.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
        }
        lv2_atom_forge_pop (&forge, &sequence);
        pendingParameters.clear();
    }

    World& world;
    UridMap& map;
    LV2_URID atomSequence = 0, atomChunk = 0, midiEvent = 0, atomInt = 0;
    int32_t minBlock = 0, maxBlock = 0, nominalBlock = 0;
    float rate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint64_t> atomIn, atomOut; // 64-bit aligned, as atoms must be
    std::vector<float> controls;
    int latencyPort = -1;
    std::vector<std::pair<std::string, float>> pendingParameters;
};

class LilvHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (world.plugin, nullptr) << "no plug-in " << TOLVANE_LV2_URI << " in " << world.expectedBundle;
        ASSERT_EQ (std::filesystem::weakly_canonical (world.bundlePath),
                   std::filesystem::weakly_canonical (world.expectedBundle));
    }

    World world;
    UridMap urids;
};

TEST_F (LilvHost, DescribesThePlugInAsTheVst3Does)
{
    LilvNode* name = lilv_plugin_get_name (world.plugin);
    EXPECT_STREQ (lilv_node_as_string (name), "Tolvane Trigger");
    lilv_node_free (name);

    // Main in and out, the sidechain's two inputs, MIDI in and out as atoms,
    // and the latency report.
    const LilvNode* audioClass = world.uri (LV2_CORE__AudioPort);
    const LilvNode* atomClass = world.uri (LV2_ATOM__AtomPort);
    const LilvNode* inputClass = world.uri (LV2_CORE__InputPort);
    const LilvNode* outputClass = world.uri (LV2_CORE__OutputPort);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world.plugin, audioClass, inputClass, nullptr), 4u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world.plugin, audioClass, outputClass, nullptr), 2u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world.plugin, atomClass, inputClass, nullptr), 1u);
    EXPECT_EQ (lilv_plugin_get_num_ports_of_class (world.plugin, atomClass, outputClass, nullptr), 1u);
    EXPECT_NE (lilv_plugin_get_port_by_designation (world.plugin, outputClass, world.uri (LV2_CORE__latency)), nullptr);

    // The 32 parameters, each with its name, range and default.
    LilvNode* writable = world.uri (LV2_PATCH__writable);
    LilvNodes* parameters = lilv_world_find_nodes (world.world, lilv_plugin_get_uri (world.plugin), writable, nullptr);
    ASSERT_NE (parameters, nullptr);
    EXPECT_EQ (lilv_nodes_size (parameters), 32u);
    const std::map<std::string, std::tuple<std::string, float, float, float>> expected {
        { "threshold", { "Threshold", -60.0f, 0.0f, -30.0f } },
        { "note", { "Note", 0.0f, 127.0f, 38.0f } },
        { "channel", { "Channel", 1.0f, 16.0f, 10.0f } },
        { "bypass", { "Bypass", 0.0f, 1.0f, 0.0f } },
    };
    int found = 0;
    LILV_FOREACH (nodes, it, parameters)
    {
        const LilvNode* parameter = lilv_nodes_get (parameters, it);
        std::string uri = lilv_node_as_uri (parameter);
        const std::string id = uri.substr (uri.find_last_of (':') + 1);
        const auto entry = expected.find (id);
        if (entry == expected.end())
            continue;
        ++found;
        const auto get = [&] (const char* predicate)
        {
            LilvNode* value = lilv_world_get (world.world, parameter, world.uri (predicate), nullptr);
            const float f = value != nullptr ? lilv_node_as_float (value) : std::nanf ("");
            lilv_node_free (value);
            return f;
        };
        LilvNode* label = lilv_world_get (world.world, parameter, world.uri ("http://www.w3.org/2000/01/rdf-schema#label"), nullptr);
        EXPECT_EQ (label != nullptr ? lilv_node_as_string (label) : "", std::get<0> (entry->second)) << id;
        lilv_node_free (label);
        EXPECT_FLOAT_EQ (get (LV2_CORE__minimum), std::get<1> (entry->second)) << id;
        EXPECT_FLOAT_EQ (get (LV2_CORE__maximum), std::get<2> (entry->second)) << id;
        EXPECT_FLOAT_EQ (get (LV2_CORE__default), std::get<3> (entry->second)) << id;
    }
    EXPECT_EQ (found, (int) expected.size());
    lilv_nodes_free (parameters);

    // The window, as an X11 UI, and the state interface.
    LilvUIs* uis = lilv_plugin_get_uis (world.plugin);
    ASSERT_NE (uis, nullptr);
    bool x11 = false;
    LILV_FOREACH (uis, it, uis)
        x11 = x11 || lilv_ui_is_a (lilv_uis_get (uis, it), world.uri ("http://lv2plug.in/ns/extensions/ui#X11UI"));
    EXPECT_TRUE (x11);
    lilv_uis_free (uis);
    EXPECT_TRUE (lilv_plugin_has_extension_data (world.plugin, world.uri (LV2_STATE__interface)));
}

TEST_F (LilvHost, FindsTheDemoTrackHitsAndKeepsThemThroughItsSavedState)
{
    const auto track = makeDemoTrack();
    ASSERT_FALSE (track.onsets.empty());
    ASSERT_GT (track.audio.length(), 0);

    std::string saved;
    {
        Instance plugin (world, urids);
        ASSERT_TRUE (plugin.valid());
        plugin.setParameter ("threshold", -24.0f);
        plugin.setParameter ("note", 45.0f);
        plugin.setParameter ("channel", 3.0f);
        const auto notes = plugin.run (track.audio);

        // Every hit of the snare, each on its note and channel, within the
        // analysis window (2 ms scan) after the hit's first sample.
        ASSERT_EQ (notes.size(), track.onsets.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].note, 45);
            EXPECT_EQ (notes[i].channel, 3);
            EXPECT_GE (notes[i].velocity, 1);
            const auto delay = notes[i].sample - track.onsets[i];
            EXPECT_TRUE (delay >= 0 && delay <= 200) << "hit " << i << ": note-on at " << notes[i].sample
                                                     << ", onset " << track.onsets[i];
        }
        EXPECT_EQ (plugin.latency(), 0.0f);
        saved = plugin.saveState();
    }
    ASSERT_FALSE (saved.empty());

    // A second instance, restored from the session text, behaves as the first.
    Instance restored (world, urids);
    ASSERT_TRUE (restored.valid());
    ASSERT_TRUE (restored.restoreState (saved));
    const auto notes = restored.run (track.audio);
    ASSERT_EQ (notes.size(), track.onsets.size());
    for (const auto& n : notes)
    {
        EXPECT_EQ (n.note, 45);
        EXPECT_EQ (n.channel, 3);
    }
}

// The framework's LV2 wrapper keeps one buffer for the block, sized for the
// longest block the host announced. Blocks of every length up to that, each
// one sample longer (then shorter) than the one before, give the audio and
// the hits that blocks of the full length give. A host that sends longer
// blocks than it announced, with ports that long, breaks its promise: the
// plug-in still reads and writes only within the ports (the wrapper's buffer
// grows, on the audio thread) and gives the same.
TEST_F (LilvHost, BlocksOfAnyLengthGiveWhatBlocksOfTheAnnouncedLengthGive)
{
    const auto track = makeDemoTrack();
    ASSERT_FALSE (track.onsets.empty());

    Stereo expected;
    std::vector<NoteOn> expectedNotes;
    {
        Instance plugin (world, urids);
        ASSERT_TRUE (plugin.valid());
        plugin.setParameter ("threshold", -24.0f);
        expectedNotes = plugin.run (track.audio, {}, &expected);
    }
    ASSERT_EQ (expectedNotes.size(), track.onsets.size());

    const auto sweep = [] (int b)
    {
        const int k = b % (2 * (blockSize + 1));
        return k <= blockSize ? k : 2 * blockSize + 1 - k;
    };
    const auto overlong = [] (int b) { return b % 3 == 0 ? 4 * blockSize : b % 3 == 1 ? 3 : 2 * blockSize + 1; };
    const std::vector<std::pair<const char*, std::function<int (int)>>> schedules {
        { "0 to the maximum and back", sweep },
        { "longer than announced", overlong },
    };
    for (const auto& [name, lengthOf] : schedules)
    {
        Instance plugin (world, urids, 4 * blockSize);
        ASSERT_TRUE (plugin.valid());
        plugin.setParameter ("threshold", -24.0f);
        Stereo got;
        const auto notes = plugin.run (track.audio, lengthOf, &got);
        ASSERT_EQ (notes.size(), expectedNotes.size()) << name;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (notes[i].sample, expectedNotes[i].sample) << name << ", hit " << i;
            EXPECT_EQ (notes[i].velocity, expectedNotes[i].velocity) << name << ", hit " << i;
        }
        for (size_t c = 0; c < 2; ++c)
        {
            ASSERT_EQ (got.channels[c].size(), expected.channels[c].size()) << name;
            const auto differs = std::mismatch (got.channels[c].begin(), got.channels[c].end(), expected.channels[c].begin());
            EXPECT_TRUE (differs.first == got.channels[c].end())
                << name << ": channel " << c << " differs first at sample " << (differs.first - got.channels[c].begin());
        }
    }
}

TEST_F (LilvHost, ReportsTheAlignmentLatencyThroughItsPort)
{
    Instance plugin (world, urids);
    ASSERT_TRUE (plugin.valid());
    plugin.setParameter ("align", 1.0f);
    Stereo silence;
    for (auto& c : silence.channels)
        c.assign (blockSize, 0.0f);
    // The plug-in works its latency out on its own message thread, every 100 ms;
    // the port carries it from the next block on. A host keeps running blocks
    // meanwhile, and so does this one, until the port has changed or a
    // deadline far beyond the timer's period has passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    plugin.run (silence);
    while (plugin.latency() == 0.0f && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
        plugin.run (silence);
    }
    // The analysis window at 48 kHz: the 2 ms scan, 96 samples.
    EXPECT_EQ (plugin.latency(), 96.0f);
}
// A session's state that is damaged, written by something else or hostile
// leaves the plug-in as it was: the hits keep the note, channel and threshold
// it had before the restore.
TEST_F (LilvHost, ADamagedSavedStateLeavesThePlugInAsItWas)
{
    const auto track = makeDemoTrack();
    std::string saved;
    {
        Instance source (world, urids);
        ASSERT_TRUE (source.valid());
        saved = source.saveState();
    }
    const std::string key = std::string (TOLVANE_LV2_URI) + ":StateString>";
    const auto keyAt = saved.find (key);
    ASSERT_NE (keyAt, std::string::npos) << saved;
    const auto open = saved.find ('"', keyAt), close = saved.find ('"', open + 1);
    ASSERT_NE (close, std::string::npos);
    const auto literal = saved.substr (open + 1, close - open - 1);
    const auto withLiteral = [&] (const std::string& replacement)
    { return saved.substr (0, open) + replacement + saved.substr (close + 1); };

    std::string scrambled = literal;
    for (size_t i = literal.find ('.') + 8; i < scrambled.size(); i += 3)
        scrambled[i] = scrambled[i] == 'A' ? 'z' : 'A';

    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        { "the plug-in's state cut in half", withLiteral ("\"" + literal.substr (0, literal.size() / 2) + "\"") },
        { "the plug-in's state scrambled", withLiteral ("\"" + scrambled + "\"") },
        { "text that is not the framework's base64", withLiteral ("\"<PARAMETERS><PARAM id='note' value='60'/>\"") },
        { "a number where the state belongs", withLiteral ("\"17\"^^<http://www.w3.org/2001/XMLSchema#int>") },
        { "no state of the plug-in at all", saved.substr (0, keyAt - 1) + "<urn:tolvane:other> \"x\"" + saved.substr (close + 1) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Instance plugin (world, urids);
        ASSERT_TRUE (plugin.valid());
        plugin.setParameter ("threshold", -24.0f);
        plugin.setParameter ("note", 45.0f);
        plugin.setParameter ("channel", 3.0f);
        ASSERT_EQ (plugin.run (track.audio).size(), track.onsets.size());

        // Turtle that lilv reads, so the damage inside it reaches the plug-in:
        // a text lilv cannot parse would never be restored at all.
        ASSERT_TRUE (plugin.restoreState (c.text));
        const auto notes = plugin.run (track.audio);
        ASSERT_EQ (notes.size(), track.onsets.size());
        for (const auto& n : notes)
        {
            EXPECT_EQ (n.note, 45);
            EXPECT_EQ (n.channel, 3);
        }
    }
}

// The factory presets as Ardour, Carla, Qtractor and jalv find them: lilv
// lists each with its name among the plug-in's presets, and applying one
// gives the plug-in the preset's settings (read back from the state the
// plug-in then saves), with the kit's files in the slots of a "+ samples" one.
TEST_F (LilvHost, ListsTheFactoryPresetsAndEachAppliesItsValues)
{
    LilvNode* presetClass = lilv_new_uri (world.world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri (world.world, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related (world.plugin, presetClass);
    std::map<std::string, const LilvNode*> found;
    LILV_FOREACH (nodes, i, related)
        found[lilv_node_as_uri (lilv_nodes_get (related, i))] = lilv_nodes_get (related, i);

    for (const auto& preset : tolvane::presets::allPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto it = found.find (preset.lv2Uri());
        ASSERT_NE (it, found.end()) << preset.lv2Uri();
        ASSERT_GE (lilv_world_load_resource (world.world, it->second), 0);
        LilvNode* name = lilv_world_get (world.world, it->second, label, nullptr);
        ASSERT_NE (name, nullptr);
        EXPECT_EQ (std::string (lilv_node_as_string (name)), preset.name);
        lilv_node_free (name);

        Instance plugin (world, urids);
        ASSERT_TRUE (plugin.valid());
        ASSERT_TRUE (plugin.applyPreset (it->second));
        // The kit's files load in the background; their paths show in the
        // saved state once the plug-in has started loading them.
        std::string xml = pluginStateXml (plugin.saveState());
        const std::string firstKitFile = preset.withSamples ? tolvane::presets::kitFileName (preset.drum->kitDrum, 0, 0) : "";
        for (int wait = 0; preset.withSamples && xml.find (firstKitFile) == std::string::npos && wait < 50; ++wait)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            xml = pluginStateXml (plugin.saveState());
        }
        ASSERT_FALSE (xml.empty());
        const auto values = parameterValues (xml);
        EXPECT_EQ (values.size(), 32u);
        for (const auto& s : preset.drum->settings)
        {
            ASSERT_EQ (values.count (s.id), 1u) << s.id;
            EXPECT_NEAR (values.at (s.id), s.value, 1.0e-4f) << s.id;
        }
        EXPECT_EQ (values.at ("sampler"), preset.withSamples ? 1.0f : 0.0f);
        EXPECT_EQ (values.at ("fingerprint"), 0.0f);
        // The hard layer's velocities in slots 5 and 6.
        EXPECT_EQ (xml.find ("lo=\"96\" hi=\"127\"") != std::string::npos, preset.withSamples);
        for (int layer = 0; layer < tolvane::presets::kitLayers; ++layer)
            for (int v = 0; v < tolvane::presets::kitVariations; ++v)
            {
                const auto file = "/" + tolvane::presets::kitFileName (preset.drum->kitDrum != nullptr ? preset.drum->kitDrum : "none", layer, v) + "\"";
                EXPECT_EQ (xml.find (file) != std::string::npos, preset.withSamples) << file;
            }
    }
    lilv_nodes_free (related);
    lilv_node_free (label);
    lilv_node_free (presetClass);
}
} // namespace

namespace
{
// A host frees the plug-in from its own thread while the plug-in's message
// thread may be starting the loads a preset asked for. Freed at once and at
// spread delays, so that some frees land while those loads are being started:
// nothing may be left behind or touched after the free (the sanitizer build
// reports either).
TEST_F (LilvHost, FreedWhileAPresetsSamplesStartLoading)
{
    LilvNode* presetClass = lilv_new_uri (world.world, LV2_PRESETS__Preset);
    LilvNodes* related = lilv_plugin_get_related (world.plugin, presetClass);
    std::map<std::string, const LilvNode*> found;
    LILV_FOREACH (nodes, i, related)
        found[lilv_node_as_uri (lilv_nodes_get (related, i))] = lilv_nodes_get (related, i);

    int rounds = 0;
    for (const auto& preset : tolvane::presets::allPresets())
    {
        if (! preset.withSamples)
            continue;
        const auto it = found.find (preset.lv2Uri());
        ASSERT_NE (it, found.end()) << preset.lv2Uri();
        ASSERT_GE (lilv_world_load_resource (world.world, it->second), 0);
        for (int delayUs = 0; delayUs < 3000; delayUs += 150, ++rounds)
        {
            Instance plugin (world, urids);
            ASSERT_TRUE (plugin.valid());
            ASSERT_TRUE (plugin.applyPreset (it->second));
            std::this_thread::sleep_for (std::chrono::microseconds (delayUs));
        }
    }
    EXPECT_GT (rounds, 0);
    lilv_nodes_free (related);
    lilv_node_free (presetClass);
}
} // namespace

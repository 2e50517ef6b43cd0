// The built LV2 bundle's run() in a lilv host of our own, with the allocation
// and lock counter armed around each call: the framework's LV2 wrapper (which
// reads the atom sequence, copies the ports into its buses and writes the
// outgoing MIDI and parameter messages) and the processor behind it. The host
// side forges its messages into buffers laid out before the first block, so
// what is counted is the bundle's code alone.

#include "plugin/AllocationCounter.h"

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
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int32_t maxBlock = 512;
constexpr uint32_t atomCapacity = 1 << 16;

class Urids
{
public:
    Urids()
    {
        mapData = { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Urids*> (h)->map (uri); } };
        unmapData = { this, [] (LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<Urids*> (h)->unmap (u); } };
    }

    // A plug-in maps URIs when it is made; one that did it in run() would be
    // counted here, as this lock.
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

const void* noPortValue (const char*, void*, uint32_t* size, uint32_t* type)
{
    *size = 0;
    *type = 0;
    return nullptr;
}

struct Figures
{
    long allocations = 0, frees = 0, locks = 0, expectedLocks = 0, runs = 0, hits = 0;
    std::vector<std::pair<int, int>> hitNotes; // channel (0-based) and note of each hit
};

// One automated parameter: the values it takes in turn, none of them the one
// it starts from (and a restored state brings back).
struct Automation
{
    std::string id;
    std::vector<float> values;
    LV2_URID property = 0;
    size_t cursor = 0;
    float last = 0.0f;
};

class GateHost
{
public:
    GateHost()
    {
        world = lilv_world_new();
        const char* other = std::getenv ("TOLVANE_LV2_BUNDLE");
        const std::string bundle = other != nullptr && *other != 0 ? other : TOLVANE_BUILT_LV2;
        const std::string path = bundle.substr (0, bundle.find_last_of ('/')) + ":/usr/lib/lv2";
        LilvNode* pathNode = lilv_new_string (world, path.c_str());
        lilv_world_set_option (world, LILV_OPTION_LV2_PATH, pathNode);
        lilv_node_free (pathNode);
        lilv_world_load_all (world);
        LilvNode* uri = lilv_new_uri (world, TOLVANE_LV2_URI);
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);
        lilv_node_free (uri);
        if (plugin == nullptr)
            return;

        const auto u = [this] (const char* s) { return urids.map (s); };
        atomSequence = u (LV2_ATOM__Sequence);
        atomChunk = u (LV2_ATOM__Chunk);
        midiEvent = u (LV2_MIDI__MidiEvent);
        patchSet = u (LV2_PATCH__Set);
        patchProperty = u (LV2_PATCH__property);
        patchValue = u (LV2_PATCH__value);
        minBlock = 1;
        maxBlockOption = maxBlock;
        nominalBlock = maxBlock;
        sampleRate = (float) rate;
        options = {
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), u (LV2_ATOM__Int), &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), u (LV2_ATOM__Int), &maxBlockOption },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), u (LV2_ATOM__Int), &nominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, u (LV2_PARAMETERS__sampleRate), sizeof (float), u (LV2_ATOM__Float), &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &urids.mapData };
        unmapFeature = { LV2_URID__unmap, &urids.unmapData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = lilv_plugin_instantiate (plugin, rate, features.data());
        if (instance == nullptr)
            return;

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* enabledDesignation = lilv_new_uri (world, LV2_CORE__enabled);
        const LilvPort* enabled = lilv_plugin_get_port_by_designation (plugin, inputClass, enabledDesignation);
        enabledPort = enabled != nullptr ? (int) lilv_port_get_index (plugin, enabled) : -1;

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        std::vector<float> defaults (numPorts, 0.0f);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        controls.assign (numPorts, 0.0f);
        audioIn.reserve (numPorts);
        audioOut.reserve (numPorts);
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool input = lilv_port_is_a (plugin, port, inputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                auto& buffer = input ? audioIn.emplace_back (maxBlock, 0.0f) : audioOut.emplace_back (maxBlock, 0.0f);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = (int) i == enabledPort ? 1.0f : std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                auto& buffer = input ? atomIn : atomOut;
                buffer.assign (atomCapacity / sizeof (uint64_t), 0);
                lilv_instance_connect_port (instance, i, buffer.data());
            }
        }
        for (auto* node : { audioClass, controlClass, atomClass, inputClass, enabledDesignation })
            lilv_node_free (node);
        lilv_instance_activate (instance);
    }

    ~GateHost()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    bool valid() const { return instance != nullptr && audioIn.size() == 4 && audioOut.size() == 2 && enabledPort >= 0; }

    LV2_URID property (const std::string& id) { return urids.map ((std::string (TOLVANE_LV2_URI) + ":" + id).c_str()); }

    std::string saveState()
    {
        LilvState* state = lilv_state_new_from_instance (plugin, instance, &urids.mapData, nullptr, nullptr, nullptr,
                                                         nullptr, noPortValue, this, 0, features.data());
        if (state == nullptr)
            return {};
        char* text = lilv_state_to_string (world, &urids.mapData, &urids.unmapData, state, "urn:tolvane:gate", nullptr);
        std::string result = text != nullptr ? text : "";
        lilv_free (text);
        lilv_state_free (state);
        return result;
    }

    LilvState* parseState (const std::string& text) { return lilv_state_new_from_string (world, &urids.mapData, text.c_str()); }

    void restore (const LilvState* state) { lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data()); }

    // Runs `blocks` blocks of random sizes (0 to the maximum) with clicks
    // every 2400 samples on the detection input (the sidechain's ports when
    // `sidechain` is set, the main ports otherwise, the sidechain then silent
    // as an unconnected input), notes coming in, parameters automated and the
    // host's bypass toggled, counting what every run() did. Between blocks,
    // `between` may hand the plug-in to another thread.
    template <typename Between>
    void run (int blocks, bool sidechain, std::vector<Automation>& automations, bool toggleBypass, Figures& figures,
              std::mt19937& rng, Between&& between)
    {
        std::uniform_int_distribution<int> sizes (0, maxBlock);
        const size_t clicked = sidechain ? 2 : 0;
        for (int b = 0; b < blocks; ++b)
        {
            between (b);
            const int n = b % 50 == 7 ? 1 : sizes (rng);
            for (auto& channel : audioIn)
                std::fill (channel.begin(), channel.end(), 0.0f);
            for (int i = 0; i < n; ++i)
            {
                audioIn[0][(size_t) i] = 0.001f;
                if ((position + i) % 2400 == 100)
                    audioIn[clicked][(size_t) i] = audioIn[clicked + 1][(size_t) i] = 0.8f;
            }

            LV2_Atom_Forge_Frame sequence;
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            long changed = 0;
            for (size_t a = 0; a < automations.size(); ++a)
            {
                auto& automation = automations[a];
                if ((b + (int) a) % 3 != 0)
                    continue;
                float value = automation.values[automation.cursor++ % automation.values.size()];
                if (value == automation.last)
                    value = automation.values[automation.cursor++ % automation.values.size()];
                if (value == automation.last)
                    continue;
                automation.last = value;
                lv2_atom_forge_frame_time (&forge, 0);
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_object (&forge, &object, 0, patchSet);
                lv2_atom_forge_key (&forge, patchProperty);
                lv2_atom_forge_urid (&forge, automation.property);
                lv2_atom_forge_key (&forge, patchValue);
                lv2_atom_forge_float (&forge, value);
                lv2_atom_forge_pop (&forge, &object);
                ++changed;
            }
            // Notes in on channel 1, up to sixteen a block, each with its release.
            for (int k = 0; k < n; k += std::max (1, n / 16))
                for (const uint8_t status : { (uint8_t) 0x90, (uint8_t) 0x80 })
                {
                    const uint8_t bytes[3] = { status, (uint8_t) (36 + k % 12), 100 };
                    lv2_atom_forge_frame_time (&forge, k);
                    lv2_atom_forge_atom (&forge, 3, midiEvent);
                    lv2_atom_forge_write (&forge, bytes, 3);
                }
            lv2_atom_forge_pop (&forge, &sequence);

            controls[(size_t) enabledPort] = toggleBypass && b % 13 == 12 ? 0.0f : 1.0f;
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
            out->atom.type = atomChunk;
            out->atom.size = atomCapacity - sizeof (LV2_Atom);
            {
                alloccount::Scope scope;
                lilv_instance_run (instance, (uint32_t) n);
                const auto c = scope.counts();
                figures.allocations += c.allocations;
                figures.frees += c.frees;
                figures.locks += c.blockingLocks;
            }
            // The locks the framework takes on each call by itself, whatever
            // the plug-in: its LV2 wrapper holds the processor's callback lock
            // around the block; each value the host changes takes the
            // parameter's listener lock and the lock of the parameter tree's
            // listener list (AudioProcessorValueTreeState's adapter). Anything
            // more is the plug-in's. Nothing on the audio thread allocates or
            // frees: the build patches the wrapper's own buffer to keep the
            // room for the longest block (it reallocated whenever a block was
            // longer than the one before).
            figures.expectedLocks += 1 + 2 * changed;
            ++figures.runs;

            if (out->atom.type == atomSequence)
                LV2_ATOM_SEQUENCE_FOREACH (out, ev)
                {
                    const auto* bytes = reinterpret_cast<const uint8_t*> (ev + 1);
                    if (ev->body.type == midiEvent && ev->body.size >= 3 && (bytes[0] & 0xf0) == 0x90 && bytes[2] > 0
                        && (bytes[0] & 0x0f) != 0)
                    {
                        ++figures.hits;
                        figures.hitNotes.emplace_back (bytes[0] & 0x0f, bytes[1]);
                    }
                }
            position += n;
        }
    }

    void prepareForge() { lv2_atom_forge_init (&forge, &urids.mapData); }

    const LilvPlugin* plugin = nullptr;

private:
    LilvWorld* world = nullptr;
    Urids urids;
    LV2_URID atomSequence = 0, atomChunk = 0, midiEvent = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
    int32_t minBlock = 0, maxBlockOption = 0, nominalBlock = 0;
    float sampleRate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<uint64_t> atomIn, atomOut;
    std::vector<float> controls;
    int enabledPort = -1;
    LV2_Atom_Forge forge {};
    int64_t position = 0;
};
} // namespace

TEST (LilvRealtimeGate, TheLv2BundleNeitherAllocatesFreesNorLocksInRun)
{
    ASSERT_STREQ (alloccount::installProblem(), nullptr);

    GateHost host;
    ASSERT_NE (host.plugin, nullptr) << "no plug-in " << TOLVANE_LV2_URI;
    ASSERT_TRUE (host.valid());
    host.prepareForge();

    // The state a session restores while it plays: note 45 on channel 3.
    Figures setup;
    std::mt19937 rng (31);
    std::vector<Automation> session { { "note", { 45.0f } }, { "channel", { 3.0f } } };
    for (auto& a : session)
        a.property = host.property (a.id);
    host.run (3, false, session, false, setup, rng, [] (int) {});
    const auto saved = host.saveState();
    ASSERT_FALSE (saved.empty());
    LilvState* state = host.parseState (saved);
    ASSERT_NE (state, nullptr);
    std::vector<Automation> back { { "note", { 38.0f } }, { "channel", { 10.0f } } };
    for (auto& a : back)
    {
        a.property = host.property (a.id);
        a.last = a.id == "note" ? 45.0f : 3.0f;
    }
    host.run (3, false, back, false, setup, rng, [] (int) {});

    // Continuous parameters take values away from where they start (the
    // defaults, which the restored state brings back); the two switches go
    // on and off while no restore runs.
    std::vector<Automation> continuous {
        { "threshold", { -48.0f, -39.0f }, 0, 0, -30.0f },
        { "lowCut", { 300.0f, 1200.0f, 700.0f }, 0, 0, 60.0f },
        { "midiIn", { 1.0f, 2.0f }, 0, 0, 0.0f },
        { "sampler", { 1.0f, 2.0f }, 0, 0, 0.0f },
        { "noteLen", { 100.0f, 300.0f }, 0, 0, 40.0f },
        { "outputTrim", { -6.0f, 3.0f }, 0, 0, 0.0f },
    };
    auto withSwitches = continuous;
    withSwitches.push_back ({ "fingerprint", { 1.0f, 0.0f }, 0, 0, 0.0f });
    withSwitches.push_back ({ "bypass", { 1.0f, 0.0f }, 0, 0, 0.0f });
    for (auto* list : { &continuous, &withSwitches })
        for (auto& a : *list)
            a.property = host.property (a.id);

    // An LV2 plug-in has one fixed set of ports: the sidechain's are always
    // there, and the detector follows them. Clicks on them, then clicks on
    // the main ports with the sidechain's silent, as an unconnected input.
    Figures figures;
    long hitsFromMain = 0;
    for (const bool sidechain : { true, false })
    {
        const long hitsBefore = figures.hits;
        host.run (1500, sidechain, withSwitches, true, figures, rng, [] (int) {});
        if (sidechain)
            EXPECT_GT (figures.hits - hitsBefore, 20) << "clicks on the sidechain";
        else
            hitsFromMain = figures.hits - hitsBefore;
    }

    // The session's state restored from another thread every 20 blocks: the
    // audio thread waits there, since an LV2 host may not restore while run()
    // runs (unless the plug-in says it can).
    for (auto& a : continuous)
        a.last = withSwitches[(size_t) (&a - continuous.data())].last;
    std::mutex handOver;
    std::condition_variable turn;
    int pending = 0, restores = 0;
    std::atomic<bool> playing { true };
    std::thread restorer ([&]
    {
        std::unique_lock<std::mutex> lock (handOver);
        while (true)
        {
            turn.wait (lock, [&] { return pending > 0 || ! playing; });
            if (pending == 0)
                return;
            host.restore (state);
            ++restores;
            pending = 0;
            turn.notify_all();
        }
    });
    host.run (3000, true, continuous, false, figures, rng, [&] (int b)
    {
        if (b % 20 != 10)
            return;
        std::unique_lock<std::mutex> lock (handOver);
        pending = 1;
        turn.notify_all();
        turn.wait (lock, [&] { return pending == 0; });
    });
    {
        const std::lock_guard<std::mutex> lock (handOver);
        playing = false;
    }
    turn.notify_all();
    restorer.join();
    EXPECT_EQ (restores, 150);

    // After the last restore the hits carry its note and channel.
    Figures last;
    std::vector<Automation> none;
    host.run (400, true, none, false, last, rng, [] (int) {});
    ASSERT_FALSE (last.hitNotes.empty());
    EXPECT_EQ (last.hitNotes.back(), std::make_pair (2, 45));
    lilv_state_free (state);

    std::cout << "LV2 run calls: " << figures.runs << ", hits: " << figures.hits << " (from the main ports: " << hitsFromMain
              << "), restores: " << restores
              << ", lock calls: " << figures.locks << " (the framework's own: " << figures.expectedLocks
              << "), allocations: " << figures.allocations << ", frees: " << figures.frees << std::endl;
    EXPECT_EQ (figures.allocations, 0);
    EXPECT_EQ (figures.frees, 0);
    EXPECT_EQ (figures.locks, figures.expectedLocks);
    EXPECT_EQ (last.allocations, 0);
    EXPECT_EQ (last.frees, 0);
    EXPECT_EQ (last.locks, last.expectedLocks);
}

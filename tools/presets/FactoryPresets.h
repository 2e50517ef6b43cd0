#pragma once

// The factory presets: one table, read by the program that writes the preset
// files (VST3 and LV2) at build time and by the tests that check what a host
// gets from each file. Plain types only, so that a test built without the
// framework (the lilv host) reads the same table.

#include <string>
#include <vector>

namespace tolvane::presets
{
// The plug-in's VST3 component class as a preset file names it: the framework
// derives it from the manufacturer code "Tlvn" and the plug-in code "Tvtg".
inline constexpr const char* componentClassId = "ABCDEF019182FAEB546C766E54767467";

// Where the VST3 preset-location convention puts this maker's presets for
// this plug-in, below the per-user or system-wide presets folder.
inline constexpr const char* vst3PresetSubfolder = "Tolvane/Tolvane Trigger";

// LV2 preset URIs: this base followed by the preset's file name.
inline constexpr const char* lv2PresetUriBase = "https://www.tolvane.com/plugins/trigger/presets/";

struct Setting
{
    const char* id; // a parameter ID
    float value;    // plain value
};

inline constexpr int numDetectionSettings = 13;

// The starter kit's drums, as its file names spell them.
inline constexpr const char* kitDrums[] = { "kick", "snare", "tom-rack", "tom-floor" };
inline constexpr int kitLayers = 3;
inline constexpr int kitVariations = 2;
// Hit velocities that play each layer, softest first.
inline constexpr int kitLayerLo[kitLayers] = { 1, 51, 96 };
inline constexpr int kitLayerHi[kitLayers] = { 50, 95, 127 };

inline std::string kitFileName (const std::string& drum, int layer, int variation)
{
    return drum + "-v" + std::to_string (layer + 1) + "-rr" + std::to_string (variation + 1) + ".wav";
}

// The slot a kit file goes into in a "+ samples" preset: the layers in order,
// each layer's variations side by side so that they take turns.
inline int kitSlot (int layer, int variation) { return layer * kitVariations + variation; }

struct DrumPreset
{
    const char* name;     // as hosts list it
    const char* fileName; // file name without extension, and the end of its LV2 URI
    const char* kitDrum;  // the kit's drum its "+ samples" form plays; null: no such form
    Setting settings[numDetectionSettings];
};

// The detection settings of each drum, chosen by measurement on the detection
// bench's tracks of that drum, made from recorded kits with bleed, dynamics,
// noise and fast strokes (docs/presets.md and docs/detection.md have the
// figures and the command that measures them).
// General MIDI drum notes on channel 10. Every parameter not listed keeps its
// default: Reject Bleed off, Match 0.8, Sampler off.
inline constexpr DrumPreset drumPresets[] = {
    { "Kick", "Kick", "kick",
      { { "threshold", -33.0f }, { "maxLevel", -7.0f }, { "scan", 2.0f }, { "retrigger", 50.0f },
        { "lowCut", 50.0f }, { "highCut", 700.0f }, { "onset", 4.0f }, { "minVel", 20.0f },
        { "maxVel", 127.0f }, { "curve", 0.0f }, { "note", 36.0f }, { "channel", 10.0f }, { "noteLen", 40.0f } } },
    { "Snare", "Snare", "snare",
      { { "threshold", -36.0f }, { "maxLevel", -6.5f }, { "scan", 2.0f }, { "retrigger", 40.0f },
        { "lowCut", 200.0f }, { "highCut", 7000.0f }, { "onset", 5.1f }, { "minVel", 20.0f },
        { "maxVel", 127.0f }, { "curve", 0.0f }, { "note", 38.0f }, { "channel", 10.0f }, { "noteLen", 40.0f } } },
    { "Snare with ghost notes", "Snare with ghost notes", "snare",
      { { "threshold", -40.0f }, { "maxLevel", -14.0f }, { "scan", 2.0f }, { "retrigger", 30.0f },
        { "lowCut", 300.0f }, { "highCut", 10000.0f }, { "onset", 7.0f }, { "minVel", 1.0f },
        { "maxVel", 127.0f }, { "curve", -0.3f }, { "note", 38.0f }, { "channel", 10.0f }, { "noteLen", 30.0f } } },
    { "Rack tom", "Rack tom", "tom-rack",
      { { "threshold", -26.0f }, { "maxLevel", -10.5f }, { "scan", 2.0f }, { "retrigger", 60.0f },
        { "lowCut", 160.0f }, { "highCut", 8000.0f }, { "onset", 3.0f }, { "minVel", 20.0f },
        { "maxVel", 127.0f }, { "curve", 0.0f }, { "note", 48.0f }, { "channel", 10.0f }, { "noteLen", 60.0f } } },
    { "Floor tom", "Floor tom", "tom-floor",
      { { "threshold", -30.0f }, { "maxLevel", -8.0f }, { "scan", 2.0f }, { "retrigger", 30.0f },
        { "lowCut", 60.0f }, { "highCut", 1500.0f }, { "onset", 6.0f }, { "minVel", 20.0f },
        { "maxVel", 127.0f }, { "curve", 0.0f }, { "note", 41.0f }, { "channel", 10.0f }, { "noteLen", 60.0f } } },
    { "Hi-hat", "Hi-hat", nullptr,
      { { "threshold", -50.0f }, { "maxLevel", -15.0f }, { "scan", 2.0f }, { "retrigger", 35.0f },
        { "lowCut", 5000.0f }, { "highCut", 16000.0f }, { "onset", 2.0f }, { "minVel", 20.0f },
        { "maxVel", 127.0f }, { "curve", 0.0f }, { "note", 42.0f }, { "channel", 10.0f }, { "noteLen", 30.0f } } },
};

// The "+ samples" form of a preset plays the starter kit in Reinforce.
inline constexpr const char* withSamplesSuffix = " + samples";
inline constexpr float reinforceChoice = 1.0f; // "Sampler": Off, Reinforce, Replace
// The kit reinforces the drum from under it: its loudest layer peaks at
// -1 dBFS, as loud as a hot drum track itself.
inline constexpr float withSamplesLevel = -6.0f;

// One preset file as hosts list it.
struct PresetEntry
{
    std::string name, fileName;
    const DrumPreset* drum = nullptr;
    bool withSamples = false;

    std::string lv2Uri() const
    {
        // Lower case, every run of other characters one dash: "Kick + samples"
        // is ".../kick-samples".
        std::string tail;
        for (const char c : fileName)
        {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
                tail += c;
            else if (c >= 'A' && c <= 'Z')
                tail += (char) (c - 'A' + 'a');
            else if (! tail.empty() && tail.back() != '-')
                tail += '-';
        }
        return lv2PresetUriBase + tail;
    }

    // The value this preset gives a parameter, or `fallback` when it leaves it
    // at its default.
    float valueOf (const std::string& id, float fallback) const
    {
        if (withSamples && id == "sampler")
            return reinforceChoice;
        if (withSamples && id == "sampleLevel")
            return withSamplesLevel;
        for (const auto& s : drum->settings)
            if (id == s.id)
                return s.value;
        return fallback;
    }
};

// Every preset, each drum's detection preset followed by its "+ samples" form.
inline std::vector<PresetEntry> allPresets()
{
    std::vector<PresetEntry> list;
    for (const auto& d : drumPresets)
    {
        list.push_back ({ d.name, d.fileName, &d, false });
        if (d.kitDrum != nullptr)
            list.push_back ({ std::string (d.name) + withSamplesSuffix, std::string (d.fileName) + withSamplesSuffix, &d, true });
    }
    return list;
}
} // namespace tolvane::presets

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TolvaneTriggerProcessor;

// Drives a built VST3 bundle through the framework's VST3 hosting, as a DAW
// would. Shared by the offline renderer and the host-level tests.
namespace tolvane::host
{
struct MidiEventRecord
{
    int64_t sample = 0;
    std::vector<uint8_t> bytes;
};

// Block sizes for a render: fixed, or drawn per block from [minSize, maxSize].
struct BlockPolicy
{
    int fixedSize = 512;
    int minSize = -1;
    int maxSize = -1;
    uint32_t seed = 1;

    bool isRandom() const noexcept { return minSize >= 0 && maxSize >= minSize; }
    int largest() const noexcept { return isRandom() ? juce::jmax (1, maxSize) : juce::jmax (1, fixedSize); }
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    std::vector<MidiEventRecord> midi;
    double cpuSeconds = 0.0;
    int latencySamples = 0;
};

// The plug-in a run uses when none is named: see BundleSearch.h. An empty
// File when none is installed; loadPlugin then says where it looked.
juce::File defaultBundle();

// Loads a plug-in as a DAW would: from a .vst3 bundle, a .lv2 bundle, or the
// URI of an installed LV2 plug-in. Null with a message in `error` otherwise.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundleOrUri, double sampleRate, int blockSize,
                                                       juce::String& error);
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                              juce::String& error)
{
    return loadPlugin (bundle.getFullPathName(), sampleRate, blockSize, error);
}

// The identifier a VST3 host sees for one of the processor's parameter IDs.
juce::String vst3ParameterId (const juce::String& parameterId);

// The processor's own ID of a parameter ("threshold"), whether it is hosted
// through VST3 or LV2 or run in-process; empty for a host's own parameter.
juce::String processorParameterId (juce::AudioProcessorParameter& p);

// Finds a parameter by the processor's ID ("threshold") or by its name, in a
// hosted bundle or in a processor run in-process.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& idOrName);

// Sets a parameter from text as a user would type it (see ParameterText.h);
// returns false with a message when there is no such parameter or the text is
// not a value it can take.
bool setParameterFromText (juce::AudioProcessor& plugin, const juce::String& idOrName, const juce::String& text,
                           juce::String& error);
// Sets a value already checked by parseParameterText.
bool applyParameter (juce::AudioProcessor& plugin, const ParameterSetting& setting, juce::String& error);

// The plug-in's own state. Through VST3 hosting it sits inside the host's
// blob, as base64 text under "IComponent"; through LV2 hosting inside the
// host's Turtle document (see Lv2StateText.h); a processor run in-process
// gives it directly. All three forms are read and written here, so a state
// saved through one format loads through the other.
std::unique_ptr<juce::XmlElement> readPluginStateXml (juce::AudioProcessor& plugin);
bool writePluginStateXml (juce::AudioProcessor& plugin, const juce::XmlElement& pluginState);
bool writePluginState (juce::AudioProcessor& plugin, const juce::MemoryBlock& pluginState);

// One slot of the plug-in's sample player as the renderer sets it up.
struct SlotSetting
{
    int slot = 0;
    juce::String path;
    int lo = 1, hi = 127;
    float gainDb = 0.0f, tuneSemitones = 0.0f;
};

// How long one slot may take to load before the caller gives up on it.
inline constexpr int slotLoadDeadlineMs = 60000;

// How long a result the plug-in hands over on its 100 ms timer (a calibration
// outcome, the Match a learning worked out, a new latency) may take to arrive
// before the caller gives up on it: a hundred ticks, for a busy machine.
inline constexpr int timerHandOverDeadlineMs = 10000;

// Puts sample files and their settings into the plug-in's slots and runs the
// message loop until every load has finished, or failed with the slot's own
// error text ("slot 2: No existe el archivo: /x.wav"). Call after
// prepareToPlay, so the files load at the rate that will be used. The files
// are only ever opened by the plug-in's own loader.
//
// A processor run in-process is watched through each slot's loading flag. A
// VST3 host has no way to see that flag: for a hosted bundle the same files
// load first into an in-process processor at the same rate, which gives the
// outcome and the error text; the bundle then gets the files through its
// state, and its saved state is read until it marks every slot loaded, or the
// deadline passes (false).
bool loadSlots (juce::AudioProcessor& plugin, const std::vector<SlotSetting>& slots, juce::String& error,
                int deadlineMs = slotLoadDeadlineMs);

// Runs the message loop until no slot of an in-process processor is loading;
// false, naming a slot still busy, when that takes longer than `deadlineMs`.
bool waitForLoads (TolvaneTriggerProcessor& proc, juce::String& error, int deadlineMs = slotLoadDeadlineMs);

// The slots a saved state (in either form) names a file for, with their settings.
std::vector<SlotSetting> slotsNamedInState (const juce::MemoryBlock& state);

// Main bus channels (1 or 2) and sidechain channels (0 disables it).
bool setLayout (juce::AudioProcessor& plugin, int mainChannels, int sidechainChannels);

// Runs the message loop for a while, so the plug-in's timer and background
// work get their turn.
void pumpMessages (int milliseconds);

// A transport for offline runs: playing from `startPpq` at a fixed tempo and
// metre, advanced by the render loop.
class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
    double startPpq = 0.0;
    bool playing = true;
    double sampleRate = 48000.0;
    int64_t samplePosition = 0;

    juce::Optional<PositionInfo> getPosition() const override;
};

// Sees every block as it leaves the plug-in. With `largestBlock` set, no block
// is longer than that, so a caller can tell apart what happened in each short
// stretch (the plug-in's results do not depend on how the audio is split).
struct BlockObserver
{
    int largestBlock = 0;
    std::function<void (int64_t firstSample, int numSamples, const juce::MidiBuffer& midiOut)> afterBlock;
};

// Prepares the plug-in and runs `main` (and `sidechain`, when given) through
// it block by block, feeding `midiIn` at its absolute positions. Message thread.
RenderResult render (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                     const juce::AudioBuffer<float>* sidechain, double sampleRate, const BlockPolicy& policy,
                     const std::vector<MidiEventRecord>& midiIn = {}, OfflinePlayHead* playHead = nullptr,
                     const BlockObserver* observer = nullptr);

// The same in three steps, so several plug-ins can run side by side: prepare
// each on the message thread, then run the message loop for a moment (the
// plug-ins announce their latency from there), process each on a thread of
// its own, and finish each on the message thread.
void prepareForRender (juce::AudioProcessor& plugin, double sampleRate, const BlockPolicy& policy,
                       OfflinePlayHead* playHead);
RenderResult processRender (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                            const juce::AudioBuffer<float>* sidechain, const BlockPolicy& policy,
                            const std::vector<MidiEventRecord>& midiIn, OfflinePlayHead* playHead,
                            const BlockObserver* observer);
// Reads the latency the plug-in reports into `result`. A hosted plug-in works
// its latency out on its timer, after its settings have reached it, and the
// host hears of it later still (a VST3 host on its message thread, an LV2 host
// from a port after a block): the message loop runs, with empty blocks, until
// the host sees the latency the plug-in's settings give, or the deadline
// passes (false, saying what it waited for, with result.latencySamples -1).
bool finishRender (juce::AudioProcessor& plugin, RenderResult& result, OfflinePlayHead* playHead, juce::String& error,
                   int deadlineMs = timerHandOverDeadlineMs);

struct NoteOnRecord
{
    int64_t sample;
    int channel; // 1-based
    int note;
    int velocity;
};
std::vector<NoteOnRecord> noteOns (const std::vector<MidiEventRecord>& midi);

// State files are kept in the host's form (an in-process state is given the
// VST3 form), so one saved in-process loads into either bundle and the other
// way round; toPluginState takes any of the forms.
juce::MemoryBlock toHostState (const juce::MemoryBlock& state);
juce::MemoryBlock toPluginState (const juce::MemoryBlock& state);

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);
} // namespace tolvane::host

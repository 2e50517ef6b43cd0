#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

juce::File defaultBundle();

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize,
                                                       juce::String& error);

// The identifier a VST3 host sees for one of the processor's parameter IDs.
juce::String vst3ParameterId (const juce::String& parameterId);

// Finds a parameter by the processor's ID ("threshold") or by its name, in a
// hosted bundle or in a processor run in-process.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& idOrName);

// Sets a parameter from text as a user would type it; returns false with a
// message when there is no such parameter.
bool setParameterFromText (juce::AudioProcessor& plugin, const juce::String& idOrName, const juce::String& text,
                           juce::String& error);

// The plug-in's own state. Through VST3 hosting it sits inside the host's
// blob, as base64 text under "IComponent"; a processor run in-process gives it
// directly. Both forms are read and written here.
std::unique_ptr<juce::XmlElement> readPluginStateXml (juce::AudioProcessor& plugin);
bool writePluginStateXml (juce::AudioProcessor& plugin, const juce::XmlElement& pluginState);

// One slot of the plug-in's sample player as the renderer sets it up.
struct SlotSetting
{
    int slot = 0;
    juce::String path;
    int lo = 1, hi = 127;
    float gainDb = 0.0f, tuneSemitones = 0.0f;
};

// Puts sample files and their settings into the plug-in's slots through its
// saved state, the one door a VST3 host has, then runs the message loop while
// the plug-in loads them in the background. Call after prepareToPlay, so the
// files load at the rate that will be used. Checks every file first and says
// which one cannot be read.
bool loadSlots (juce::AudioProcessor& plugin, const std::vector<SlotSetting>& slots, juce::String& error);

// Main bus channels (1 or 2) and sidechain channels (0 disables it).
bool setLayout (juce::AudioProcessor& plugin, int mainChannels, int sidechainChannels);

// Runs the message loop for a while, so the plug-in's timer and background
// work get their turn.
void pumpMessages (int milliseconds);

// Prepares the plug-in and runs `main` (and `sidechain`, when given) through
// it block by block, feeding `midiIn` at its absolute positions.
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

// `afterBlock`, when given, runs after every block with the number of samples
// processed so far (a host keeping its message loop going, say).
RenderResult render (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                     const juce::AudioBuffer<float>* sidechain, double sampleRate, const BlockPolicy& policy,
                     const std::vector<MidiEventRecord>& midiIn = {}, OfflinePlayHead* playHead = nullptr,
                     const std::function<void (int64_t samplesDone)>& afterBlock = {});

struct NoteOnRecord
{
    int64_t sample;
    int channel; // 1-based
    int note;
    int velocity;
};
std::vector<NoteOnRecord> noteOns (const std::vector<MidiEventRecord>& midi);

bool writeMidiFile (const std::vector<MidiEventRecord>& midi, double sampleRate, const juce::File& file);
bool writeEventList (const std::vector<MidiEventRecord>& midi, const juce::File& file);
// State files are kept in the host's form, so one saved in-process loads into
// the bundle and the other way round.
juce::MemoryBlock toHostState (const juce::MemoryBlock& state);
juce::MemoryBlock toPluginState (const juce::MemoryBlock& state);

bool writeAudioFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file);
bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error);
} // namespace tolvane::host

#pragma once

#include "RenderOptions.h"

#include "processor/TolvaneTriggerProcessor.h"

#include <array>
#include <atomic>

// One input through one instance of the plug-in: read, set up, processed,
// finished. A session runs several side by side; see each step for the
// thread it belongs to.
namespace tolvane::render
{
struct HitRecord
{
    int64_t sample = 0; // of the note-on, at the rate of the run
    int note = 0, channel = 1, velocity = 0;
    float similarity = -1.0f; // to the fingerprint, when the plug-in measured one
};

using BandProfile = std::array<float, (size_t) TolvaneTriggerProcessor::numBands>;

class TrackRun
{
public:
    TrackRun (const TrackSettings& settings, const Options& options);
    ~TrackRun();

    // Any thread: reads the input and its sidechain, at the rate of the run.
    bool readInput (juce::String& error);

    // Message thread: the instance (from the bundle, or in-process when asked
    // or when samples must load), its layout, state, parameters and samples.
    bool setUp (juce::String& error);

    // After readInput: only the first `seconds` of the input (and its
    // sidechain) are processed.
    void keepFirst (double seconds);

    // Before setUp: start from this state instead of the settings' state file.
    // Its samples are not loaded.
    void startFrom (const juce::MemoryBlock& state);

    // Message thread, after setUp: what a host does before playback starts.
    void prepare();

    // Any one thread, after prepare: the block loop.
    // `observer`, when given, sees every block of a run through the bundle.
    void process (const host::BlockObserver* observer = nullptr);

    // Message thread, after process: the latency the plug-in reports once it
    // has caught up with its settings. False, with what it waited for, when
    // it does not within the deadline.
    bool finish (juce::String& error);

    const TrackSettings& settings() const noexcept { return track; }
    juce::AudioProcessor& plugin() noexcept { return *instance; }
    // The processor when it runs in-process, else nullptr.
    TolvaneTriggerProcessor* inProcess() noexcept { return local; }
    bool runsInProcess() const noexcept { return local != nullptr; }

    double rate() const noexcept { return runRate; }
    int channels() const noexcept { return main.getNumChannels(); }
    double seconds() const noexcept { return main.getNumSamples() / runRate; }

    const host::RenderResult& result() const noexcept { return rendered; }
    const std::vector<HitRecord>& hits() const noexcept { return hitList; }
    // Hits the fingerprint rejected, or -1 when the plug-in ran in a host that cannot see them.
    int rejected() const noexcept { return rejectedCount; }
    const std::vector<float>& rejectedSimilarities() const noexcept { return rejectedMeasured; }
    const std::vector<BandProfile>& learnedProfiles() const noexcept { return learned; }
    double realTimeFactor() const noexcept;

    // Set when a sample load never finished (a device, a hung network disk):
    // its loader thread cannot be stopped, so the program must end without
    // waiting for it (see main).
    static std::atomic<bool> loaderAbandoned;

    // What setting up printed ("set threshold = -24.0 dB", the slots).
    juce::StringArray setupLines;
    // The summary of the run: input, hits, counts, latency, real-time factor.
    juce::StringArray resultLines (bool listHits) const;

private:
    // The --preset file, checked, and the plug-in's state inside it.
    bool readPreset (juce::MemoryBlock& file, juce::MemoryBlock& pluginState, juce::String& error) const;
    // Whether the instance now holds every parameter value of that state.
    bool holdsSettingsOf (const juce::MemoryBlock& pluginState) const;
    // Applies it to a VST3 instance; a refusal restores the state it had.
    bool applyVst3Preset (juce::AudioPluginInstance& vst3, const juce::MemoryBlock& file, juce::String& error);

    const TrackSettings track;
    const Options& options;

    juce::AudioBuffer<float> main, side;
    double runRate = 44100.0;

    juce::MemoryBlock givenState;
    std::unique_ptr<juce::AudioProcessor> instance;
    TolvaneTriggerProcessor* local = nullptr;
    host::OfflinePlayHead playHead;

    host::RenderResult rendered;
    std::vector<HitRecord> hitList;
    int rejectedCount = -1;
    std::vector<float> rejectedMeasured;
    std::vector<BandProfile> learned;

    host::RenderResult processWatchingHits();
};
} // namespace tolvane::render

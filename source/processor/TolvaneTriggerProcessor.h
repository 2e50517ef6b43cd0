#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#include "dsp/BlockSnapshot.h"
#include "dsp/DetectionFilter.h"
#include "dsp/MidiInputRouter.h"
#include "dsp/OnsetDetector.h"
#include "dsp/PendingNoteOff.h"
#include "processor/ParameterIds.h"

class TolvaneTriggerProcessor : public juce::AudioProcessor,
                                public juce::AsyncUpdater,
                                public juce::Timer
{
public:
    TolvaneTriggerProcessor();
    ~TolvaneTriggerProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "Tolvane Trigger"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Built right after the bases, so every parameter exists before any other
    // member is built.
    juce::AudioProcessorValueTreeState apvts;

    // Whether the editor shows its advanced mode; saved with the state.
    std::atomic<bool> uiAdvanced { false };

    // Published for the editor and the tests; written by the audio thread only.
    std::atomic<int> hitCount { 0 };
    std::atomic<int> lastVelocity { 0 };
    std::atomic<int> rejectedCount { 0 };
    std::atomic<float> lastSimilarity { -1.0f };
    std::atomic<int> lastTriggeredSlot { -1 };
    std::atomic<int> slotTriggerCount { 0 };
    std::atomic<float> outputLevelDb { -100.0f };
    std::atomic<int> blockCounter { 0 };

    // Commands from the editor, taken at the start of every processed block.
    std::atomic<int> learnCommand { 0 };
    std::atomic<int> calibrationCommand { 0 };

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    // The settings of the most recent processed block (audio thread only; for tests).
    const BlockSnapshot& lastBlockSnapshot() const noexcept { return snapshot; }
    const DetectionFilter& getDetectionFilter() const noexcept { return detectionFilter; }
    const OnsetDetector& getDetector() const noexcept { return detector; }
    const OnsetDetector& getCalibrationDetector() const noexcept { return calibrationDetector; }
    int64_t getSamplePosition() const noexcept { return samplePosition; }
    size_t getPendingNoteOffCount() const noexcept { return pendingNoteOffs.size(); }

private:
    double currentSampleRate = 44100.0;
    std::atomic<bool> reloadSamplesPending { false };
    std::atomic<bool> shuttingDown { false };

    // Group 4: detection engine.
    std::array<std::atomic<float>*, ParamIds::count> rawParams {};
    std::array<float, ParamIds::count> paramMin {}, paramMax {}, paramDefault {};
    BlockSnapshot snapshot;
    DetectionFilter detectionFilter;
    OnsetDetector detector;
    OnsetDetector calibrationDetector;
    OnsetSettings detectorSettings;
    std::vector<PendingNoteOff> pendingNoteOffs;
    int64_t samplePosition = 0;
    juce::MidiBuffer midiScratch;
    std::array<IncomingNote, maxIncomingNotesPerBlock> incomingNotes {};
    int reportedLatency = -1;
    bool fingerprintLearning = false;
    bool calibrating = false;

    //==============================================================================
    static BusesProperties busLayout();
    void timerCallback() override;
    void handleAsyncUpdate() override;

    RawParameters readRawParameters() const noexcept;
    juce::AudioBuffer<float> busBuffer (juce::AudioBuffer<float>& buffer, bool isInput, int bus) noexcept;
    void publishOutputLevel (const juce::AudioBuffer<float>& mainBus) noexcept;
    void handleHit (int sampleIndex, float peak, juce::MidiBuffer& midi) noexcept;
    void sendDueNoteOffs (int sampleIndex, juce::MidiBuffer& midi) noexcept;

    // Stages that other parts of the engine join into. Each is called at its
    // place in the block or the per-sample loop; until its part exists it does
    // nothing, and the compiler removes the call.
    void takeLearnCommand (int) noexcept {}
    void takeCalibrationCommand (int) noexcept {}
    void closeTakeIfDisarmed() noexcept {}
    void updateTimeline() noexcept {}
    bool tryEnterSampleLock() noexcept { return false; }
    void exitSampleLock() noexcept {}
    void startVoiceForIncomingNote (int /*velocity*/) noexcept {}
    void writeAlignRings (float l, float r, float& delayedL, float& delayedR) noexcept { delayedL = l; delayedR = r; }
    void writeCaptureRings (float, float) noexcept {}
    void pushBandAnalyser (float) noexcept {}
    void startBandAccumulation() noexcept {}
    void stopBandAccumulation() noexcept {}
    bool fingerprintAccepts (float /*peak*/) noexcept { return true; }
    void runCalibrationDetector (float) noexcept {}
    void closeOpenTake() noexcept {}
    void logHitAndOpenTake (int) noexcept {}
    void feedOpenTake (float, float) noexcept {}
    void triggerSample (int /*velocity*/) noexcept {}
    void renderVoices (float& left, float& right) noexcept { left = right = 0.0f; }
    void updateMonitorColumn (float) noexcept {}
    void markColumn (int /*signedVelocity*/) noexcept {}
    void updateLatency() {}
    void handOverCalibration() {}
    void releaseRetiredSamples() {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneTriggerProcessor)
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <limits>
#include <vector>

#include "capture/CaptureStore.h"
#include "capture/MidiExport.h"
#include "capture/SampleSetCreation.h"
#include "dsp/AlignDelay.h"
#include "dsp/AutoSetup.h"
#include "dsp/BandAnalyser.h"
#include "dsp/BlockSnapshot.h"
#include "dsp/Calibration.h"
#include "dsp/DetectionFilter.h"
#include "dsp/DetectionFrontEnd.h"
#include "dsp/DetectionMix.h"
#include "dsp/LatestValueMailbox.h"
#include "dsp/MidiInputRouter.h"
#include "dsp/OnsetDetector.h"
#include "dsp/PendingNoteOff.h"
#include "dsp/ScopeColumn.h"
#include "dsp/SharedFingerprint.h"
#include "dsp/VoiceEngine.h"
#include "processor/MessageThreadCall.h"
#include "processor/ParameterIds.h"
#include "processor/SampleSlots.h"
#include "processor/StateExtras.h"

class TolvaneTriggerProcessor : public juce::AudioProcessor,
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
    // The host's own bypass button; behaves like the bypass parameter.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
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

    // The learned fingerprint, saved with the state: read whole (any thread but
    // the audio thread) and put in force whole, as a restore does (message or
    // host thread). The audio thread sees a new one from its next block on.
    static constexpr int numBands = BandAnalyser::numBands;
    FingerprintSnapshot getFingerprint() const noexcept { return sharedFingerprint.read(); }
    void setFingerprint (const FingerprintSnapshot& f) noexcept { sharedFingerprint.write (f); }

    // Learning and the last measured hit, for the editor.
    std::atomic<bool> learning { false };
    std::atomic<int> learnedHits { 0 };
    std::array<std::atomic<float>, numBands> lastProfile {};
    std::atomic<bool> lastProfileValid { false };

    // Copies the last measured profile; returns whether there is one (any thread).
    bool getLastProfile (float out[numBands]) const noexcept;

    // Whether a finished learning's Match still waits for the timer to set it.
    bool learnedMatchPending() const noexcept { return pendingLearnedMatch.load() >= 0.0f; }

    // Commands from the editor, taken at the start of every processed block:
    // learn 1 start, 2 close, 3 clear; calibration 1 start, 2 cancel.
    std::atomic<int> learnCommand { 0 };
    std::atomic<int> calibrationCommand { 0 };

    // Calibration progress, for the editor.
    std::atomic<bool> calibrating { false };
    std::atomic<int> calibrationCountdown { 0 };
    float calibrationProgress() const noexcept;

    // The editor's copy of the last calibration outcome; message thread only.
    CalibrationResult calibrationResult;

    // AUTO: listens to the track for a while, then sets the detection from
    // what it heard. The editor writes the command; it is taken at the start
    // of every block, like the calibration's.
    struct AutoCommand
    {
        static constexpr int none = 0, start = 1, cancel = 2;
    };
    std::atomic<int> autoCommand { 0 };
    // Listening under way (audio thread writes, anyone reads).
    std::atomic<bool> autoListening { false };
    // 0 … 1 while listening, else 0 (any thread).
    float autoProgress() const noexcept;
    // The last outcome, handed over by the timer; message thread only.
    AutoSetupResult autoResult;
    // Moves on by one each time the timer hands an outcome over, so the
    // editor sees a new one even when it equals the last.
    std::atomic<int> autoOutcomeCount { 0 };
    // Whether the last AUTO that set something can be taken back, and taking
    // it back: the parameters AUTO changed return to what they were before it
    // (each as a host-visible gesture; one the user has moved since keeps the
    // user's value), and so does the fingerprint. Message thread.
    bool canUndoAutoSetup() const;
    void undoAutoSetup();
    // How long the next listening lasts (message thread, before
    // prepareToPlay, which sizes the recording for it); the window uses the
    // default.
    void setAutoListenSeconds (double seconds);

    // Monitor columns waiting for the editor, oldest first; returns how many
    // were copied (message thread, the queue's only reader).
    int readScopeColumns (ScopeColumn* dest, int maxColumns) noexcept;
    static constexpr int scopeFifoSize = 4096;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

    //==============================================================================
    // Sample slots (message thread).
    void loadSample (int slot, const juce::File& file);
    void clearSlot (int slot);
    SlotInfo getSlotInfo (int slot) const;
    void setSlotVelocityRange (int slot, int lo, int hi);
    void setSlotGainDb (int slot, float dB);
    void setSlotTuneSemitones (int slot, float semitones);

    // Per-slot settings, read by the audio thread at any time.
    std::array<std::atomic<int>, kNumSlots> slotVelLo, slotVelHi;
    std::array<std::atomic<float>, kNumSlots> slotGainDb, slotTuneSemitones;

    // Frees retired samples older than the grace period that no voice plays any
    // more; the timer calls it with the millisecond counter.
    void releaseRetiredSamples (juce::uint32 nowMs);
    size_t getRetiredSampleCount() const noexcept { return retiredSamples.size(); }

    // Called by loader jobs on their own thread.
    void deliverLoadResult (LoadResult result);

    // The lock that guards the slots' samples. The message thread holds it only
    // to swap one pointer; a test holds it over a block to see what a block
    // that meets it taken does.
    juce::SpinLock& getSampleLock() noexcept { return sampleLock; }

    // How many load results the message thread has taken so far, installed or
    // dropped as stale: a caller sees that a load it started has really ended,
    // even one whose slot was cleared or reloaded in the meantime.
    int getLoadResultsHandled() const noexcept { return loadResultsHandled.load(); }

    // Loads whose decoding has not finished yet, a stale one (its slot since
    // loaded anew, cleared or reloaded at a new rate) included: until this is
    // zero, a result may still arrive and be handled.
    int getLoadsInFlight() const noexcept { return loaderPool.getNumJobs(); }

    // Runs now, on the calling (message) thread, the hand-over of loads and
    // load results that is otherwise queued for the message loop.
    void handleUpdateNowIfNeeded() { messageThreadWork.handleNowIfNeeded(); }

    //==============================================================================
    // Hit recording and what is made of it (message thread).
    void setRecording (bool on) { capture.setRecording (on); }
    // What the window shows of the recording (read-only, any thread).
    bool captureArmed() const noexcept { return capture.captureArmed.load(); }
    int recordedHitCount() const noexcept { return capture.recordedHitCount.load(); }
    int takeCount() const noexcept { return capture.takeCount.load(); }
    void clearRecording() { capture.clearRecording(); }
    void waitForAudioThread() { capture.waitForAudioThread(); }
    void takeVelocities (std::vector<int>& out) const { capture.takeVelocities (out); }
    MidiExportResult exportMidi (const juce::String& prefix, const juce::String& folder = {});
    SampleSetResult createSamples (const juce::String& prefix, int layers, int roundRobins, const juce::String& folder = {});
    // Read-only: the store's audio-thread operations belong to processBlock alone.
    const CaptureStore& getCaptureStore() const noexcept { return capture; }

    const VoiceEngine& getVoices() const noexcept { return voices; }
    int getReportedLatency() const noexcept { return reportedLatency.load(); }

    // Every parameter at the default its layout declares, as the block
    // snapshot takes them; `values` are plain values in layout order.
    RawParameters defaultRawParameters() const noexcept { return rawParametersFrom (paramDefault); }
    static RawParameters rawParametersFrom (const std::array<float, ParamIds::count>& values) noexcept;

    // The settings of the most recent processed block (audio thread only; for tests).
    const BlockSnapshot& lastBlockSnapshot() const noexcept { return snapshot; }
    const DetectionFilter& getDetectionFilter() const noexcept { return detectionFilter; }
    const OnsetDetector& getDetector() const noexcept { return detector; }
    const OnsetDetector& getCalibrationDetector() const noexcept { return calibrationDetector; }
    int64_t getSamplePosition() const noexcept { return samplePosition; }
    size_t getPendingNoteOffCount() const noexcept { return pendingNoteOffs.size(); }

private:
    std::atomic<double> currentSampleRate { 44100.0 };
    std::atomic<bool> reloadSamplesPending { false };
    std::atomic<bool> shuttingDown { false };

    // Group 4: detection engine.
    std::array<std::atomic<float>*, ParamIds::count> rawParams {};
    std::array<float, ParamIds::count> paramMin {}, paramMax {}, paramDefault {};
    // The parameters as the last block loaded them, and what it made of them:
    // most blocks find that nothing moved and skip the rest.
    std::array<float, ParamIds::count> blockLoaded {};
    RawParameters blockRaw;
    int blockNote = 0;
    MidiInMode blockMidiIn = MidiInMode::off;
    SamplerMode blockSampler = SamplerMode::off;
    bool blockParametersValid = false;
    // The main bus's channels and whether the sidechain bus has any; layouts
    // change only between blocks, so they are looked up then, not per block.
    std::atomic<bool> sidechainActive { false };
    std::atomic<int> mainBusChannels { 0 };
    BlockSnapshot snapshot;
    // What the snapshot was made from, besides the parameters.
    double snapshotRate = 0.0;
    bool snapshotLearning = false, snapshotValid = false;
    int snapshotTakeCapacity = 0;
    DetectionMix detectionMix;
    // Whether the mix's channels are the sidechain's: a new source starts
    // with nothing carried.
    bool detectionMixOnSidechain = false;
    // Whether the sidechain must have carried a non-zero sample before it
    // takes the detection (LV2), and whether it has since the last prepare.
    bool sidechainMustCarry = false;
    bool sidechainCarried = false;
    DetectionFilter detectionFilter;
    OnsetDetector detector;
    OnsetDetector calibrationDetector;
    OnsetSettings detectorSettings;
    std::vector<PendingNoteOff> pendingNoteOffs;
    // The soonest due time in the queue, so the loop looks at the queue only
    // on the samples where something is due.
    int64_t earliestNoteOffDue = std::numeric_limits<int64_t>::max();
    // Note-offs queued before a re-prepare; their due times meant nothing after
    // it, so they all go out at the start of the next processed block.
    bool flushNoteOffs = false;
    int64_t samplePosition = 0;
    // Incoming MIDI up to this size has MIDI IN's notes taken out of it
    // (about 3 600 short events a block); a larger block's notes stay in.
    static constexpr int midiScratchBytes = 32768;
    MidiRoutingScratch midiScratch;
    std::array<IncomingNote, maxIncomingNotesPerBlock> incomingNotes {};
    AlignDelay alignRings;
    std::atomic<int> reportedLatency { -1 };
    bool samplerActive = false;

    // The filtered detection signal of one chunk and the detector's
    // recursions on it (fast and slow envelope, retrigger bar), worked out
    // ahead of the per-sample decisions.
    static constexpr int detectionChunk = 256;
    alignas (64) std::array<float, (size_t) detectionChunk> detectionScratch {};
    alignas (64) std::array<float, 3 * (size_t) detectionChunk> aheadScratch {};
    // The voices' output and the delayed original of the chunk, mixed after it.
    alignas (64) std::array<float, (size_t) detectionChunk> voiceScratchL {}, voiceScratchR {};
    alignas (64) std::array<float, (size_t) detectionChunk> alignScratchL {}, alignScratchR {};
    int voicesRenderedTo = 0;
    bool voicesInChunk = false; // the voice scratch holds this chunk's voices

    // Bleed rejection (audio thread).
    BandAnalyser bandAnalyser;
    std::array<double, numBands> learnSums {};
    int learnCount = 0;
    // The learned profiles one by one, to see how alike each is to the
    // fingerprint they make once it is finished.
    static constexpr int learnedProfileCapacity = 24; // a learning closes itself at that many
    std::array<std::array<float, (size_t) numBands>, (size_t) learnedProfileCapacity> learnedProfiles {};
    // A finished learning's Match, from the audio thread to the timer, which
    // sets the parameter as a host-visible change; -1 when there is none.
    std::atomic<float> pendingLearnedMatch { -1.0f };
    SharedFingerprint sharedFingerprint;
    // What a restored state held that this version does not read, written
    // back by every save.
    StateExtras stateExtras;
    // The audio thread's own copy, taken at the start of each block; it stays
    // as it was when another writer was at work at that moment. One the audio
    // thread made itself while a restore was writing is in use at once and
    // published at the start of the next block (unpublished until then).
    FingerprintSnapshot fingerprintInUse;
    // The shared version the copy was taken at (a copy newer than that only
    // means one more read); odd, so the first block always reads.
    std::uint32_t fingerprintVersionInUse = 1;
    bool fingerprintUnpublished = false;

    // Calibration listening (audio thread).
    OnsetSettings calibrationSettings;
    LevelHistogram levelHistogram;
    float calibrationLoudest = 0.0f;
    int calibrationHits = 0;

    // Monitor columns: built here, queued for the editor.
    ScopeColumnBuilder scopeColumn;
    juce::AbstractFifo scopeFifo { scopeFifoSize };
    std::array<ScopeColumn, (size_t) scopeFifoSize> scopeColumns {};

    // Group 5: sample slots.
    juce::SpinLock sampleLock;
    std::array<std::shared_ptr<TriggerSample>, kNumSlots> samples;
    std::array<SlotInfo, kNumSlots> slotInfo;
    // Guards slotInfo so a host may save from its own thread while the message
    // thread replaces a path. Never held together with another lock.
    juce::CriticalSection slotInfoLock;
    std::array<std::atomic<int>, kNumSlots> loadGeneration;

    // Group 6: voices.
    VoiceEngine voices;

    // Group 7: the loader. The pool comes after everything its jobs touch, so
    // it is destroyed before any of it.
    std::vector<RetiredSample> retiredSamples;
    juce::CriticalSection loadLock;
    std::vector<LoadResult> loadResults;
    std::vector<LoadRequest> loadRequests;
    std::atomic<int> loadResultsHandled { 0 };
    juce::ThreadPool loaderPool;
    // Starts loads and installs their results on the message thread; the
    // destructor stops it first, so that no load starts once teardown has
    // begun, from whichever thread the host frees the plug-in.
    MessageThreadCall messageThreadWork { [this] { handleAsyncUpdate(); } };

    // Group 8: the calibration outcome, handed from the audio thread to the
    // timer, and the capture store. An outcome finished while the timer was
    // still copying the previous one waits here for the next block.
    LatestValueMailbox<CalibrationResult> calibrationOutcome;
    CalibrationResult unpublishedCalibration;
    bool calibrationUnpublished = false;
    CaptureStore capture { blockCounter };

    //==============================================================================
    static BusesProperties busLayout();
    void timerCallback() override;
    void handleAsyncUpdate();
    void triggerAsyncUpdate() { messageThreadWork.trigger(); }

    std::array<float, ParamIds::count> storedParameterValues() const noexcept;
    RawParameters readRawParameters() const noexcept;
    RawParameters sanitisedParameters (std::array<float, ParamIds::count> values) const noexcept;
    bool loadBlockParameters() noexcept;
    juce::AudioBuffer<float> busBuffer (juce::AudioBuffer<float>& buffer, bool isInput, int bus) noexcept;
    void publishOutputLevel (float magnitude) noexcept;
    float mixChunk (float* left, float* right, bool writeRight, int n) noexcept;
    void processorLayoutsChanged() override;
    int mainChannelsIn (const juce::AudioBuffer<float>& buffer) const noexcept;
    void renderVoicesUpTo (int chunkSample) noexcept;
    // What every block does first, bypassed or not: count it and take the
    // editor's commands.
    void startBlock() noexcept;
    void updateEarliestNoteOffDue() noexcept;
    void handleHit (int sampleIndex, float peak, juce::MidiBuffer& midi) noexcept;
    void triggerSample (int velocity) noexcept;
    void updateLatency();
    void makeParametersMatchState();
    void startLoading (int slot, const juce::File& file);
    // A restored slot's path, shown and saved at once, before its load starts.
    void notePathRestored (int slot, const juce::String& path);
    // A path of another system (C:\... on Linux, /home/... on Windows): the
    // slot plays nothing and shows the file missing, and keeps the path.
    void keepUnreachablePath (int slot, const juce::String& path);
    // Takes the slot's sample away from the audio thread and retires it.
    void dropSample (size_t index);
    void installLoadResult (LoadResult& result);
    void retire (std::shared_ptr<TriggerSample> sample);
    void sendDueNoteOffs (int sampleIndex, juce::MidiBuffer& midi) noexcept;
    void sendAllNoteOffs (int sampleIndex, juce::MidiBuffer& midi) noexcept;
    void endSoundingNote (int note, int channel, int sampleIndex, juce::MidiBuffer& midi) noexcept;
    static void addNoteOff (const PendingNoteOff& n, int sampleIndex, juce::MidiBuffer& midi) noexcept;
    // Output while bypassed: the input, delayed by the latency the host compensates.
    void processBypassed (juce::AudioBuffer<float>& buffer) noexcept;

    // Bleed rejection.
    void takeLearnCommand (int command) noexcept;
    bool fingerprintAccepts (bool matchOn, float matchMin) noexcept;
    void finishLearning() noexcept;
    // Start of every block: publish what the last block could not, then take
    // the fingerprint in force.
    void refreshFingerprintInUse() noexcept;
    void putFingerprintInUse (const FingerprintSnapshot& f) noexcept;
    // The timer sets the Match a finished learning worked out.
    void handOverLearnedMatch();

    // Calibration. The timer hands a finished outcome over to
    // calibrationResult and, when it succeeded, sets the threshold and the
    // maximum level as host-visible changes.
    void handOverCalibration();
    void takeCalibrationCommand (int command) noexcept;
    void runCalibrationDetector (float x) noexcept;
    void finishCalibration() noexcept;
    void publishCalibrationOutcome() noexcept;
    void setParameterAsGesture (const char* id, float plainValue);

    // AUTO. The audio thread records the unfiltered detection signal into a
    // buffer sized in prepareToPlay; once full, the buffer belongs to the
    // timer, which decides on it and applies the result, then gives it back.
    enum AutoStage
    {
        autoIdle = 0,
        autoRecordingStage = 1,
        autoHandedOver = 2
    };
    // An internal command: a restored state ends a listening as interrupted.
    static constexpr int autoCancelByRestore = 3;
    std::vector<float> autoRecording;
    std::atomic<int> autoStage { autoIdle };
    std::atomic<int> autoRecorded { 0 };
    std::atomic<int> autoRecordLength { 1 };
    std::atomic<double> autoRecordingRate { 44100.0 };
    std::atomic<double> autoListenSeconds { (double) autosetup::listenSeconds };
    std::atomic<bool> autoInterrupted { false };
    bool autoStartPending = false; // audio thread: waits for the recording to come back

    // What the last applied AUTO changed, to take it back (message thread).
    struct AutoUndo
    {
        static constexpr int maxParameters = 8;
        bool available = false;
        int count = 0;
        std::array<const char*, (size_t) maxParameters> ids {};
        std::array<float, (size_t) maxParameters> before {}, applied {};
        bool fingerprintChanged = false;
        FingerprintSnapshot fingerprintBefore, fingerprintApplied;
    };
    AutoUndo autoUndo;

    void takeAutoCommand (int command) noexcept;
    void beginAutoListening() noexcept;
    void stopAutoListening (bool interrupted) noexcept;
    // A calibration or learning started: AUTO stops, setting nothing.
    void cancelAutoListening() noexcept { takeAutoCommand (AutoCommand::cancel); }
    void recordAutoChunk (const float* x, int n) noexcept;
    void handOverAutoSetup();
    AutoSetupSettings currentAutoSettings() const;
    void applyAutoSetup (const AutoSetupResult& r);
    float plainParameterValue (const char* id) const;

    // Monitoring feed.
    void finishMonitorColumn() noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneTriggerProcessor)
};

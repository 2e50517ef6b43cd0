#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

// One accepted hit as logged while recording: where it lies in the host's
// timeline and what was sent for it.
struct RecordedHit
{
    double ppq = 0.0;   // quarter notes from the project start, never negative
    int velocity = 0;   // 1 ... 127
    int note = 0;
    int channel = 1;    // 1-based
};

// A short recording of the raw main input around one hit.
struct CaptureTake
{
    std::vector<float> left, right;  // each takeCapacity long; right repeats left for mono input
    int length = 0;                  // samples in use
    int onsetOffset = 0;             // index of the hit's onset inside the take
    int velocity = 0;
    float peak = 0.0f;               // linear peak from the onset detector
};

// The hit log and the last tempo and metre, as a reader sees them after
// the recording has been stopped.
struct HitLogCopy
{
    std::vector<RecordedHit> hits;
    double bpm = 120.0;
    int numerator = 4, denominator = 4;
};

// Keeps what the recording collects: the hit log, the audio takes and the
// rings of recent input the takes start from.
//
// The audio thread writes through the methods in the "audio thread" group,
// which map one to one onto the stages of the per-sample loop. The message
// thread arms, stops, clears and reads. The take and log storage is allocated
// on the message thread when recording is first armed, so the audio thread
// never allocates; it only touches that storage after it has seen the flags
// that are raised once the storage exists.
class CaptureStore
{
public:
    static constexpr int maxTakes = 64;
    static constexpr int maxLoggedHits = 16384;
    static constexpr int ringSize = 8192;
    // About -66 dBFS: below this a take counts as quiet.
    static constexpr float quietLevel = 0.0005f;

    // `blockCounter` is the processor's count of processed blocks; the store
    // watches it to know when the audio thread has moved on.
    explicit CaptureStore (std::atomic<int>& blockCounter);

    //==============================================================================
    // Message thread.

    // On: allocates at the first arming (one second per take at the current
    // rate), then raises both flags; earlier hits and takes stay and new ones
    // are appended. Off: lowers both flags and lets the audio thread finish.
    void setRecording (bool on);

    // Stops the recording and forgets every hit and take; buffers stay allocated.
    void clearRecording();

    // Waits in 5 ms steps until the audio thread has begun two more blocks,
    // or gives up after `waitLimitMs` when the host has stopped calling it;
    // returns whether the audio thread moved on.
    bool waitForAudioThread();

    // The velocities of the complete takes, in recording order.
    void takeVelocities (std::vector<int>& out) const;

    // A copy of the logged hits with the last tempo and metre. Call after
    // stopping the recording.
    HitLogCopy copyHitLog() const;

    // Runs `reader` with the complete takes and the rate they were recorded at.
    // The store cannot be reset underneath it. Call after stopping the recording.
    void readTakes (const std::function<void (const std::vector<CaptureTake>& takes, int count, double sampleRate)>& reader) const;

    int getTakeCapacity() const noexcept { return takeCapacity.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }

    //==============================================================================
    // prepareToPlay. Clears the rings and drops an unfinished take; when the rate
    // moved by more than 0.5 Hz it also stops the recording and frees the takes,
    // so that the next arming allocates one second at the new rate.
    void prepare (double newSampleRate);

    //==============================================================================
    // Audio thread, in the order the block and the per-sample loop call them.

    // Start of every processed block: notes whether takes may open in this block,
    // and closes the open take when capture has been switched off.
    void closeTakeIfDisarmed() noexcept;

    // Once per processed block, before the per-sample loop.
    void updateTimeline (juce::AudioPlayHead* playHead, int numSamples) noexcept;

    // The same as writeCaptureRings for n samples in a row.
    void writeCaptureChunk (const float* left, const float* right, int n) noexcept;

    bool hasOpenTake() const noexcept { return openTake >= 0; }

    inline void writeCaptureRings (float left, float right) noexcept
    {
        captureLeft[(size_t) captureWritePos] = left;
        captureRight[(size_t) captureWritePos] = right;
        captureWritePos = (captureWritePos + 1) & (ringSize - 1);
    }

    // At the sample where a new onset is accepted, so a take never runs into the
    // next hit's attack.
    void closeOpenTake() noexcept;

    // An accepted hit reported at sample `i` of the block, `analysisWindow`
    // samples after its onset.
    void logHitAndOpenTake (int i, int velocity, float peak, int note, int channel,
                            int analysisWindow, int preRoll) noexcept;

    // Every sample after the logging stage; skips the sample a take opened on.
    inline void feedOpenTake (float left, float right, int takeLimit, int quietLimit) noexcept
    {
        if (openTake >= 0)
            feedTake (left, right, takeLimit, quietLimit);
    }

    //==============================================================================
    // Published state.
    std::atomic<bool> recordingHits { false };
    std::atomic<bool> captureArmed { false };
    std::atomic<int> recordedHitCount { 0 };
    std::atomic<int> takeCount { 0 };
    std::atomic<double> hostBpm { 120.0 };
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };

    // How long waitForAudioThread waits for a host that has stopped.
    int waitLimitMs = 250;

private:
    void publishOpenTake() noexcept;
    void feedTake (float left, float right, int takeLimit, int quietLimit) noexcept;

    std::atomic<int>& blockCounter;

    // Guards allocation and freeing of the take storage against readers. Only
    // the message thread and prepare take it; processing never does.
    juce::CriticalSection storageLock;

    std::vector<RecordedHit> hitLog;
    std::vector<CaptureTake> takes;
    std::atomic<int> takeCapacity { 0 };
    std::atomic<double> sampleRate { 44100.0 };

    // Audio thread only.
    std::vector<float> captureLeft, captureRight;
    int captureWritePos = 0;
    int openTake = -1;
    int silentRun = 0;
    bool openedThisSample = false;
    bool takesOpenThisBlock = false;
    bool loggingThisBlock = false;
    bool timelineAnchored = false;
    double timelinePpq = 0.0;
    double blockStartPpq = 0.0;
    double quartersPerSample = 0.0;

    JUCE_DECLARE_NON_COPYABLE (CaptureStore)
};

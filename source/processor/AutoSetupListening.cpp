#include "processor/TolvaneTriggerProcessor.h"

#include <algorithm>
#include <cmath>

// One listener at a time: AUTO, CALIBRAR and APRENDER all listen to the
// track and each would set something from it, so the one started last wins
// and the others stop without setting anything.

void TolvaneTriggerProcessor::takeAutoCommand (int command) noexcept
{
    if (command == AutoCommand::start)
    {
        // A learning under way is dropped unfinished (the fingerprint before
        // it stays), a calibration publishes nothing.
        if (learning.load())
        {
            learning = false;
            learnCount = 0;
            learnedHits = 0;
            learnSums.fill (0.0);
        }
        calibrating = false;
        beginAutoListening();
        return;
    }

    if (command == AutoCommand::cancel || command == autoCancelByRestore)
    {
        autoStartPending = false;
        if (autoStage.load() == autoRecordingStage)
            stopAutoListening (command == autoCancelByRestore);
    }
}

void TolvaneTriggerProcessor::beginAutoListening() noexcept
{
    // The timer is still deciding on the last recording: the new listening
    // starts as soon as it gives the buffer back.
    if (autoStage.load (std::memory_order_acquire) == autoHandedOver)
    {
        autoStartPending = true;
        return;
    }

    autoStartPending = false;
    const double rate = currentSampleRate.load();
    const double wanted = std::ceil (autoListenSeconds.load() * rate);
    const int length = (int) std::clamp (wanted, 1.0, (double) autoRecording.size());
    autoRecordingRate = rate;
    autoRecordLength = length;
    autoRecorded = 0;
    if (autoRecording.empty())
    {
        // Nothing to record into (no prepareToPlay yet): heard nothing.
        autoStage.store (autoHandedOver, std::memory_order_release);
        autoListening = false;
        return;
    }
    autoStage.store (autoRecordingStage, std::memory_order_release);
    autoListening = true;
}

void TolvaneTriggerProcessor::stopAutoListening (bool interrupted) noexcept
{
    autoStage.store (autoIdle, std::memory_order_release);
    autoListening = false;
    if (interrupted)
        autoInterrupted = true;
}

void TolvaneTriggerProcessor::recordAutoChunk (const float* x, int n) noexcept
{
    const int done = autoRecorded.load (std::memory_order_relaxed);
    const int length = autoRecordLength.load (std::memory_order_relaxed);
    const int take = std::min (n, length - done);
    if (take > 0)
        std::copy (x, x + take, autoRecording.begin() + done);
    autoRecorded.store (done + std::max (take, 0), std::memory_order_relaxed);
    if (done + take >= length)
    {
        // From here on the recording is the timer's.
        autoListening = false;
        autoStage.store (autoHandedOver, std::memory_order_release);
    }
}

float TolvaneTriggerProcessor::autoProgress() const noexcept
{
    if (! autoListening.load())
        return 0.0f;
    const int length = std::max (1, autoRecordLength.load());
    return std::clamp ((float) autoRecorded.load() / (float) length, 0.0f, 1.0f);
}

void TolvaneTriggerProcessor::setAutoListenSeconds (double seconds)
{
    if (! std::isfinite (seconds))
        seconds = autosetup::listenSeconds;
    autoListenSeconds = std::clamp (seconds, autosetup::shortestListenSeconds, autosetup::longestListenSeconds);
}

float TolvaneTriggerProcessor::plainParameterValue (const char* id) const
{
    const auto* v = apvts.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

AutoSetupSettings TolvaneTriggerProcessor::currentAutoSettings() const
{
    // Held inside the ranges, as a block would take them.
    const RawParameters raw = readRawParameters();
    AutoSetupSettings s;
    s.thresholdDb = raw.threshold;
    s.maxLevelDb = raw.maxLevel;
    s.scanMs = raw.scan;
    s.retriggerMs = raw.retrigger;
    s.lowCutHz = raw.lowCut;
    s.highCutHz = raw.highCut;
    s.attackRiseDb = raw.onset;
    s.rejectBleed = raw.fingerprint > 0.5f;
    s.matchMin = raw.match;
    s.fingerprintWindowMs = raw.fpWindow;
    const FingerprintSnapshot f = getFingerprint();
    std::copy (f.values.begin(), f.values.end(), s.fingerprint.begin());
    s.hasFingerprint = f.has;
    return s;
}

void TolvaneTriggerProcessor::handOverAutoSetup()
{
    if (autoInterrupted.exchange (false))
    {
        AutoSetupResult r;
        r.valid = true;
        r.failure = AutoSetupFailure::interrupted;
        autoResult = r;
        autoOutcomeCount.fetch_add (1);
    }

    if (autoStage.load (std::memory_order_acquire) != autoHandedOver)
        return;

    // The settings as they are now: a knob turned while listening counts.
    const int n = std::min (autoRecorded.load(), (int) autoRecording.size());
    AutoSetupResult r = runAutoSetup (autoRecording.data(), n, autoRecordingRate.load(), currentAutoSettings());
    autoStage.store (autoIdle, std::memory_order_release);

    autoResult = r;
    // A result that kept the settings changes nothing (and leaves no undo).
    if (r.succeeded)
        applyAutoSetup (r);
    autoOutcomeCount.fetch_add (1);
}

void TolvaneTriggerProcessor::applyAutoSetup (const AutoSetupResult& r)
{
    AutoUndo undo;
    const auto set = [&] (const char* id, float value)
    {
        auto* p = apvts.getParameter (id);
        if (p == nullptr)
            return;
        const float before = plainParameterValue (id);
        // Snapped as the parameter keeps it, so "unchanged" means unchanged.
        const float snapped = p->convertFrom0to1 (p->convertTo0to1 (value));
        if (snapped == before)
            return;
        setParameterAsGesture (id, snapped);
        const auto i = (size_t) undo.count++;
        undo.ids[i] = id;
        undo.before[i] = before;
        undo.applied[i] = plainParameterValue (id);
    };

    // A result that keeps the fingerprint in force carries none of its own.
    if (r.rejectBleed && r.fingerprintHits > 0)
    {
        FingerprintSnapshot f;
        std::copy (r.fingerprint.begin(), r.fingerprint.end(), f.values.begin());
        f.has = true;
        f.hits = r.fingerprintHits;
        undo.fingerprintBefore = getFingerprint();
        if (undo.fingerprintBefore != f)
        {
            // Before Reject Bleed goes on, so no block matches against the old one.
            setFingerprint (f);
            undo.fingerprintChanged = true;
            undo.fingerprintApplied = f;
        }
    }

    set (ParamIds::lowCut, r.lowCutHz);
    set (ParamIds::highCut, r.highCutHz);
    set (ParamIds::fpWindow, r.fingerprintWindowMs);
    set (ParamIds::match, r.matchMin);
    set (ParamIds::fingerprint, r.rejectBleed ? 1.0f : 0.0f);
    set (ParamIds::retrigger, r.retriggerMs);
    set (ParamIds::threshold, r.thresholdDb);
    set (ParamIds::maxLevel, r.maxLevelDb);

    undo.available = undo.count > 0 || undo.fingerprintChanged;
    autoUndo = undo;
}

bool TolvaneTriggerProcessor::canUndoAutoSetup() const
{
    return autoUndo.available;
}

void TolvaneTriggerProcessor::undoAutoSetup()
{
    if (! autoUndo.available)
        return;

    // What the user has moved since AUTO keeps the user's value: undo takes
    // back AUTO's changes, not the user's.
    for (int i = autoUndo.count; --i >= 0;)
    {
        const auto k = (size_t) i;
        if (plainParameterValue (autoUndo.ids[k]) == autoUndo.applied[k])
            setParameterAsGesture (autoUndo.ids[k], autoUndo.before[k]);
    }
    if (autoUndo.fingerprintChanged && getFingerprint() == autoUndo.fingerprintApplied)
        setFingerprint (autoUndo.fingerprintBefore);

    autoUndo = AutoUndo {};
}

#include "processor/TolvaneTriggerProcessor.h"

#include <cmath>

void TolvaneTriggerProcessor::prepareToPlay (double sampleRate, int)
{
    // A host may hand us nonsense; run at the last good rate rather than
    // dividing by zero everywhere below.
    if (! (sampleRate >= 1.0 && sampleRate <= 10.0e6))
        sampleRate = currentSampleRate;

    const bool rateChanged = std::abs (sampleRate - currentSampleRate) > 0.5;
    currentSampleRate = sampleRate;

    midiScratch.ensureSize (4096);

    detector.prepare (sampleRate);
    calibrationDetector.prepare (sampleRate);
    // An interrupted calibration publishes nothing.
    calibrating = false;

    bandAnalyser.prepare (sampleRate);

    detectionFilter.setSampleRate (sampleRate);
    detectionFilter.reset();

    alignRings.clear();
    reportedLatency = -1;
    updateLatency();

    capture.prepare (sampleRate);

    // Notes still sounding must end, or the receiver holds them for ever.
    flushNoteOffs = ! pendingNoteOffs.empty();
    voices.reset();

    // The queue and the counters carry on; only the column in progress restarts.
    scopeColumn.restart (ScopeColumnBuilder::lengthForRate (sampleRate));

    if (rateChanged)
    {
        reloadSamplesPending = true;
        triggerAsyncUpdate();
    }
}

juce::AudioBuffer<float> TolvaneTriggerProcessor::busBuffer (juce::AudioBuffer<float>& buffer, bool isInput, int bus) noexcept
{
    // Like getBusBuffer, but never points past the channels the host really
    // handed us, whatever the negotiated layout says.
    const int offset = getChannelIndexInProcessBlockBuffer (isInput, bus, 0);
    const int wanted = getChannelCountOfBus (isInput, bus);
    const int available = juce::jmax (0, juce::jmin (wanted, buffer.getNumChannels() - offset));
    if (available <= 0)
        return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers(), 0, buffer.getNumSamples());
    return juce::AudioBuffer<float> (buffer.getArrayOfWritePointers() + offset, available, buffer.getNumSamples());
}

RawParameters TolvaneTriggerProcessor::readRawParameters() const noexcept
{
    // A host can automate anything, NaN included: a value that is not finite
    // falls back to the parameter's default, and every value is held inside
    // its range, so nothing downstream meets a number it was not built for.
    std::array<float, ParamIds::count> v;
    for (size_t i = 0; i < (size_t) ParamIds::count; ++i)
    {
        const float x = rawParams[i]->load (std::memory_order_relaxed);
        v[i] = std::isfinite (x) ? std::clamp (x, paramMin[i], paramMax[i]) : paramDefault[i];
    }
    return rawParametersFrom (v);
}

RawParameters TolvaneTriggerProcessor::rawParametersFrom (const std::array<float, ParamIds::count>& v) noexcept
{
    RawParameters r;
    r.threshold = v[0];    r.maxLevel = v[1];     r.scan = v[2];         r.retrigger = v[3];
    r.lowCut = v[4];       r.highCut = v[5];      r.listen = v[6];       r.onset = v[7];
    r.fingerprint = v[8];  r.match = v[9];        r.fpWindow = v[10];    r.minVel = v[11];
    r.maxVel = v[12];      r.curve = v[13];       r.fixedVel = v[14];    r.note = v[15];
    r.channel = v[16];     r.noteLen = v[17];     r.midiIn = v[18];      r.sampler = v[19];
    r.sampleLevel = v[20]; r.origLevel = v[21];   r.velSens = v[22];     r.align = v[23];
    r.choke = v[24];       r.polarity = v[25];    r.sampleOffset = v[26]; r.capLength = v[27];
    r.capLayers = v[28];   r.capRR = v[29];       r.outputTrim = v[30];  r.bypass = v[31];
    return r;
}

void TolvaneTriggerProcessor::publishOutputLevel (const juce::AudioBuffer<float>& mainBus) noexcept
{
    const float m = mainBus.getMagnitude (0, mainBus.getNumSamples());
    outputLevelDb = m > 0.0f ? std::max (20.0f * std::log10 (m), -100.0f) : -100.0f;
}

void TolvaneTriggerProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processBypassed (buffer);
}

void TolvaneTriggerProcessor::processBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    auto mainBus = busBuffer (buffer, true, 0);
    const int numSamples = buffer.getNumSamples();
    const int mainChannels = mainBus.getNumChannels();
    if (numSamples <= 0 || mainChannels <= 0)
        return;

    // The editor's commands and a disarmed take do not wait for bypass to end.
    ++blockCounter;
    takeLearnCommand (learnCommand.exchange (0));
    takeCalibrationCommand (calibrationCommand.exchange (0));
    capture.closeTakeIfDisarmed();

    publishOutputLevel (mainBus);

    // The host delays every other track by the latency we report, so the
    // bypassed track keeps that delay too, or it would jump ahead in the mix.
    // The same rings run on, so entering and leaving bypass is seamless.
    const int delay = std::clamp (reportedLatency.load(), 0, maxAlignDelay);
    float* const left = mainBus.getWritePointer (0);
    float* const right = mainChannels > 1 ? mainBus.getWritePointer (1) : nullptr;
    for (int i = 0; i < numSamples; ++i)
    {
        float outL, outR;
        alignRings.process (left[i], right != nullptr ? right[i] : left[i], delay, outL, outR);
        left[i] = outL;
        if (right != nullptr)
            right[i] = outR;
    }
}

void TolvaneTriggerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    auto mainBus = busBuffer (buffer, true, 0);
    const int numSamples = buffer.getNumSamples();
    const int mainChannels = mainBus.getNumChannels();

    const RawParameters raw = readRawParameters();
    const int note = std::clamp ((int) nearestInteger (raw.note), 0, 127);
    const auto midiInMode = static_cast<MidiInMode> (std::clamp ((int) nearestInteger (raw.midiIn), 0, 2));
    const auto samplerMode = static_cast<SamplerMode> (std::clamp ((int) nearestInteger (raw.sampler), 0, 2));
    const bool bypassed = raw.bypass > 0.5f;

    int numIncoming = 0;
    if (midiInMode != MidiInMode::off && samplerMode != SamplerMode::off)
    {
        if (numSamples <= 0)
            return;

        if (! bypassed)
            numIncoming = routeIncomingMidi (midi, midiScratch, midiInMode, note, numSamples,
                                             incomingNotes.data(), maxIncomingNotesPerBlock);
    }

    if (numSamples <= 0 || mainChannels <= 0)
        return;

    if (bypassed)
    {
        processBypassed (buffer);
        return;
    }

    ++blockCounter;
    takeLearnCommand (learnCommand.exchange (0));
    takeCalibrationCommand (calibrationCommand.exchange (0));
    capture.closeTakeIfDisarmed();

    if (flushNoteOffs)
    {
        sendAllNoteOffs (0, midi);
        flushNoteOffs = false;
    }

    // Detection channels: the sidechain when it is active, else the main bus.
    float* const mainL = mainBus.getWritePointer (0);
    float* const mainR = mainChannels > 1 ? mainBus.getWritePointer (1) : mainL;
    const float* detL = mainL;
    const float* detR = mainR;
    if (getBusCount (true) > 1 && getChannelLayoutOfBus (true, 1).size() > 0)
    {
        auto side = busBuffer (buffer, true, 1);
        if (side.getNumChannels() > 0)
        {
            detL = side.getReadPointer (0);
            detR = side.getNumChannels() > 1 ? side.getReadPointer (1) : detL;
        }
    }

    snapshot = makeBlockSnapshot (raw, currentSampleRate, learning.load(), capture.getTakeCapacity());
    const BlockSnapshot& s = snapshot;

    detectionFilter.setDetectionCutoffs (s.lowCut, s.effectiveHighCut);

    detectorSettings.thresholdGain = s.thresholdGain;
    detectorSettings.scanSamples = s.scanSamples;
    detectorSettings.extendSamples = s.analysisWindow - s.scanSamples;
    detectorSettings.holdSamples = s.holdSamples;
    detectorSettings.barDecay = s.barDecay;
    detectorSettings.riseRatio = s.riseRatio;

    // The calibration listens with the user's timing but hears far quieter
    // hits, and needs no fingerprint window.
    calibrationSettings = detectorSettings;
    calibrationSettings.thresholdGain = calibration::detectorThresholdGain;
    calibrationSettings.extendSamples = 0;

    capture.updateTimeline (getPlayHead(), numSamples);

    const bool lockTaken = sampleLock.tryEnter();
    samplerActive = lockTaken && s.samplerMode != SamplerMode::off;
    const bool calibrationRunning = calibrating.load();

    int nextIncoming = 0;
    const bool writeRight = mainChannels > 1;

    for (int i = 0; i < numSamples; ++i)
    {
        while (nextIncoming < numIncoming && incomingNotes[(size_t) nextIncoming].sampleIndex <= i)
        {
            triggerSample (incomingNotes[(size_t) nextIncoming].velocity);
            ++nextIncoming;
        }

        const float inL = mainL[i];
        const float inR = mainR[i];

        float d = 0.5f * (detL[i] + detR[i]);
        // A host that feeds NaN or infinity would otherwise leave the filter
        // states poisoned, and detection dead, until the next prepareToPlay.
        if (! (std::fabs (d) <= 3.0e38f))
            d = 0.0f;
        const float x = detectionFilter.process (d);

        float delayedL, delayedR;
        alignRings.process (inL, inR, s.alignDelay, delayedL, delayedR);
        capture.writeCaptureRings (inL, inR);
        bandAnalyser.push (x);

        float peak = 0.0f;
        const bool hit = detector.process (x, detectorSettings, peak);

        if (detector.onsetStarted)
            bandAnalyser.start();

        // Finishing clears the flag, so the rest of that block is not heard.
        if (calibrationRunning && calibrating.load (std::memory_order_relaxed))
            runCalibrationDetector (x);

        if (detector.onsetStarted)
            capture.closeOpenTake();

        if (hit)
            handleHit (i, peak, midi);

        capture.feedOpenTake (inL, inR, s.takeLimit, s.quietLimit);
        sendDueNoteOffs (i, midi);
        ++samplePosition;

        float outL, outR;
        voices.render (outL, outR);
        outL += delayedL * s.originalGain;
        outR += delayedR * s.originalGain;
        if (s.listen)
            outL = outR = x;

        mainL[i] = outL * s.trimGain;
        if (writeRight)
            mainR[i] = outR * s.trimGain;

        updateMonitorColumn (x);
    }

    publishOutputLevel (mainBus);
    samplerActive = false;
    if (lockTaken)
        sampleLock.exit();
}

#include "processor/TolvaneTriggerProcessor.h"

#include "dsp/OutputMix.h"

#include <cmath>
#include <cstring>
#include <limits>

void TolvaneTriggerProcessor::prepareToPlay (double sampleRate, int)
{
    // A host may hand us nonsense; run at the last good rate rather than
    // dividing by zero everywhere below.
    if (! (sampleRate >= 1.0 && sampleRate <= 10.0e6))
        sampleRate = currentSampleRate;

    const bool rateChanged = std::abs (sampleRate - currentSampleRate) > 0.5;
    currentSampleRate = sampleRate;

    midiScratch.reserve (midiScratchBytes);
    // Looked up here too, so the first block after a prepare never runs on
    // a layout from before it, whichever way the layout was changed.
    processorLayoutsChanged();

    detector.prepare (sampleRate);
    calibrationDetector.prepare (sampleRate);
    // An interrupted calibration publishes nothing.
    calibrating = false;

    // An interrupted AUTO sets nothing and says so. The recording is sized
    // for the longest listening asked for, unless the timer is reading it
    // right now (the next prepare sizes it then).
    autoStartPending = false;
    if (autoStage.load (std::memory_order_acquire) == autoRecordingStage)
        stopAutoListening (true);
    if (autoStage.load (std::memory_order_acquire) == autoIdle)
    {
        const double seconds = std::min (autoListenSeconds.load(), autosetup::longestListenSeconds);
        const auto needed = (size_t) std::ceil (seconds * std::min (sampleRate, 192000.0));
        if (autoRecording.size() < needed)
            autoRecording.assign (needed, 0.0f);
    }

    bandAnalyser.prepare (sampleRate);

    detectionMix.reset();
    // An LV2 plug-in has every port of every bus, the sidechain's included, and
    // hosts feed an unconnected input exact zeros: there, the sidechain takes
    // the detection from its first non-zero sample on, and until then the main
    // input does. A VST3 host enables the bus only when it routes something to it.
    sidechainMustCarry = wrapperType == wrapperType_LV2;
    sidechainCarried = false;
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

std::array<float, ParamIds::count> TolvaneTriggerProcessor::storedParameterValues() const noexcept
{
    std::array<float, ParamIds::count> v;
    for (size_t i = 0; i < (size_t) ParamIds::count; ++i)
        v[i] = rawParams[i]->load (std::memory_order_relaxed);
    return v;
}

RawParameters TolvaneTriggerProcessor::readRawParameters() const noexcept
{
    return sanitisedParameters (storedParameterValues());
}

RawParameters TolvaneTriggerProcessor::sanitisedParameters (std::array<float, ParamIds::count> v) const noexcept
{
    // A host can automate anything, NaN included: a value that is not finite
    // falls back to the parameter's default, and every value is held inside
    // its range, so nothing downstream meets a number it was not built for.
    // Four parameters at a time, with the same choices as std::clamp and a
    // finite test, lane by lane.
    typedef float Floats4 __attribute__ ((vector_size (16)));
    static_assert (ParamIds::count % 4 == 0);
    for (size_t i = 0; i < (size_t) ParamIds::count; i += 4)
    {
        Floats4 x, lo, hi, fallback;
        std::memcpy (&x, v.data() + i, sizeof (x));
        std::memcpy (&lo, paramMin.data() + i, sizeof (lo));
        std::memcpy (&hi, paramMax.data() + i, sizeof (hi));
        std::memcpy (&fallback, paramDefault.data() + i, sizeof (fallback));
        const Floats4 atLeastLo = x < lo ? lo : x;
        const Floats4 held = hi < atLeastLo ? hi : atLeastLo;
        const Floats4 magnitude = x < 0.0f ? -x : x;
        const Floats4 result = magnitude <= std::numeric_limits<float>::max() ? held : fallback;
        std::memcpy (v.data() + i, &result, sizeof (result));
    }

    return rawParametersFrom (v);
}

bool TolvaneTriggerProcessor::loadBlockParameters() noexcept
{
    // This runs for every block, however small, and a host moves a parameter
    // in few of them: when every stored value is the one the last block saw
    // (bit for bit, so a NaN counts as unchanged too), what was made of them
    // last time stands.
    const auto v = storedParameterValues();
    if (blockParametersValid && std::memcmp (v.data(), blockLoaded.data(), sizeof (v)) == 0)
        return false;

    blockLoaded = v;
    blockRaw = sanitisedParameters (v);
    blockNote = std::clamp ((int) nearestInteger (blockRaw.note), 0, 127);
    blockMidiIn = static_cast<MidiInMode> (std::clamp ((int) nearestInteger (blockRaw.midiIn), 0, 2));
    blockSampler = static_cast<SamplerMode> (std::clamp ((int) nearestInteger (blockRaw.sampler), 0, 2));
    blockParametersValid = true;
    return true;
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

namespace
{
// Whether any sample is other than zero (a -0 counts as zero). An LV2 host
// feeds an unconnected sidechain zeros on every block, so this runs over
// both its channels on every block until something arrives: eight samples
// at a time, their magnitudes' bits gathered with an or.
bool carriesSignal (const juce::AudioBuffer<float>& audio) noexcept
{
    typedef int Ints4 __attribute__ ((vector_size (16)));
    const int n = audio.getNumSamples();
    for (int c = 0; c < audio.getNumChannels(); ++c)
    {
        const float* x = audio.getReadPointer (c);
        Ints4 any[2] {};
        int i = 0;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 2; ++k)
            {
                Ints4 bits;
                std::memcpy (&bits, x + i + 4 * k, sizeof (bits));
                any[k] |= bits & 0x7fffffff;
            }
        const Ints4 all = any[0] | any[1];
        if ((all[0] | all[1] | all[2] | all[3]) != 0)
            return true;
        for (; i < n; ++i)
            if (x[i] != 0.0f)
                return true;
    }
    return false;
}
}

void TolvaneTriggerProcessor::publishOutputLevel (float m) noexcept
{
    outputLevelDb = m > 0.0f ? std::max (20.0f * std::log10 (m), -100.0f) : -100.0f;
}

void TolvaneTriggerProcessor::processorLayoutsChanged()
{
    mainBusChannels = getChannelCountOfBus (true, 0);
    sidechainActive = getBusCount (true) > 1 && getChannelLayoutOfBus (true, 1).size() > 0;
}

int TolvaneTriggerProcessor::mainChannelsIn (const juce::AudioBuffer<float>& buffer) const noexcept
{
    // The main bus comes first in the buffer; never count past the channels
    // the host really handed us, whatever the negotiated layout says.
    return std::max (0, std::min (mainBusChannels.load (std::memory_order_relaxed), buffer.getNumChannels()));
}

void TolvaneTriggerProcessor::startBlock() noexcept
{
    // Only this thread writes the counter, so a plain increment published with
    // release will do; a reader waiting for two more blocks sees everything the
    // block before the second one did.
    blockCounter.store (blockCounter.load (std::memory_order_relaxed) + 1, std::memory_order_release);

    // What the last block could not hand over goes first, so a command taken
    // below builds on it.
    if (calibrationUnpublished)
        publishCalibrationOutcome();
    refreshFingerprintInUse();

    // Most blocks carry no command: the locked exchange is kept for those that do.
    if (learnCommand.load (std::memory_order_relaxed) != 0)
        takeLearnCommand (learnCommand.exchange (0));
    if (calibrationCommand.load (std::memory_order_relaxed) != 0)
        takeCalibrationCommand (calibrationCommand.exchange (0));
    if (autoCommand.load (std::memory_order_relaxed) != 0)
        takeAutoCommand (autoCommand.exchange (0));
    else if (autoStartPending && autoStage.load (std::memory_order_acquire) == autoIdle)
        beginAutoListening();
    capture.closeTakeIfDisarmed();
}

void TolvaneTriggerProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processBypassed (buffer);
}

void TolvaneTriggerProcessor::processBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int mainChannels = mainChannelsIn (buffer);
    if (numSamples <= 0 || mainChannels <= 0)
        return;

    // The editor's commands and a disarmed take do not wait for bypass to end.
    startBlock();

    float* const left = buffer.getWritePointer (0);
    float* const right = mainChannels > 1 ? buffer.getWritePointer (1) : nullptr;
    publishOutputLevel (std::max (outputmix::peakMagnitude (left, numSamples),
                                  right != nullptr ? outputmix::peakMagnitude (right, numSamples) : 0.0f));

    // The host delays every other track by the latency we report, so the
    // bypassed track keeps that delay too, or it would jump ahead in the mix.
    // The same rings run on, so entering and leaving bypass is seamless.
    const int delay = std::clamp (reportedLatency.load(), 0, maxAlignDelay);
    for (int i = 0; i < numSamples; ++i)
    {
        float outL, outR;
        alignRings.process (left[i], right != nullptr ? right[i] : left[i], delay, outL, outR);
        left[i] = outL;
        if (right != nullptr)
            right[i] = outR;
    }
}

void TolvaneTriggerProcessor::renderVoicesUpTo (int c) noexcept
{
    // Voices are rendered a stretch at a time; a voice that starts at sample c
    // must find every sample before c rendered without it, and c with it.
    // Most chunks of most tracks have no voice sounding: the chunk's scratch
    // is cleared only once one does, and the mix adds zeros without reading
    // it until then.
    if (c > voicesRenderedTo && voices.activeVoices() > 0)
    {
        if (! voicesInChunk)
        {
            std::fill (voiceScratchL.begin(), voiceScratchL.end(), 0.0f);
            std::fill (voiceScratchR.begin(), voiceScratchR.end(), 0.0f);
            voicesInChunk = true;
        }
        voices.renderAdding (voiceScratchL.data() + voicesRenderedTo, voiceScratchR.data() + voicesRenderedTo,
                             c - voicesRenderedTo);
    }
    voicesRenderedTo = c;
}

float TolvaneTriggerProcessor::mixChunk (float* left, float* right, bool writeRight, int n) noexcept
{
    const BlockSnapshot& s = snapshot;
    // Without a delay the original is the chunk itself, which the mix reads
    // sample by sample before writing it: the ring still takes the chunk, so
    // turning Align on finds the recent past there.
    const float* delayedL = left;
    const float* delayedR = right;
    if (s.alignDelay > 0)
    {
        alignRings.processChunk (left, right, n, s.alignDelay, alignScratchL.data(), alignScratchR.data());
        delayedL = alignScratchL.data();
        delayedR = alignScratchR.data();
    }
    else
    {
        alignRings.write (left, right, n);
    }

    const float* const voiceL = voicesInChunk ? voiceScratchL.data() : nullptr;
    const float* const voiceR = voicesInChunk ? voiceScratchR.data() : nullptr;
    const float gain = s.originalGain, trim = s.trimGain;
    if (s.listen)
    {
        for (int c = 0; c < n; ++c)
            left[c] = detectionScratch[(size_t) c] * trim;
        if (writeRight)
            std::copy (left, left + n, right);
        return outputmix::peakMagnitude (left, n);
    }

    const float peakL = outputmix::mixWithPeak (left, voiceL, delayedL, gain, trim, n);
    if (! writeRight)
        return peakL;
    return std::max (peakL, outputmix::mixWithPeak (right, voiceR, delayedR, gain, trim, n));
}

void TolvaneTriggerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int mainChannels = mainChannelsIn (buffer);

    // A block that returns early still takes a move: the snapshot is marked
    // stale here, not when it is remade.
    if (loadBlockParameters())
        snapshotValid = false;
    const RawParameters& raw = blockRaw;
    const int note = blockNote;
    const auto midiInMode = blockMidiIn;
    const auto samplerMode = blockSampler;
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

    startBlock();

    if (flushNoteOffs)
    {
        sendAllNoteOffs (0, midi);
        flushNoteOffs = false;
    }

    // Detection channels: the sidechain when it is active, else the main bus.
    float* const mainL = buffer.getWritePointer (0);
    float* const mainR = mainChannels > 1 ? buffer.getWritePointer (1) : mainL;
    const float* detL = mainL;
    const float* detR = mainR;
    bool onSidechain = false;
    if (sidechainActive.load (std::memory_order_relaxed))
    {
        auto side = busBuffer (buffer, true, 1);
        if (! sidechainCarried && side.getNumChannels() > 0)
            sidechainCarried = ! sidechainMustCarry || carriesSignal (side);
        if (side.getNumChannels() > 0 && sidechainCarried)
        {
            detL = side.getReadPointer (0);
            detR = side.getNumChannels() > 1 ? side.getReadPointer (1) : detL;
            onSidechain = true;
        }
    }
    if (onSidechain != detectionMixOnSidechain)
    {
        detectionMix.reset();
        detectionMixOnSidechain = onSidechain;
    }

    // The snapshot depends on nothing else, and the logarithms and
    // exponentials in it cost more than a small block's own samples: it is
    // worked out again only when one of its inputs moved.
    const double rate = currentSampleRate;
    const bool learningNow = learning.load();
    const int takeCapacity = capture.getTakeCapacity();
    if (! snapshotValid || rate != snapshotRate || learningNow != snapshotLearning
        || takeCapacity != snapshotTakeCapacity)
    {
        snapshot = makeBlockSnapshot (raw, rate, learningNow, takeCapacity);
        snapshotRate = rate;
        snapshotLearning = learningNow;
        snapshotTakeCapacity = takeCapacity;
        snapshotValid = true;
    }
    const BlockSnapshot& s = snapshot;

    detectionFilter.setDetectionCutoffs (s.lowCut, s.effectiveHighCut);

    detectorSettings = detectorSettingsFor (s);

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
    float blockPeak = 0.0f;

    // The detection filter and the detector's envelopes do not depend on
    // what the detector decides, so they run over a chunk ahead of the
    // per-sample decisions, in one loop whose two recursions overlap in the
    // processor instead of one long chain per sample. The filtered chunk goes
    // into the band analyser's history, from which a hit's band profile is
    // measured when it is reported.
    for (int start = 0; start < numSamples; start += detectionChunk)
    {
        const int chunk = std::min (detectionChunk, numSamples - start);
        detectionMix.mix (detL + start, detR + start, chunk, detectionScratch.data());
        if (autoListening.load (std::memory_order_relaxed))
            recordAutoChunk (detectionScratch.data(), chunk);
        const OnsetDetector::Ahead ahead { aheadScratch.data(), aheadScratch.data() + detectionChunk,
                                           aheadScratch.data() + 2 * detectionChunk, chunk };
        DetectionFrontEnd::run (detectionFilter, detector, detectorSettings.barDecay, detectionScratch.data(), chunk,
                                ahead);
        bandAnalyser.append (detectionScratch.data(), chunk);
        voicesInChunk = false;
        voicesRenderedTo = 0;

        // Local copies of what changes on every sample, so the compiler keeps
        // them in registers instead of reloading them after each store; they
        // go back to the members before anything that reads them there.
        OnsetDetector det = detector;
        ScopeColumnBuilder column = scopeColumn;
        const OnsetSettings settings = detectorSettings;
        int64_t position = samplePosition;

        // The tail of a sample once the detector has run on it, in the order
        // every event of a sample must keep.
        auto finishSample = [&] (int c, bool hit, float peak)
        {
            const int i = start + c;
            const float x = detectionScratch[(size_t) c];

            if (det.onsetStarted)
                bandAnalyser.start (c);

            // Finishing clears the flag, so the rest of that block is not heard.
            if (calibrationRunning && calibrating.load (std::memory_order_relaxed))
                runCalibrationDetector (x);

            if (det.onsetStarted)
                capture.closeOpenTake();

            if (hit)
            {
                bandAnalyser.stop (c);
                renderVoicesUpTo (c);
                samplePosition = position;
                scopeColumn = column;
                handleHit (i, peak, midi);
                column = scopeColumn;
            }

            capture.feedOpenTake (mainL[i], mainR[i], s.takeLimit, s.quietLimit);
            if (position >= earliestNoteOffDue)
            {
                samplePosition = position;
                sendDueNoteOffs (i, midi);
            }
            ++position;

            if (column.push (x))
            {
                scopeColumn = column;
                finishMonitorColumn();
            }
        };

        int c = 0;
        while (c < chunk)
        {
            // Most samples only move the detector, the band energies, the
            // rings and the monitor column along: they run here, in a loop
            // with no calls, until something happens on a sample; that sample
            // then finishes on the full path.
            if (! calibrationRunning && ! capture.hasOpenTake())
            {
                int end = std::min (chunk, column.samplesBeforeClose() + c);
                if (nextIncoming < numIncoming)
                    end = std::min (end, std::max (c, incomingNotes[(size_t) nextIncoming].sampleIndex - start));
                // The sample on which a note-off falls due takes the full path.
                if (earliestNoteOffDue - position < (int64_t) (end - c))
                    end = c + (int) std::max ((int64_t) 0, earliestNoteOffDue - position);

                const int quietStart = c;
                bool event = false;
                bool hit = false;
                float peak = 0.0f;
                const float* const x = detectionScratch.data();
                while (c < end)
                {
                    float quietPeak = 0.0f;
                    const int ran = det.processQuietAhead (x, ahead, c, end - c, settings, quietPeak);
                    const int quiet = det.onsetStarted ? ran - 1 : ran;
                    column.addQuietRun (quietPeak, quiet);
                    c += quiet;
                    position += quiet;
                    if (det.onsetStarted)
                    {
                        event = true;
                        break;
                    }
                    if (c >= end)
                        break;

                    // A hit may be reported on this one.
                    hit = det.processAhead (x[c], ahead, c, settings, peak);
                    if (hit || det.onsetStarted)
                    {
                        event = true;
                        break;
                    }
                    ++position;
                    column.addQuiet (x[c]);
                    ++c;
                }

                const int ringEnd = event ? c + 1 : c;
                capture.writeCaptureChunk (mainL + start + quietStart, mainR + start + quietStart, ringEnd - quietStart);
                if (event)
                {
                    finishSample (c, hit, peak);
                    ++c;
                    continue;
                }
                if (c >= chunk)
                    break;
            }

            const int i = start + c;
            while (nextIncoming < numIncoming && incomingNotes[(size_t) nextIncoming].sampleIndex <= i)
            {
                renderVoicesUpTo (c);
                triggerSample (incomingNotes[(size_t) nextIncoming].velocity);
                ++nextIncoming;
            }

            capture.writeCaptureRings (mainL[i], mainR[i]);

            float peak = 0.0f;
            const bool hit = det.processAhead (detectionScratch[(size_t) c], ahead, c, settings, peak);
            finishSample (c, hit, peak);
            ++c;
        }

        detector = det;
        scopeColumn = column;
        samplePosition = position;
        renderVoicesUpTo (chunk);

        blockPeak = std::max (blockPeak, mixChunk (mainL + start, mainR + start, writeRight, chunk));
    }

    publishOutputLevel (blockPeak);
    samplerActive = false;
    if (lockTaken)
        sampleLock.exit();
}

#include "processor/TolvaneTriggerProcessor.h"

#include "processor/SampleDecoder.h"

namespace
{
int clampSlot (int slot) { return juce::jlimit (0, kNumSlots - 1, slot); }

// One load on a loader thread. It holds no processor state of its own; the
// processor drops its result when the slot has moved on or is shutting down.
class SampleLoadJob final : public juce::ThreadPoolJob
{
public:
    SampleLoadJob (TolvaneTriggerProcessor& ownerIn, int slotIn, int generationIn, juce::String pathIn, double rateIn)
        : juce::ThreadPoolJob ("sample load"), owner (ownerIn), slot (slotIn), generation (generationIn),
          path (std::move (pathIn)), rate (rateIn)
    {
    }

    JobStatus runJob() override
    {
        auto decoded = decodeSampleFile (path, rate);
        if (! shouldExit())
            owner.deliverLoadResult ({ slot, generation, std::move (decoded.sample), decoded.error });
        return jobHasFinished;
    }

private:
    TolvaneTriggerProcessor& owner;
    const int slot, generation;
    const juce::String path;
    const double rate;
};
} // namespace

void TolvaneTriggerProcessor::loadSample (int slot, const juce::File& file)
{
    startLoading (clampSlot (slot), file);
}

void TolvaneTriggerProcessor::startLoading (int slot, const juce::File& file)
{
    slot = clampSlot (slot);
    const int generation = ++loadGeneration[(size_t) slot];
    const auto path = file.getFullPathName();

    {
        const juce::ScopedLock sl (slotInfoLock);
        auto& info = slotInfo[(size_t) slot];
        info.path = path;
        info.name = slotNameForPath (path);
        info.loading = true;
        info.error.clear();
    }

    loaderPool.addJob (new SampleLoadJob (*this, slot, generation, path, currentSampleRate), true);
}

void TolvaneTriggerProcessor::notePathRestored (int slot, const juce::String& path)
{
    const juce::ScopedLock sl (slotInfoLock);
    auto& info = slotInfo[(size_t) clampSlot (slot)];
    info.path = path;
    info.name = slotNameForPath (path);
}

void TolvaneTriggerProcessor::keepUnreachablePath (int slot, const juce::String& path)
{
    // As a load that failed: a newer result for the slot is void, and the
    // sample it held before stops.
    const auto index = (size_t) clampSlot (slot);
    dropSample (index);

    const juce::ScopedLock sl (slotInfoLock);
    auto& info = slotInfo[index];
    info.path = path;
    info.name = slotNameForPath (path);
    info.loaded = false;
    info.loading = false;
    info.error = errorNoSuchFile;
}

void TolvaneTriggerProcessor::deliverLoadResult (LoadResult result)
{
    if (shuttingDown.load())
        return;

    {
        const juce::ScopedLock sl (loadLock);
        loadResults.push_back (std::move (result));
    }
    triggerAsyncUpdate();
}

void TolvaneTriggerProcessor::retire (std::shared_ptr<TriggerSample> sample)
{
    if (sample != nullptr)
        retiredSamples.push_back ({ std::move (sample), juce::Time::getMillisecondCounter() });
}

void TolvaneTriggerProcessor::installLoadResult (LoadResult& result)
{
    const auto slot = (size_t) clampSlot (result.slot);
    if (result.generation != loadGeneration[slot].load())
    {
        ++loadResultsHandled;
        return; // a newer load or a clear came since; the audio thread never saw this sample
    }

    const bool hasSample = result.sample != nullptr;
    {
        const juce::SpinLock::ScopedLockType sl (sampleLock);
        std::swap (samples[slot], result.sample);
    }
    retire (std::move (result.sample));

    {
        const juce::ScopedLock sl (slotInfoLock);
        auto& info = slotInfo[slot];
        info.loading = false;
        info.loaded = hasSample;
        info.error = hasSample ? juce::String() : result.error;
    }
    ++loadResultsHandled; // counted once the slot shows the outcome
}

void TolvaneTriggerProcessor::dropSample (size_t index)
{
    // A load still on its way for the slot is void from here on.
    ++loadGeneration[index];

    std::shared_ptr<TriggerSample> old;
    {
        const juce::SpinLock::ScopedLockType sl (sampleLock);
        std::swap (samples[index], old);
    }
    retire (std::move (old));
}

void TolvaneTriggerProcessor::clearSlot (int slot)
{
    const auto index = (size_t) clampSlot (slot);
    dropSample (index);

    const juce::ScopedLock sl (slotInfoLock);
    slotInfo[index] = SlotInfo();
}

SlotInfo TolvaneTriggerProcessor::getSlotInfo (int slot) const
{
    const juce::ScopedLock sl (slotInfoLock);
    return slotInfo[(size_t) clampSlot (slot)];
}

void TolvaneTriggerProcessor::setSlotVelocityRange (int slot, int lo, int hi)
{
    const auto index = (size_t) clampSlot (slot);
    lo = juce::jlimit (1, 127, lo);
    hi = juce::jlimit (1, 127, hi);
    slotVelLo[index] = juce::jmin (lo, hi);
    slotVelHi[index] = juce::jmax (lo, hi);
}

void TolvaneTriggerProcessor::setSlotGainDb (int slot, float dB)
{
    slotGainDb[(size_t) clampSlot (slot)] = std::isfinite (dB) ? juce::jlimit (-24.0f, 12.0f, dB) : 0.0f;
}

void TolvaneTriggerProcessor::setSlotTuneSemitones (int slot, float semitones)
{
    slotTuneSemitones[(size_t) clampSlot (slot)] = std::isfinite (semitones) ? juce::jlimit (-12.0f, 12.0f, semitones) : 0.0f;
}

void TolvaneTriggerProcessor::releaseRetiredSamples (juce::uint32 nowMs)
{
    // Old enough is not sufficient: a sample tuned down an octave plays for 20 s,
    // and bypass can hold a voice for any time. Only samples that no voice can
    // read any more are let go.
    const auto end = std::remove_if (retiredSamples.begin(), retiredSamples.end(), [&] (const RetiredSample& r)
    {
        return (juce::uint32) (nowMs - r.retiredAtMs) > retiredSampleGraceMs && ! voices.isPlaying (r.sample.get());
    });
    retiredSamples.erase (end, retiredSamples.end());
}

void TolvaneTriggerProcessor::triggerSample (int velocity) noexcept
{
    if (! samplerActive)
        return;

    // Raw pointers only: the audio thread holds sampleLock for this block, and
    // never touches a shared pointer's count.
    std::array<SlotPlayback, kNumSlots> slots;
    for (size_t k = 0; k < (size_t) kNumSlots; ++k)
    {
        const auto* sample = samples[k].get();
        auto& s = slots[k];
        if (sample != nullptr && sample->buffer.getNumChannels() > 0)
        {
            s.owner = sample;
            s.left = sample->buffer.getReadPointer (0);
            s.right = sample->buffer.getNumChannels() > 1 ? sample->buffer.getReadPointer (1) : s.left;
            s.length = sample->buffer.getNumSamples();
        }
        s.velLo = slotVelLo[k].load (std::memory_order_relaxed);
        s.velHi = slotVelHi[k].load (std::memory_order_relaxed);
        s.gainDb = slotGainDb[k].load (std::memory_order_relaxed);
        s.tuneSemitones = slotTuneSemitones[k].load (std::memory_order_relaxed);
    }

    VoiceStartSettings vs;
    vs.choke = snapshot.choke;
    vs.fadeSamples = snapshot.fadeSamples;
    vs.offsetSamples = snapshot.offsetSamples;
    vs.polaritySign = snapshot.polaritySign;
    vs.sampleGain = snapshot.sampleGain;
    vs.velSens = snapshot.velSens;

    const int slot = voices.trigger (velocity, slots, vs);
    if (slot >= 0)
    {
        lastTriggeredSlot = slot;
        slotTriggerCount.fetch_add (1);
    }
}

/*
 * Passes MIDI export and sample-set building on to free functions of the same names, giving them
 * the processor's capture and, for samples, callbacks into its slots.
 */
#include "processor/TolvaneTriggerProcessor.h"

MidiExportResult TolvaneTriggerProcessor::exportMidi (const juce::String& prefix, const juce::String& folder)
{
    // The block's own reading: a host may have automated a NaN into the parameter.
    return ::exportMidi (capture, readRawParameters().noteLen, prefix, folder);
}

SampleSetResult TolvaneTriggerProcessor::createSamples (const juce::String& prefix, int layers, int roundRobins,
                                                       const juce::String& folder)
{
    // The callbacks hold a bare this pointer, so they must not be called after the processor is
    // gone.
    SlotOperations ops;
    ops.loadSample = [this] (int s, const juce::File& f) { startLoading (s, f); };
    ops.clearSlot = [this] (int s) { clearSlot (s); };
    ops.setVelocityRange = [this] (int s, int lo, int hi) { setSlotVelocityRange (s, lo, hi); };
    ops.setGainDb = [this] (int s, float g) { setSlotGainDb (s, g); };
    ops.setTuneSemitones = [this] (int s, float t) { setSlotTuneSemitones (s, t); };

    // Layers and round robins are each held to 1 to 4: 0 becomes 1, 9 becomes 4.
    return ::createSamples (capture, prefix, juce::jlimit (1, 4, layers), juce::jlimit (1, 4, roundRobins), folder, ops);
}

// Feeds arbitrary bytes to the state restore, both as a host would hand them
// over and wrapped in a valid header so the XML handling is reached too.

#include <juce_events/juce_events.h>

#include "processor/TolvaneTriggerProcessor.h"

#include <cstdint>

// libFuzzer's entry point, declared as its driver declares it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never torn down: the process ends with the fuzzer, and a shutdown at exit
    // would run after objects that still depend on the framework.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    static TolvaneTriggerProcessor* processor = []
    {
        auto* p = new TolvaneTriggerProcessor();
        p->prepareToPlay (48000.0, 256);
        return p;
    }();

    processor->setStateInformation (data, (int) size);

    juce::MemoryBlock wrapped;
    wrapped.append ("VC2!", 4);
    const auto length = (juce::uint32) size;
    wrapped.append (&length, 4);
    wrapped.append (data, size);
    processor->setStateInformation (wrapped.getData(), (int) wrapped.getSize());

    // Whatever was taken must save and restore again, and the engine must run on it.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    processor->handleUpdateNowIfNeeded();

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    block.setSample (0, 3, 0.9f);
    juce::MidiBuffer midi;
    processor->processBlock (block, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (block.getSample (ch, i)))
                __builtin_trap();
    return 0;
}

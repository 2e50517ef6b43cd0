/*
 * Turns parameter callbacks into one list of strings, each a verb and a parameter ID, looked up
 * from the index the callback brings.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

// What the processor tells the host about its parameters, in order.
struct HostLog : juce::AudioProcessorListener
{
    std::vector<std::string> events;
    // Must be set before the first parameter callback, since idOf dereferences it unchecked.
    juce::AudioProcessor* proc = nullptr;

    std::string idOf (int index) const
    {
        // A parameter without an ID fails the cast and logs as "?".
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (proc->getParameters()[index]);
        return p != nullptr ? p->paramID.toStdString() : "?";
    }
    // The new value is dropped, so repeated changes give identical entries.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { events.push_back ("set " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { events.push_back ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { events.push_back ("end " + idOf (index)); }
};

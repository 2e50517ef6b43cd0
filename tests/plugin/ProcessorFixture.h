/*
 * Feeds audio and MIDI through a processor in blocks of chosen sizes and gathers what comes out,
 * with helpers that build silent input and pick notes out of the result. Parameters and bus layout
 * are set first, since a run takes its channel count from the buses as they stand when it starts.
 * Nothing here calls prepareToPlay, so a test does that itself before processing.
 */
#pragma once

#include <gtest/gtest.h>

#include "common/Signals.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <memory>
#include <set>
#include <vector>

// Drives a processor the way a host does, block by block.
struct ProcessorHarness
{
    std::unique_ptr<TolvaneTriggerProcessor> proc = std::make_unique<TolvaneTriggerProcessor>();

    // Takes the value in the parameter's own units; the host call expects 0 to 1, hence the
    // conversion. The id must name an existing parameter.
    void set (const char* id, float plainValue)
    {
        auto* p = proc->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float get (const char* id) const { return proc->apvts.getRawParameterValue (id)->load(); }

    // Input and output share one main layout; zero sidechain channels disable the second input
    // bus. Returns false if the processor refuses the layout.
    bool setLayout (int mainChannels, int sidechainChannels)
    {
        auto layout = proc->getBusesLayout();
        const auto set = juce::AudioChannelSet::canonicalChannelSet (mainChannels);
        layout.inputBuses.getReference (0) = set;
        layout.outputBuses.getReference (0) = set;
        layout.inputBuses.getReference (1) = sidechainChannels > 0
                                                 ? juce::AudioChannelSet::canonicalChannelSet (sidechainChannels)
                                                 : juce::AudioChannelSet::disabled();
        return proc->setBusesLayout (layout);
    }

    int totalChannels() const
    {
        // One buffer carries input and output, so it needs the larger count: 2 main plus 1
        // sidechain in and 2 out gives 3.
        return juce::jmax (proc->getTotalNumInputChannels(), proc->getTotalNumOutputChannels());
    }

    // Runs `input` (main bus channels first, then the sidechain) through the
    // processor in blocks of the given sizes; returns the output and the MIDI
    // with absolute sample positions.
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, const std::vector<int>& blockSizes,
                                  std::vector<testsignals::MidiEvent>* midiOut = nullptr,
                                  const std::vector<testsignals::MidiEvent>& midiIn = {})
    {
        const int channels = totalChannels();
        juce::AudioBuffer<float> out (channels, input.getNumSamples());
        out.clear();
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        int pos = 0;
        size_t nextIn = 0;
        // The sizes must not add up to more samples than the input holds.
        for (int n : blockSizes)
        {
            juce::AudioBuffer<float> block (channels, n);
            block.clear();
            for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
                block.copyFrom (ch, 0, input, ch, pos, n);
            midi.clear();
            // Events must be sorted by sample. An empty block counts as one sample long here: at
            // pos 480 it takes an event at 480, with offset 0.
            while (nextIn < midiIn.size() && midiIn[nextIn].sample < pos + juce::jmax (1, n))
            {
                const auto& e = midiIn[nextIn++];
                midi.addEvent (juce::MidiMessage (e.status, e.data1, e.data2), (int) (e.sample - pos));
            }
            proc->processBlock (block, midi);
            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, pos, block, ch, 0, n);
            if (midiOut != nullptr)
                for (const auto m : midi)
                    midiOut->push_back ({ pos + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : (uint8_t) 0,
                                          m.numBytes > 2 ? m.data[2] : (uint8_t) 0 });
            pos += n;
        }
        return out;
    }
};

inline juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    return b;
}

// The mask drops the channel: 0x99 becomes 0x90.
inline std::vector<testsignals::MidiEvent> noteOnsOf (const std::vector<testsignals::MidiEvent>& midi)
{
    std::vector<testsignals::MidiEvent> out;
    for (const auto& e : midi)
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            out.push_back (e);
    return out;
}

// A note-on with velocity 0 is a note-off in MIDI, so both forms count.
inline std::vector<testsignals::MidiEvent> noteOffsOf (const std::vector<testsignals::MidiEvent>& midi)
{
    std::vector<testsignals::MidiEvent> out;
    for (const auto& e : midi)
        if ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0))
            out.push_back (e);
    return out;
}

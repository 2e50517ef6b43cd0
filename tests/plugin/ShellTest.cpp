/*
 * Checks how the processor presents itself to a host, with no audible result examined. The first
 * two tests query a bare processor for its fixed properties and the bus layouts it takes. The
 * other two go through ProcessorHarness: one feeds degenerate blocks and sample rates, the other
 * carries saved state from one instance to another. Each test builds its own processors, so
 * nothing carries over between tests.
 */
#include "plugin/ProcessorFixture.h"

TEST (Shell, IdentityTowardsTheHost)
{
    TolvaneTriggerProcessor proc;
    EXPECT_EQ (proc.getName(), "Tolvane Trigger");
    EXPECT_TRUE (proc.acceptsMidi());
    EXPECT_TRUE (proc.producesMidi());
    EXPECT_FALSE (proc.isMidiEffect());
    EXPECT_TRUE (proc.hasEditor());
    EXPECT_EQ (proc.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (proc.getNumPrograms(), 1);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.getProgramName (0), "Default");
    // With a single program, selecting index 3 and renaming index 0 must both have no effect,
    // which the next two checks confirm.
    proc.setCurrentProgram (3);
    proc.changeProgramName (0, "x");
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.getProgramName (0), "Default");
    EXPECT_FALSE (proc.supportsDoublePrecisionProcessing());

    // These counts are asserted, not just expected, because the lines below dereference the result
    // of getBus for input 1 and output 0.
    ASSERT_EQ (proc.getBusCount (true), 2);
    ASSERT_EQ (proc.getBusCount (false), 1);
    EXPECT_EQ (proc.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (proc.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (proc.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (proc.getBus (true, 0)->isEnabled());
    // The sidechain starts switched off but has a stereo default layout, so it becomes stereo if a
    // host enables it with that default.
    EXPECT_FALSE (proc.getBus (true, 1)->isEnabled());
    EXPECT_EQ (proc.getBus (true, 1)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (proc.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (proc.getMainBusNumOutputChannels(), 2);
}

TEST (Shell, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, side;
        bool accepted;
    };
    // The accepted rows have equal main input and output, mono or stereo, and a sidechain that is
    // off, mono or stereo whatever the main width. For example, mono in and out with a stereo side
    // passes, while mono in with stereo out does not.
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
    };

    TolvaneTriggerProcessor proc;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Order matters: input bus 0 is the main input and bus 1 the sidechain.
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.side);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (proc.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.side.getDescription();
    }

    // A refused layout leaves the current one in place.
    const auto before = proc.getBusesLayout();
    juce::AudioProcessor::BusesLayout bad;
    bad.inputBuses.add (Set::mono());
    bad.inputBuses.add (Set::disabled());
    bad.outputBuses.add (Set::stereo());
    EXPECT_FALSE (proc.setBusesLayout (bad));
    EXPECT_EQ (proc.getBusesLayout(), before);
}

TEST (Shell, OddBlocksAndNoPrepare)
{
    // A host that never calls prepareToPlay, then blocks of 0 and 1 samples,
    // a buffer with fewer channels than the layout, and one with none at all.
    ProcessorHarness h;
    juce::MidiBuffer midi;
    for (int n : { 0, 1, 0, 1, 7, 4096 })
    {
        juce::AudioBuffer<float> b (2, n);
        b.clear();
        // A zero-length buffer has no sample 0 to write, hence the guard.
        if (n > 0)
            b.setSample (0, 0, 0.9f);
        h.proc->processBlock (b, midi);
    }
    juce::AudioBuffer<float> oneChannel (1, 64);
    oneChannel.clear();
    h.proc->processBlock (oneChannel, midi);
    juce::AudioBuffer<float> noChannels (0, 64);
    h.proc->processBlock (noChannels, midi);

    h.set (ParamIds::midiIn, 2.0f);
    h.set (ParamIds::sampler, 1.0f);
    juce::AudioBuffer<float> empty (2, 0);
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100), 0);
    h.proc->processBlock (empty, midi);
    EXPECT_EQ (midi.getNumEvents(), 1); // an empty block returns before touching the MIDI

    // No prepareToPlay has run yet, so this is the rate the processor falls back on.
    EXPECT_EQ (h.proc->getCurrentSampleRate(), 44100.0);
    // Nine blocks were sent; the three without samples and the one without channels are not
    // counted, which leaves 5.
    EXPECT_EQ (h.proc->blockCounter.load(), 5); // two 1-sample blocks, the 7 and 4096, the one-channel block

    // Nonsense rates from a host keep the last good one.
    h.proc->prepareToPlay (0.0, 512);
    h.proc->prepareToPlay (std::nan (""), 512);
    EXPECT_EQ (h.proc->getCurrentSampleRate(), 44100.0);
}

TEST (Shell, ParameterStateRoundTrip)
{
    ProcessorHarness a;
    a.set (ParamIds::threshold, -24.0f);
    a.set (ParamIds::note, 36.0f);
    a.set (ParamIds::sampler, 2.0f);
    a.proc->uiAdvanced = true;
    juce::MemoryBlock state;
    a.proc->getStateInformation (state);

    // A second instance makes sure the values come from the saved block and not from memory shared
    // with the first.
    ProcessorHarness b;
    b.proc->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (b.get (ParamIds::threshold), -24.0f);
    EXPECT_FLOAT_EQ (b.get (ParamIds::note), 36.0f);
    EXPECT_FLOAT_EQ (b.get (ParamIds::sampler), 2.0f);
    // This flag is set directly on the processor rather than through a parameter id, yet it must
    // travel in the same state.
    EXPECT_TRUE (b.proc->uiAdvanced.load());

    // Unusable data leaves the current state alone.
    const char junk[] = "not a state at all";
    b.proc->setStateInformation (junk, (int) sizeof (junk));
    b.proc->setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (b.get (ParamIds::threshold), -24.0f);
}

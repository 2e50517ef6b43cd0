/*
 * Loads the built plug-in through the host library and pins down what a host can read from it: its
 * description and buses, its parameter table, and the bus layouts it takes or refuses. The tests
 * share no instance; the first two get theirs from loadBuiltPlugin, while the layout test passes a
 * path to loadPlugin itself so the same cases can also run on an LV2 bundle. The expected values
 * are literals, so a change to a name, default, unit or version has to be repeated here.
 */
#include "host/HostFixture.h"

#include "processor/ParameterIds.h"

using namespace tolvane::host;

TEST (Host, BundleLoadsWithItsIdentity)
{
    // Loading at all proves the module's codecs and entry points are linked.
    auto plugin = loadBuiltPlugin();
    // ASSERT leaves the test at once, so the dereferences below never see a null plug-in; the
    // EXPECT checks after it all get to report.
    ASSERT_NE (plugin, nullptr);

    const auto d = plugin->getPluginDescription();
    EXPECT_EQ (d.name, "Tolvane Trigger");
    EXPECT_EQ (d.manufacturerName, "Tolvane");
    EXPECT_EQ (d.version, "0.2.1");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->producesMidi());
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    // The sidechain bus exists but starts disabled: a host has to switch it on through a layout.
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
}

TEST (Host, ParametersAsTheHostSeesThem)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& params = plugin->getParameters();

    // 32 of our own, then the wrapper's own bypass control.
    ASSERT_EQ (params.size(), 33);

    // The three tables run in parallel, in the order of ParamIds::all: entry i of each describes
    // the same parameter, so a new parameter needs its entry at the same index in all of them.
    const char* names[] = { "Threshold", "Max Level", "Scan", "Retrigger", "Low Cut", "High Cut", "Listen Detection",
                            "Attack Rise", "Reject Bleed", "Match", "Fingerprint Window", "Min Velocity",
                            "Max Velocity", "Velocity Curve", "Fixed Velocity", "Note", "Channel", "Note Length",
                            "MIDI In", "Sampler", "Sample Level", "Original Level", "Velocity Sensitivity",
                            "Align Original", "Choke", "Invert Polarity", "Sample Offset", "Capture Length",
                            "Capture Layers", "Capture Round-Robin", "Output", "Bypass" };
    const char* defaults[] = { "-30.0", "-6.0", "2.0", "35", "60", "14000", "Off", "5.1", "Off", "0.80", "12.0", "20",
                               "127", "0.00", "Off", "D2 (38)", "10", "40", "Off", "Off", "0.0", "0.0", "60", "Off",
                               "Off", "Off", "0.0", "500", "3", "2", "0.0", "Off" };
    const char* labels[] = { "dB", "dB", "ms", "ms", "Hz", "Hz", "", "dB", "", "", "ms", "", "", "", "", "", "", "ms",
                             "", "", "dB", "dB", "%", "", "", "", "ms", "ms", "", "", "dB", "" };

    // Stops at 32 so that index 32, the wrapper's bypass, is never looked up in the tables.
    for (int i = 0; i < 32; ++i)
    {
        auto* p = params[i];
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        ASSERT_NE (hosted, nullptr);
        EXPECT_EQ (hosted->getParameterID(), vst3ParameterId (ParamIds::all[i])) << ParamIds::all[i];
        EXPECT_EQ (p->getName (128), names[i]);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), defaults[i]) << names[i];
        // A fresh instance must already stand at its defaults, so the current text equals the
        // default's text.
        EXPECT_EQ (p->getCurrentValueAsText(), defaults[i]) << names[i];
        EXPECT_EQ (p->getLabel(), labels[i]) << names[i];
        EXPECT_TRUE (p->isAutomatable()) << names[i];
    }

    auto* retrigger = findParameter (*plugin, "retrigger");
    ASSERT_NE (retrigger, nullptr);
    EXPECT_EQ (retrigger->getText (0.5f, 64), "66");

    auto* note = findParameter (*plugin, "note");
    // The octave shown is note / 12 - 1: 127 gives 10 - 1 = 9 with remainder 7, hence G9, and the
    // default 38 gives 3 - 1 = 2 with remainder 2, hence D2.
    EXPECT_EQ (note->getText (0.0f, 64), "C-1 (0)");
    EXPECT_EQ (note->getText (1.0f, 64), "G9 (127)");

    for (const char* id : { "capLayers", "capRR" })
    {
        auto* p = findParameter (*plugin, id);
        std::set<juce::String> texts;
        // Sweeps the normalised range in steps of 0.02, both ends included. The set drops repeats,
        // so the comparison fails on a value that is never reached as well as on an unexpected
        // text.
        for (int k = 0; k <= 50; ++k)
            texts.insert (p->getText ((float) k / 50.0f, 16));
        EXPECT_EQ (texts, (std::set<juce::String> { "1", "2", "3", "4" })) << id;
    }
}

TEST (Host, BusLayoutsNegotiatedThroughTheWrapper)
{
    // LV2 declares one fixed set of ports (stereo in, out and sidechain): the
    // framework's LV2 hosting takes that layout and refuses every other. A
    // refused layout leaves the plug-in working in the one it had.
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out, side;
        bool acceptedByVst3, acceptedByLv2;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), Set::disabled(), true, false },
        { Set::stereo(), Set::stereo(), Set::disabled(), true, false },
        { Set::stereo(), Set::stereo(), Set::mono(), true, false },
        { Set::stereo(), Set::stereo(), Set::stereo(), true, true },
        { Set::mono(), Set::mono(), Set::stereo(), true, false },
        { Set::mono(), Set::stereo(), Set::disabled(), false, false },
        { Set::stereo(), Set::stereo(), Set::create5point1(), false, false },
    };

    // Each bundle is paired with a pointer to the Case member holding its expected answers, which
    // c.*accepted reads below.
    std::vector<std::pair<juce::String, bool Case::*>> bundles { { builtBundle().getFullPathName(), &Case::acceptedByVst3 } };
#ifdef TOLVANE_BUILT_LV2
    bundles.push_back ({ TOLVANE_BUILT_LV2, &Case::acceptedByLv2 });
#endif
    for (const auto& [bundle, accepted] : bundles)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (bundle.toStdString());
            juce::String error;
            // A new instance for each case, so no layout carries over from the one before.
            auto plugin = loadPlugin (bundle, 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error;
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            // Order matters: the main input is bus 0 and the sidechain bus 1.
            layout.inputBuses.add (c.side);
            layout.outputBuses.add (c.out);
            EXPECT_EQ (plugin->setBusesLayout (layout), c.*accepted)
                << c.in.getDescription() << " / " << c.out.getDescription() << " / " << c.side.getDescription();

            plugin->prepareToPlay (48000.0, 512);
            // processBlock uses one buffer for input and output, so it needs the larger count:
            // stereo in plus stereo sidechain is 4 against 2 out, giving 4. The counts come from
            // the plug-in, not the case, and so also fit after a refusal.
            juce::AudioBuffer<float> block (juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
            block.clear();
            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
            plugin->releaseResources();
        }
}

/*
 * Loads the built plug-in as a host does and checks that state saved from one instance brings a
 * second one to the same settings. The state travels either as the plug-in's own XML, through the
 * fixture's helpers, or as the host's block from getStateInformation. Parameter changes and sample
 * loads can arrive later than the call that asks for them, so the longer tests run a quiet block
 * or the message loop before they judge the result.
 */
#include "host/HostFixture.h"

#include "common/Signals.h"
#include "common/WaitFor.h"

using namespace tolvane::host;

TEST (HostState, FreshStateRestoresUnchanged)
{
    auto a = loadBuiltPlugin();
    ASSERT_NE (a, nullptr);
    const auto fresh = readPluginStateXml (*a);
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->getTagName(), "PARAMETERS");
    EXPECT_EQ (fresh->getStringAttribute ("uiAdvanced"), "0");
    EXPECT_EQ (fresh->getChildByName ("TRIGGER_FINGERPRINT"), nullptr);
    const auto* samples = fresh->getChildByName ("TRIGGER_SAMPLES");
    ASSERT_NE (samples, nullptr);
    EXPECT_EQ (samples->getNumChildElements(), 8);
    int slot = 0;
    for (auto* e : samples->getChildIterator())
    {
        // The fallback of -1 matches no slot, so a missing attribute fails here instead of passing
        // as slot 0.
        EXPECT_EQ (e->getIntAttribute ("slot", -1), slot++);
        EXPECT_EQ (e->getStringAttribute ("path"), "");
        EXPECT_EQ (e->getIntAttribute ("lo"), 1);
        EXPECT_EQ (e->getIntAttribute ("hi"), 127);
        EXPECT_EQ (e->getDoubleAttribute ("gain"), 0.0);
        EXPECT_EQ (e->getDoubleAttribute ("tune"), 0.0);
    }

    auto b = loadBuiltPlugin();
    ASSERT_NE (b, nullptr);
    ASSERT_TRUE (writePluginStateXml (*b, *fresh));
    // With false, the order of attributes counts too, so the second instance has to write its XML
    // just as the first did.
    EXPECT_TRUE (readPluginStateXml (*b)->isEquivalentTo (fresh.get(), false));
}

namespace
{
// An LV2 host hands parameter changes to the plug-in with the next block it
// runs, so a block of silence lets them arrive before the state is read.
void runOneQuietBlock (juce::AudioProcessor& plugin)
{
    // processBlock works in place, so the buffer needs the larger of the two counts: 4 inputs and
    // 2 outputs take 4 channels.
    juce::AudioBuffer<float> block (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 64);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

// Everything the plug-in keeps, saved through one bundle and restored through
// another: the same bundle as a host reopening a session, or the other format,
// where the plug-in's own part of the host's state is carried across.
void everythingComesBack (const juce::String& savedThrough, const juce::String& restoredThrough)
{
    testsignals::TempFolder tmp;
    // Silence will do, as only the slots' paths and settings are compared, never their sound.
    juce::AudioBuffer<float> audio (2, 2000);
    audio.clear();
    const auto kick = tmp.dir.getChildFile ("kick.wav");
    const auto snare = tmp.dir.getChildFile ("snare soft.wav");
    ASSERT_TRUE (testsignals::writeWav (kick, audio, 48000.0));
    ASSERT_TRUE (testsignals::writeWav (snare, audio, 48000.0));

    juce::MemoryBlock hostState;
    std::unique_ptr<juce::XmlElement> saved;
    {
        juce::String error;
        auto a = loadPlugin (savedThrough, 48000.0, 512, error);
        ASSERT_NE (a, nullptr) << error;
        a->prepareToPlay (48000.0, 512);
        // Every parameter off its default.
        for (auto* p : a->getParameters())
            if (dynamic_cast<juce::HostedAudioProcessorParameter*> (p) != nullptr
                && p->getName (64) != "Bypass")
                p->setValueNotifyingHost (p->getDefaultValue() > 0.5f ? 0.25f : 0.75f);
        // Defaults above 0.5 went to 0.25 and the rest to 0.75, which puts a switch on its other
        // side: 0 becomes 0.75 and 1 becomes 0.25.
        runOneQuietBlock (*a);

        auto xml = readPluginStateXml (*a);
        ASSERT_NE (xml, nullptr);
        // These two are not set through parameters, so they go in by editing the XML just read,
        // which already holds the moved parameters. A fresh state has "0" here and no fingerprint,
        // so both differ from what a new instance starts with.
        xml->setAttribute ("uiAdvanced", "1");
        auto* fp = xml->createNewChildElement ("TRIGGER_FINGERPRINT");
        fp->setAttribute ("values", "0.100000,0.200000,0.300000,0.400000,0.500000,0.400000,0.300000,0.200000,0.100000,0.050000,0.025000,0.012500");
        fp->setAttribute ("hits", 17);
        ASSERT_TRUE (writePluginStateXml (*a, *xml));

        // The loads come after the XML is written, because that XML was read while the slots were
        // still empty. Using slots 0 and 6 leaves gaps, so the restore has to keep each slot's
        // place.
        ASSERT_TRUE (loadSlots (*a, { { 0, kick.getFullPathName(), 90, 127, -3.5f, 2.0f },
                                      { 6, snare.getFullPathName(), 1, 89, 12.0f, -12.0f } }, error)) << error;
        // Both forms are taken with no change between them: hostState is what gets restored, saved
        // is what the result is measured against.
        a->getStateInformation (hostState);
        saved = readPluginStateXml (*a);
        a->releaseResources();
    }
    ASSERT_NE (saved, nullptr);
    // Without these checks, two states that had both lost the slots or the fingerprint would still
    // compare as equal.
    const auto* slot0 = saved->getChildByName ("TRIGGER_SAMPLES")->getChildElement (0);
    EXPECT_EQ (slot0->getStringAttribute ("path"), kick.getFullPathName());
    EXPECT_EQ (slot0->getIntAttribute ("lo"), 90);
    EXPECT_EQ (slot0->getDoubleAttribute ("gain"), -3.5);
    EXPECT_EQ (saved->getChildByName ("TRIGGER_FINGERPRINT")->getIntAttribute ("hits"), 17);

    juce::String error;
    auto b = loadPlugin (restoredThrough, 48000.0, 512, error);
    ASSERT_NE (b, nullptr) << error;
    b->prepareToPlay (48000.0, 512);
    // Every parameter reached the plug-in before it was saved.
    const auto fresh = readPluginStateXml (*b);
    ASSERT_NE (fresh, nullptr);
    for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
    {
        if (const auto id = param->getStringAttribute ("id"); id != "bypass")
        {
            // A parameter still at its default would match at the end even if the restore skipped
            // it. Bypass is left out because the loop above did not move it.
            EXPECT_NE (param->getStringAttribute ("value"), fresh->getChildByAttribute ("id", id)->getStringAttribute ("value")) << id;
        }
    }

    if (savedThrough == restoredThrough)
        b->setStateInformation (hostState.getData(), (int) hostState.getSize());
    else
        ASSERT_TRUE (writePluginState (*b, toPluginState (hostState)));
    // The slots take their paths when the plug-in's message thread gets to
    // the loads the restore asked for.
    std::unique_ptr<juce::XmlElement> restored;
    // The last state read stays in restored, so a timeout can print it beside the saved one.
    const bool same = testsignals::runMessagesUntil ([&]
    {
        restored = readPluginStateXml (*b);
        return restored != nullptr && restored->isEquivalentTo (saved.get(), false);
    });
    ASSERT_NE (restored, nullptr);
    EXPECT_TRUE (same) << saved->toString().toStdString() << "\n---\n" << restored->toString().toStdString();
    b->releaseResources();
}
} // namespace

TEST (HostState, EverythingComesBackThroughTheHostCalls)
{
    everythingComesBack (builtBundle().getFullPathName(), builtBundle().getFullPathName());
}

#ifdef TOLVANE_BUILT_LV2
TEST (HostState, EverythingComesBackThroughLv2AndAcrossTheFormats)
{
    const juce::String vst3 = builtBundle().getFullPathName(), lv2 = TOLVANE_BUILT_LV2;
    // VST3 to VST3 is left to the test above. A fatal assertion returns only from the helper, so
    // the remaining pairs still run.
    for (const auto& [from, to] : { std::pair { lv2, lv2 }, std::pair { vst3, lv2 }, std::pair { lv2, vst3 } })
    {
        SCOPED_TRACE ((from + " -> " + to).toStdString());
        everythingComesBack (from, to);
    }
}
#endif

TEST (HostState, RestoreSetsSwitchesLeftInBetweenToTheirSavedValues)
{
    // Randomising hosts, automation curves and conformance checkers leave a
    // switch between its ends (0.3 reads as off). After restoring, the host
    // must read back exactly the saved values.
    auto source = loadBuiltPlugin();
    ASSERT_NE (source, nullptr);
    juce::String error;
    ASSERT_TRUE (setParameterFromText (*source, "choke", "On", error)) << error;
    juce::MemoryBlock state;
    source->getStateInformation (state);

    // 0.7 already reads as on, so a restore that compared only on and off would see nothing to
    // change for "choke" and leave 0.7 where the host expects 1.0.
    for (const float inBetween : { 0.3f, 0.7f })
    {
        SCOPED_TRACE (inBetween);
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        for (auto* p : plugin->getParameters())
            if (p != plugin->getBypassParameter())
                p->setValueNotifyingHost (inBetween);
        pumpMessages (50);

        plugin->setStateInformation (state.getData(), (int) state.getSize());
        pumpMessages (50);

        // Both instances come from the same bundle, so an index names the same parameter in each,
        // and the untouched source supplies the expected values.
        const auto& params = plugin->getParameters();
        for (int i = 0; i < params.size(); ++i)
        {
            auto* p = params[i];
            if (p == plugin->getBypassParameter())
                continue;
            const float expected = source->getParameters()[i]->getValue();
            // A switch has to land exactly on its end. Other values may pass through their real
            // range and back, which can cost a little float rounding.
            if (p->getNumSteps() == 2)
                EXPECT_EQ (p->getValue(), expected) << p->getName (64).toStdString();
            else
                EXPECT_NEAR (p->getValue(), expected, 1.0e-6f) << p->getName (64).toStdString();
        }
    }
}

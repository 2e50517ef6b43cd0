// The states every release saved (tests/fixtures/states/<version>/), opened
// through the bundle of the format that saved them, as a DAW reopens an old
// project or applies an old preset: every value comes back.
#include "host/HostFixture.h"

#include "common/StateMigrations.h"
#include "common/WaitFor.h"
#include "fixtures/StateFixtures.h"
#include "host/Lv2StateText.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

using namespace tolvane;

namespace
{
// Gives the fixture to the plug-in the way its host would.
bool open (juce::AudioProcessor& plugin, const fixtures::Fixture& fixture, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (! fixture.file.loadFileAsData (bytes))
    {
        error = "cannot read the fixture";
        return false;
    }
    switch (fixture.kind)
    {
        case fixtures::FixtureKind::vst3Project:
        case fixtures::FixtureKind::lv2Project:
            plugin.setStateInformation (bytes.getData(), (int) bytes.getSize());
            return true;
        case fixtures::FixtureKind::vst3Preset:
        {
            juce::MemoryBlock component;
            return presets::readVstPresetFile (bytes, presets::componentClassId, component, error)
                   && host::writePluginState (plugin, component);
        }
        case fixtures::FixtureKind::lv2Preset:
            return host::writePluginState (plugin, host::pluginStateInLv2State (bytes));
    }
    return false;
}

// Whether every slot whose file is there has loaded it.
bool loadsSettled (const juce::XmlElement& state)
{
    if (const auto* samples = state.getChildByName ("TRIGGER_SAMPLES"))
        for (auto* e : samples->getChildIterator())
            if (const auto path = e->getStringAttribute ("path");
                path.isNotEmpty() && juce::File (path).existsAsFile() && ! e->getBoolAttribute ("loaded"))
                return false;
    return true;
}
} // namespace

TEST (HostStateFixtures, EveryReleasesStatesLoadThroughTheFormatThatSavedThem)
{
    const auto fixtureList = fixtures::findFixtures (juce::File (TOLVANE_STATE_FIXTURES));
    ASSERT_GE (fixtureList.size(), 6u) << "no fixtures in " << TOLVANE_STATE_FIXTURES;
    juce::String error;
    ASSERT_TRUE (fixtures::writeSampleFiles (error)) << error;

    int opened = 0;
    for (const auto& fixture : fixtureList)
    {
        SCOPED_TRACE ((fixture.version + "/" + fixture.file.getFileName()).toStdString());
        const bool vst3 = fixture.kind == fixtures::FixtureKind::vst3Project || fixture.kind == fixtures::FixtureKind::vst3Preset;
#ifdef TOLVANE_BUILT_LV2
        const juce::String bundle = vst3 ? builtBundle().getFullPathName() : juce::String (TOLVANE_BUILT_LV2);
#else
        if (! vst3) // a build without the LV2 bundle (the thread-sanitizer one)
            continue;
        const juce::String bundle = builtBundle().getFullPathName();
#endif
        auto plugin = host::loadPlugin (bundle, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->prepareToPlay (48000.0, 512);
        ASSERT_TRUE (open (*plugin, fixture, error)) << error;

        std::unique_ptr<juce::XmlElement> loaded;
        EXPECT_TRUE (testsignals::runMessagesUntil ([&]
        {
            loaded = host::readPluginStateXml (*plugin);
            return loaded != nullptr && loadsSettled (*loaded);
        })) << "the slots' files did not load";
        ASSERT_NE (loaded, nullptr);

        const auto saved = migratedValues (fixtures::readExpectedValues (fixture.expected), fixture.version);
        ASSERT_FALSE (saved.empty());
        const auto wrong = fixtures::differences (saved, fixtures::valuesInState (*loaded));
        EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");
        plugin->releaseResources();
        ++opened;
    }
    // 0.1.0's three through VST3 at least.
    EXPECT_GE (opened, 3);
}

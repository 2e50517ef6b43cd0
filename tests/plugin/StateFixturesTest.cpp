// The states every release saved (tests/fixtures/states/<version>/), loaded
// into this build's processor: every value each one held comes back, its
// slots load the files that are there and keep the path of the one that is
// not, and nothing loads that the state did not hold.
#include "plugin/SlotFixture.h"

#include "common/StateMigrations.h"
#include "fixtures/StateFixtures.h"

using namespace tolvane;

namespace
{
// The processor's values, read from the processor itself rather than from a
// state it saves, so that a fault of the loading is not hidden by the saving.
fixtures::StateValues valuesOf (TolvaneTriggerProcessor& p)
{
    fixtures::StateValues values;
    for (const auto* id : ParamIds::all)
        values["param." + juce::String (id)] = juce::String ((double) p.apvts.getRawParameterValue (id)->load());
    values["uiAdvanced"] = p.uiAdvanced.load() ? "1" : "0";
    for (int s = 0; s < kNumSlots; ++s)
    {
        const auto slot = "slot" + juce::String (s) + ".";
        const auto index = (size_t) s;
        values[slot + "path"] = p.getSlotInfo (s).path;
        values[slot + "lo"] = juce::String (p.slotVelLo[index].load());
        values[slot + "hi"] = juce::String (p.slotVelHi[index].load());
        values[slot + "gain"] = juce::String ((double) p.slotGainDb[index].load());
        values[slot + "tune"] = juce::String ((double) p.slotTuneSemitones[index].load());
    }
    if (const auto f = p.getFingerprint(); f.has)
    {
        juce::StringArray parts;
        for (const auto v : f.values)
            parts.add (juce::String ((double) v));
        values["fingerprint.values"] = parts.joinIntoString (",");
        values["fingerprint.hits"] = juce::String (f.hits);
    }
    return values;
}
} // namespace

TEST (StateFixtures, EveryReleasesStatesLoadWithEveryValue)
{
    const auto fixtureList = fixtures::findFixtures (juce::File (TOLVANE_STATE_FIXTURES));
    // 0.1.0's, at least: three through each format.
    ASSERT_GE (fixtureList.size(), 6u) << "no fixtures in " << TOLVANE_STATE_FIXTURES;
    juce::String error;
    ASSERT_TRUE (fixtures::writeSampleFiles (error)) << error;

    for (const auto& fixture : fixtureList)
    {
        SCOPED_TRACE ((fixture.version + "/" + fixture.file.getFileName()).toStdString());
        ASSERT_TRUE (fixture.expected.existsAsFile()) << "no values beside the fixture";
        const auto saved = fixtures::readExpectedValues (fixture.expected);
        ASSERT_FALSE (saved.empty());
        const auto state = fixtures::pluginStateOfFixture (fixture, error);
        ASSERT_FALSE (state.isEmpty()) << error;

        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.proc->setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_TRUE (settleLoads (*h.proc));

        const auto wrong = fixtures::differences (migratedValues (saved, fixture.version), valuesOf (*h.proc));
        EXPECT_TRUE (wrong.isEmpty()) << wrong.joinIntoString ("\n");

        // A slot loads the file its path names when it is there, and keeps
        // the path of one that is not, with the slot's error.
        for (int s = 0; s < kNumSlots; ++s)
        {
            const auto info = h.proc->getSlotInfo (s);
            if (info.path.isEmpty())
                continue;
            const bool there = juce::File::isAbsolutePath (info.path) && juce::File (info.path).existsAsFile();
            EXPECT_EQ (info.loaded, there) << "slot " << s << ": " << info.path;
            EXPECT_EQ (info.error, there ? juce::String() : juce::String ("No existe el archivo")) << "slot " << s;
        }
    }
}

#include <gtest/gtest.h>

#include "host/PluginHost.h"
#include "presets/PresetFiles.h"
#include "processor/TolvaneTriggerProcessor.h"

using namespace tolvane::presets;

namespace
{
float plainValue (TolvaneTriggerProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getValue());
}

float defaultValue (TolvaneTriggerProcessor& p, const char* id)
{
    auto* param = p.apvts.getParameter (id);
    return param->convertFrom0to1 (param->getDefaultValue());
}
} // namespace

// Applying a preset, in the form the VST3 wrapper hands the plug-in, sets
// every parameter to the preset's value and leaves what the user built up
// alone: the learned fingerprint (its bands and its hit count) and, for a
// detection preset, every slot; a "+ samples" preset sets slots 1 to 6 and
// leaves 7 and 8.
TEST (FactoryPresets, ApplyingOneKeepsTheLearnedFingerprintAndTheUsersSlots)
{
    FingerprintSnapshot learned;
    for (size_t k = 0; k < learned.values.size(); ++k)
        learned.values[k] = 0.05f * (float) (k + 1);
    learned.hits = 24;
    learned.has = true;
    const juce::File kit (TOLVANE_KIT_DIR);

    for (const auto& preset : allPresets())
    {
        SCOPED_TRACE (preset.name);
        TolvaneTriggerProcessor proc;
        proc.setFingerprint (learned);
        proc.apvts.getParameter (ParamIds::match)->setValueNotifyingHost (
            proc.apvts.getParameter (ParamIds::match)->convertTo0to1 (0.9f));
        proc.setSlotVelocityRange (0, 30, 40);
        proc.setSlotGainDb (0, -3.0f);
        proc.setSlotVelocityRange (7, 60, 70);

        const auto component = vst3ComponentState (presetPluginState (preset, kit.getFullPathName()));
        const auto state = pluginStateOfComponentState (component);
        proc.setStateInformation (state.getData(), (int) state.getSize());
        proc.handleUpdateNowIfNeeded(); // the slots named by the preset start loading

        EXPECT_TRUE (proc.getFingerprint() == learned);
        for (const auto* id : ParamIds::all)
            EXPECT_NEAR (plainValue (proc, id), preset.valueOf (id, defaultValue (proc, id)), 1.0e-4f) << id;

        EXPECT_EQ (proc.slotVelLo[7].load(), 60);
        EXPECT_EQ (proc.slotVelHi[7].load(), 70);
        if (preset.withSamples)
        {
            EXPECT_EQ (proc.slotVelLo[0].load(), kitLayerLo[0]);
            EXPECT_EQ (proc.slotVelHi[0].load(), kitLayerHi[0]);
            EXPECT_EQ (proc.slotVelLo[5].load(), kitLayerLo[2]);
            EXPECT_EQ (proc.getSlotInfo (5).path,
                       kit.getChildFile (kitFileName (preset.drum->kitDrum, 2, 1)).getFullPathName());
        }
        else
        {
            EXPECT_EQ (proc.slotVelLo[0].load(), 30);
            EXPECT_EQ (proc.slotVelHi[0].load(), 40);
            EXPECT_EQ (proc.slotGainDb[0].load(), -3.0f);
            EXPECT_EQ (proc.getSlotInfo (0).path, juce::String());
        }
    }
}

// The component state carries the wrapper's trailer after the plug-in's own
// state; taking it off gives back the plug-in's bytes exactly, and a
// component state without one is the plug-in's state already.
TEST (FactoryPresets, ComponentStateWrapsThePluginStateExactly)
{
    const auto preset = allPresets().front();
    const auto state = presetPluginState (preset, "/kit");
    const auto component = vst3ComponentState (state);
    EXPECT_GT (component.getSize(), state.getSize());
    EXPECT_EQ (pluginStateOfComponentState (component), state);
    EXPECT_EQ (pluginStateOfComponentState (state), state);

    juce::MemoryBlock read;
    juce::String error;
    ASSERT_TRUE (readVstPresetFile (makeVstPresetFile (component), componentClassId, read, error)) << error;
    EXPECT_EQ (read, component);
}

// The bundle's manifest is the framework's; writing the presets into it again
// (a second build, or the run command over a copied bundle) replaces their
// part instead of adding another, and keeps the manifest's line endings.
TEST (FactoryPresets, WritingIntoAnLv2BundleTwiceListsEachPresetOnce)
{
    const auto bundle = juce::File::createTempFile ("lv2");
    ASSERT_TRUE (bundle.createDirectory());
    const juce::String framework = "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n\n<urn:x>\n\ta pset:Preset .\n";
    bundle.getChildFile ("manifest.ttl").replaceWithText (framework, false, false, "\n");

    juce::String error;
    for (int run = 0; run < 2; ++run)
        ASSERT_TRUE (writeLv2Presets (bundle, "urn:tolvane:test", "/kit", error)) << error;

    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    EXPECT_TRUE (manifest.startsWith (framework));
    EXPECT_FALSE (manifest.containsChar ('\r'));
    for (const auto& preset : allPresets())
    {
        const auto uri = "<" + juce::String (preset.lv2Uri()) + ">";
        EXPECT_EQ (manifest.indexOf (uri), manifest.lastIndexOf (uri)) << preset.name;
        EXPECT_TRUE (bundle.getChildFile ("presets.ttl").loadFileAsString().contains (uri)) << preset.name;
    }
    bundle.deleteRecursively();
}

// A kit file removed after a preset named it: that slot shows the load's
// error and keeps the path (so a save writes it back and putting the file
// back fills the slot again); the other slots load.
TEST (FactoryPresets, AKitFileRemovedShowsAsMissingWithItsPathKept)
{
    const auto kit = juce::File::createTempFile ("kit");
    ASSERT_TRUE (juce::File (TOLVANE_KIT_DIR).copyDirectoryTo (kit));
    const auto removed = kit.getChildFile (kitFileName ("snare", 1, 0));
    ASSERT_TRUE (removed.deleteFile());

    TolvaneTriggerProcessor proc;
    proc.prepareToPlay (48000.0, 512);
    const auto presets = allPresets();
    const auto snare = std::find_if (presets.begin(), presets.end(), [] (auto& p) { return p.name == "Snare + samples"; });
    ASSERT_NE (snare, presets.end());
    const auto state = presetPluginState (*snare, kit.getFullPathName());
    proc.setStateInformation (state.getData(), (int) state.getSize());
    proc.handleUpdateNowIfNeeded(); // the loads start
    juce::String error;
    ASSERT_TRUE (tolvane::host::waitForLoads (proc, error, 20000)) << error;

    const int missingSlot = kitSlot (1, 0);
    for (int slot = 0; slot < kitLayers * kitVariations; ++slot)
    {
        const auto info = proc.getSlotInfo (slot);
        EXPECT_EQ (info.loaded, slot != missingSlot) << slot;
        EXPECT_EQ (info.error, slot == missingSlot ? juce::String ("No existe el archivo") : juce::String()) << slot;
    }
    EXPECT_EQ (proc.getSlotInfo (missingSlot).path, removed.getFullPathName());
    kit.deleteRecursively();
}

#include "RenderFixture.h"

#include "common/Signals.h"
#include "host/PluginHost.h"
#include "presets/PresetFiles.h"
#include "processor/TolvaneTriggerProcessor.h"

using namespace rendertest;
using tolvane::presets::PresetEntry;

namespace
{
const juce::File presetFolder (TOLVANE_VST3_PRESET_DIR);
const juce::File kitFolder (TOLVANE_KIT_DIR);

juce::File presetFile (const PresetEntry& p) { return presetFolder.getChildFile (juce::String (p.fileName) + ".vstpreset"); }

// The plug-in's own state in a state file the renderer saved.
std::unique_ptr<juce::XmlElement> savedState (const juce::File& file)
{
    juce::MemoryBlock saved;
    if (! file.loadFileAsData (saved))
        return nullptr;
    const auto blob = tolvane::host::toPluginState (saved);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

float savedValue (const juce::XmlElement& state, const char* id)
{
    for (auto* p : state.getChildWithTagNameIterator ("PARAM"))
        if (p->getStringAttribute ("id") == id)
            return (float) p->getDoubleAttribute ("value");
    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace

// Each preset file as a DAW's preset browser applies it, through the
// framework's VST3 hosting of the built bundle: every parameter ends up at the
// preset's value (the table's, or the default where the preset sets none),
// and a "+ samples" preset puts the kit's layers into slots 1 to 6.
TEST (RenderPresets, EachPresetFileGivesItsValuesThroughTheBundle)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare", "snare", 1);
    TolvaneTriggerProcessor fresh;

    for (const auto& preset : tolvane::presets::allPresets())
    {
        SCOPED_TRACE (preset.name);
        ASSERT_TRUE (presetFile (preset).existsAsFile()) << presetFile (preset).getFullPathName();
        const auto stateFile = tmp.dir.getChildFile ("after.state");
        stateFile.deleteFile();
        const auto run = render (tmp.dir, { "--in", "snare.wav", "--quiet", "--preset", presetFile (preset).getFullPathName(),
                                            "--save-state", stateFile.getFullPathName() });
        ASSERT_EQ (run.status, 0) << run.output;
        // Without samples the run goes through the bundle; the kit's samples
        // need the processor in-process, where the renderer sees them load.
        EXPECT_EQ (run.output.contains ("running the processor in-process"), preset.withSamples) << run.output;

        const auto state = savedState (stateFile);
        ASSERT_NE (state, nullptr);
        for (const auto* id : ParamIds::all)
        {
            auto* p = fresh.apvts.getParameter (id);
            const float expected = preset.valueOf (id, p->convertFrom0to1 (p->getDefaultValue()));
            EXPECT_NEAR (savedValue (*state, id), expected, 1.0e-4f) << id;
        }
        EXPECT_EQ (state->getChildByName ("TRIGGER_FINGERPRINT"), nullptr);

        const auto* samples = state->getChildByName ("TRIGGER_SAMPLES");
        ASSERT_NE (samples, nullptr);
        for (auto* e : samples->getChildWithTagNameIterator ("SAMPLE"))
        {
            const int slot = e->getIntAttribute ("slot");
            const int layer = slot / tolvane::presets::kitVariations, variation = slot % tolvane::presets::kitVariations;
            if (! preset.withSamples || slot >= tolvane::presets::kitLayers * tolvane::presets::kitVariations)
            {
                EXPECT_EQ (e->getStringAttribute ("path"), juce::String()) << "slot " << slot;
                continue;
            }
            EXPECT_EQ (e->getStringAttribute ("path"),
                       kitFolder.getChildFile (tolvane::presets::kitFileName (preset.drum->kitDrum, layer, variation)).getFullPathName());
            EXPECT_EQ (e->getIntAttribute ("lo"), tolvane::presets::kitLayerLo[layer]);
            EXPECT_EQ (e->getIntAttribute ("hi"), tolvane::presets::kitLayerHi[layer]);
            EXPECT_EQ (e->getIntAttribute ("loaded"), 1) << "slot " << slot;
        }
    }
}

// The class ID the preset files carry is the one the built bundle's
// component has: the framework's host writes it into a preset of its own.
TEST (RenderPresets, PresetFilesNameTheBundlesComponentClass)
{
    juce::String error;
    auto plugin = tolvane::host::loadPlugin (juce::File (TOLVANE_BUILT_VST3), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    struct PresetOfHost : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { data = client.getPreset(); }
        juce::MemoryBlock data;
    } host;
    plugin->getExtensions (host);
    ASSERT_GE (host.data.getSize(), 40u);
    EXPECT_EQ (juce::String (static_cast<const char*> (host.data.getData()) + 8, 32), tolvane::presets::componentClassId);
}

// A preset file that is damaged or belongs to another plug-in is refused with
// a message that says so, before anything is processed or written; the
// plug-in keeps its settings (the run with a good file afterwards is the
// proof that nothing was left half set, and the output files are not made).
TEST (RenderPresets, ADamagedOrForeignPresetIsRefused)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare", "snare", 1);
    juce::MemoryBlock good;
    ASSERT_TRUE (presetFile (tolvane::presets::allPresets().front()).loadFileAsData (good));
    const auto* bytes = static_cast<const char*> (good.getData());

    auto write = [&] (const char* name, juce::MemoryBlock data)
    {
        const auto f = tmp.dir.getChildFile (name);
        f.replaceWithData (data.getData(), data.getSize());
        return f.getFullPathName();
    };
    auto changed = [&] (size_t at, const char* text)
    {
        auto copy = good;
        memcpy (static_cast<char*> (copy.getData()) + at, text, strlen (text));
        return copy;
    };
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);

    const struct
    {
        const char* what;
        juce::String file;
        const char* expected;
    } cases[] = {
        { "no such file", tmp.dir.getChildFile ("missing.vstpreset").getFullPathName(), "cannot read preset" },
        { "a text file", write ("text.vstpreset", juce::MemoryBlock ("hello", 5)), "not a VST3 preset file" },
        { "another plug-in's class", write ("other.vstpreset", changed (8, "0123456789ABCDEF0123456789ABCDEF")),
          "a preset of another plug-in" },
        { "cut in half", write ("half.vstpreset", juce::MemoryBlock (bytes, good.getSize() / 2)), "damaged" },
        { "its chunk list moved off the end", write ("list.vstpreset", changed (40, "\xff\xff\xff\x7f")), "damaged" },
        { "its state's text scrambled", write ("scrambled.vstpreset", changed (60, "<<<<>>>>")), "damaged" },
        { "no component state in its list", write ("nocomp.vstpreset", changed (listOffset + 8, "Cont")),
          "without a component state" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto out = tmp.dir.getChildFile ("out.txt");
        out.deleteFile();
        const auto run = render (tmp.dir, { "--in", "snare.wav", "--preset", c.file, "--events", out.getFullPathName() });
        EXPECT_EQ (run.status, 1) << run.output;
        EXPECT_TRUE (run.output.contains (c.expected)) << run.output;
        EXPECT_FALSE (out.exists());
    }

    const auto both = render (tmp.dir, { "--in", "snare.wav", "--preset", write ("good.vstpreset", good), "--load-state", "x.state" });
    EXPECT_EQ (both.status, 2) << both.output;
    EXPECT_TRUE (both.output.contains ("give one of them")) << both.output;
}

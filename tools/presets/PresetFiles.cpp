/*
 * Turns preset table entries into the bytes and text that VST3 and LV2 hosts load, and takes VST3
 * ones apart again. Both writers go through allPresets() and get each state from
 * presetPluginState, which sets up a processor, saves it and edits the saved XML. For VST3 that
 * state gains the wrapper's trailer and then the file's header and chunk list; for LV2 it goes
 * into Turtle text as base64. The reading functions undo the VST3 steps in reverse order:
 * readVstPresetFile first, then pluginStateOfComponentState.
 */
#include "presets/PresetFiles.h"

#include "processor/TolvaneTriggerProcessor.h"

namespace tolvane::presets
{
namespace
{
constexpr const char* wrapperTrailerId = "JUCEPrivateData";
// 48 bytes in all: the list offset sits at byte 40, and the component state begins right after it.
constexpr int presetHeaderSize = 4 + 4 + 32 + 8; // "VST3", version, class ID, list offset
constexpr int maxChunkEntries = 128;             // as Steinberg's own reader

juce::String fourCharacters (const void* data) { return juce::String (static_cast<const char*> (data), 4); }

// Little-endian, as the preset format stores its numbers.
int64_t readInt64 (const char* at) { return (int64_t) juce::ByteOrder::littleEndianInt64 (at); }
}

juce::String kitFilePath (const juce::String& kitFolder, const std::string& fileName)
{
    // One backslash anywhere selects the Windows separator. Trimming first avoids a doubled one:
    // "/kit/" and "a.wav" give "/kit/a.wav".
    const auto separator = kitFolder.containsChar ('\\') ? "\\" : "/";
    return kitFolder.trimCharactersAtEnd (separator) + separator + juce::String (fileName);
}

juce::MemoryBlock presetPluginState (const PresetEntry& preset, const juce::String& kitFolder)
{
    // A new processor for each preset, so a parameter the preset doesn't name keeps its default
    // and nothing carries over from the preset before.
    TolvaneTriggerProcessor proc;
    auto set = [&] (const char* id, float value)
    {
        // Table values are in the parameter's own units, while the setter takes 0 to 1. An id the
        // processor doesn't know is skipped.
        if (auto* p = proc.apvts.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    for (const auto& s : preset.drum->settings)
        set (s.id, s.value);
    if (preset.withSamples)
    {
        // Set after the drum's own settings, so these two values win if the table names the same
        // parameters.
        set (ParamIds::sampler, reinforceChoice);
        set (ParamIds::sampleLevel, withSamplesLevel);
        for (int layer = 0; layer < kitLayers; ++layer)
            for (int variation = 0; variation < kitVariations; ++variation)
                proc.setSlotVelocityRange (kitSlot (layer, variation), kitLayerLo[layer], kitLayerHi[layer]);
    }

    juce::MemoryBlock state;
    proc.getStateInformation (state);
    // The paths are edited into the saved XML instead of being loaded through the processor, so
    // the kit need not exist on the machine that makes the presets.
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    jassert (xml != nullptr);
    auto* samples = xml->getChildByName ("TRIGGER_SAMPLES");
    if (! preset.withSamples)
    {
        // A restore leaves a slot it finds no element for as it is.
        xml->removeChildElement (samples, true);
    }
    else
    {
        // Slots 7 and 8 are left out too: they keep what the user put there.
        for (int i = samples->getNumChildElements(); --i >= 0;)
        {
            // The loop runs from the last child down because a removal shifts the children after
            // it.
            auto* e = samples->getChildElement (i);
            const int slot = e->getIntAttribute ("slot", -1);
            if (slot >= kitLayers * kitVariations)
            {
                samples->removeChildElement (e, true);
                continue;
            }
            // Must agree with kitSlot, which placed the velocity ranges above. With two variations
            // per layer, slot 5 is layer 2, variation 1.
            const int layer = slot / kitVariations, variation = slot % kitVariations;
            e->setAttribute ("path", kitFilePath (kitFolder, kitFileName (preset.drum->kitDrum, layer, variation)));
        }
    }
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& pluginState)
{
    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    // The trailer as the wrapper writes it: a zero, its own small tree (the
    // host bypass, off), the tree's size and the identifier at the very end.
    const auto treeStart = out.getDataSize();
    out.writeInt64 (0);
    juce::ValueTree privateData (wrapperTrailerId);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (out);
    // Counts the tree alone, without the zero before it. After a state of 1000 bytes, a 30-byte
    // tree ends at 1038, and 1038 - 1000 - 8 gives 30.
    out.writeInt64 ((juce::int64) (out.getDataSize() - treeStart - sizeof (juce::int64)));
    out << wrapperTrailerId;
    return out.getMemoryBlock();
}

juce::MemoryBlock pluginStateOfComponentState (const juce::MemoryBlock& componentState)
{
    const auto size = componentState.getSize();
    const auto idLength = strlen (wrapperTrailerId);
    const auto* bytes = static_cast<const char*> (componentState.getData());
    // The 16 bytes are the leading zero and the size. A block without the identifier at its end
    // has no trailer to take off and is returned as it is.
    if (size < idLength + 16 || memcmp (bytes + size - idLength, wrapperTrailerId, idLength) != 0)
        return componentState;
    // Read as unsigned, a negative size becomes a huge one and fails the next check, which returns
    // an empty block.
    const auto treeSize = (uint64_t) readInt64 (bytes + size - idLength - 8);
    if (treeSize > size - idLength - 16)
        return {};
    return { bytes, (size_t) (size - idLength - 16 - treeSize) };
}

juce::MemoryBlock makeVstPresetFile (const juce::MemoryBlock& componentState)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (componentClassId, 32);
    // With a state of 1000 bytes the list starts at 1048.
    out.writeInt64 (presetHeaderSize + (juce::int64) componentState.getSize()); // where the list starts
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    // The single entry takes 20 bytes: a four-character id, then offset and length at 8 bytes
    // each. The reader steps through the list by that size.
    out.write ("Comp", 4);
    out.writeInt64 (presetHeaderSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

bool readVstPresetFile (const juce::MemoryBlock& file, const juce::String& classId, juce::MemoryBlock& componentState,
                        juce::String& error)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto size = (int64_t) file.getSize();
    if (size < presetHeaderSize || fourCharacters (bytes) != "VST3")
    {
        error = "not a VST3 preset file";
        return false;
    }
    const juce::String fileClass (bytes + 8, 32);
    if (! fileClass.equalsIgnoreCase (classId))
    {
        // Only hex digits are kept, so stray bytes from a damaged header don't reach the message.
        error = "a preset of another plug-in (class " + fileClass.retainCharacters ("0123456789abcdefABCDEF") + ", not "
                + classId + ")";
        return false;
    }
    const auto listOffset = readInt64 (bytes + 40);
    // The offset is checked before it is used as an address; the 8 bytes are room for "List" and
    // the count.
    if (listOffset < presetHeaderSize || listOffset > size - 8 || fourCharacters (bytes + listOffset) != "List")
    {
        error = "a damaged VST3 preset file: its chunk list is missing or outside the file";
        return false;
    }
    const int count = (int) juce::ByteOrder::littleEndianInt (bytes + listOffset + 4);
    if (count < 1 || count > maxChunkEntries || listOffset + 8 + (int64_t) count * 20 > size)
    {
        error = "a damaged VST3 preset file: its chunk list is cut short";
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        const char* entry = bytes + listOffset + 8 + i * 20;
        if (fourCharacters (entry) != "Comp")
            continue;
        const auto offset = readInt64 (entry + 4), length = readInt64 (entry + 12);
        // Subtracting from size, once offset is known to lie within it, avoids the overflow that
        // offset + length could have with huge values.
        if (offset < presetHeaderSize || length <= 0 || offset > size || length > size - offset)
        {
            error = "a damaged VST3 preset file: its component state lies outside the file";
            return false;
        }
        // The first "Comp" entry wins. On every failure path componentState is left untouched.
        componentState = juce::MemoryBlock (bytes + offset, (size_t) length);
        return true;
    }
    error = "a VST3 preset file without a component state";
    return false;
}

bool writeVst3Presets (const juce::File& folder, const juce::String& kitFolder, juce::String& error)
{
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    for (const auto& preset : allPresets())
    {
        const auto file = folder.getChildFile (juce::String (preset.fileName) + ".vstpreset");
        const auto data = makeVstPresetFile (vst3ComponentState (presetPluginState (preset, kitFolder)));
        // A failure stops the run here; presets already written stay in the folder.
        if (! file.replaceWithData (data.getData(), data.getSize()))
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }
    return true;
}

bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const juce::String& kitFolder,
                      juce::String& error)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (! manifest.existsAsFile())
    {
        error = "no manifest.ttl in " + bundle.getFullPathName();
        return false;
    }

    const juce::String prefixes = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    // The plug-in's LV2 wrapper keeps its whole state as one string, the
    // framework's base64 of the bytes, under this key.
    const auto stateKey = pluginUri + ":StateString";
    juce::String states = prefixes, listing;
    for (const auto& preset : allPresets())
    {
        // Shared by both files, so the manifest and presets.ttl describe a preset under the same
        // URI and label.
        const auto head = "<" + juce::String (preset.lv2Uri()) + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + pluginUri
                          + "> ;\n\trdfs:label \"" + juce::String (preset.name) + "\" ;\n";
        listing << head << "\trdfs:seeAlso <presets.ttl> .\n\n";
        states << head << "\tstate:state [\n\t\t<" << stateKey << "> \""
               << presetPluginState (preset, kitFolder).toBase64Encoding() << "\"\n\t] .\n\n";
    }

    // The manifest is the framework's, rewritten whenever the bundle is
    // linked; the presets' part goes after it, and replaces an earlier one.
    const juce::String marker = "# Factory presets\n";
    // The marker ends in a bare newline, so Windows line ends would hide an earlier listing from
    // the search.
    auto text = manifest.loadFileAsString().replace ("\r\n", "\n");
    if (const int at = text.indexOf (marker); at >= 0)
        text = text.substring (0, at);
    if (! text.endsWith ("\n\n"))
        text << (text.endsWith ("\n") ? "\n" : "\n\n");
    // Everything from the marker on was cut and the blank line before it kept, so running again
    // with the same presets doesn't make the manifest grow.
    text << marker << listing;

    // The states go first: if they can't be written, the manifest isn't touched and gains no
    // entries pointing at them.
    if (! bundle.getChildFile ("presets.ttl").replaceWithText (states, false, false, "\n")
        || ! manifest.replaceWithText (text, false, false, "\n"))
    {
        error = "cannot write the presets into " + bundle.getFullPathName();
        return false;
    }
    return true;
}
} // namespace tolvane::presets

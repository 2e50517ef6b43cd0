#include "Lv2Loading.h"

// How a plug-in is named on the command line is the same on every system;
// only Linux loads what an LV2 name points at.
namespace tolvane::host
{
bool isPluginUri (const juce::String& text)
{
    const auto scheme = text.upToFirstOccurrenceOf (":", false, false);
    // A scheme of one letter is a Windows drive (C:\Users\...), not a URI.
    return text.containsChar (':') && scheme.length() > 1 && ! text.startsWithChar ('/')
           && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.")
           && juce::CharacterFunctions::isLetter (scheme[0]);
}

juce::String pluginUriInBundle (const juce::File& bundle)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");
    if (! manifest.existsAsFile() || manifest.getSize() > (1 << 20))
        return {};

    // The subject of the first "a lv2:Plugin" statement: the manifest names
    // the plug-in by a full URI in angle brackets just before it.
    const auto text = manifest.loadFileAsString();
    for (int at = text.indexOf ("a lv2:Plugin"); at > 0; at = text.indexOf (at + 1, "a lv2:Plugin"))
    {
        const auto before = text.substring (0, at).trimEnd();
        if (! before.endsWithChar ('>'))
            continue;
        const int open = before.lastIndexOfChar ('<');
        const auto uri = before.substring (open + 1, before.length() - 1);
        if (open >= 0 && isPluginUri (uri))
            return uri;
    }
    return {};
}
} // namespace tolvane::host

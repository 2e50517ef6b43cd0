#include "Lv2Loading.h"

#include <cstdlib>
#include <link.h>

namespace tolvane::host
{
namespace
{
// While alive, the user's home folder looks empty to anything that reads
// $HOME, so the framework's search leaves ~/.lv2 out. Only the constructor of
// the LV2 format reads it; the process is restored at once.
class HomeHidden
{
public:
    HomeHidden()
    {
        if (const char* home = std::getenv ("HOME"))
            saved = home;
        if (empty.createDirectory())
            setenv ("HOME", empty.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeHidden()
    {
        if (saved.isNotEmpty())
            setenv ("HOME", saved.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        empty.deleteRecursively();
    }

private:
    juce::String saved;
    juce::File empty = juce::File::createTempFile ("home");
};

// The shared objects the process has loaded whose file is called `name`.
juce::StringArray loadedObjectsNamed (const juce::String& name)
{
    struct Search
    {
        juce::String name;
        juce::StringArray found;
    } search { name, {} };

    dl_iterate_phdr ([] (dl_phdr_info* info, size_t, void* data)
                     {
                         auto& s = *static_cast<Search*> (data);
                         if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
                         {
                             const juce::File f (juce::String::fromUTF8 (info->dlpi_name));
                             if (f.getFileName() == s.name)
                                 s.found.addIfNotAlreadyThere (f.getLinkedTarget().getFullPathName());
                         }
                         return 0;
                     },
                     &search);
    return search.found;
}

juce::File resolved (const juce::File& f) { return f.getLinkedTarget(); }
} // namespace

bool isPluginUri (const juce::String& text)
{
    const auto scheme = text.upToFirstOccurrenceOf (":", false, false);
    return text.containsChar (':') && scheme.isNotEmpty() && ! text.startsWithChar ('/')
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

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::String& bundleOrUri, double sampleRate,
                                                          int blockSize, juce::String& error)
{
    juce::String uri = bundleOrUri;
    juce::File bundle;
    if (! isPluginUri (bundleOrUri))
    {
        bundle = resolved (juce::File (bundleOrUri));
        if (! bundle.getChildFile ("manifest.ttl").existsAsFile())
        {
            error = "no LV2 bundle at " + bundleOrUri + " (a folder with a manifest.ttl)";
            return {};
        }
        uri = pluginUriInBundle (bundle);
        if (uri.isEmpty())
        {
            error = "the LV2 bundle " + bundle.getFullPathName() + " declares no plug-in in its manifest.ttl";
            return {};
        }
    }

    // ~/.lv2 comes first in the search, as in every host: a bundle there is
    // found there, and one elsewhere must not lose to a copy there.
    const auto userFolder = resolved (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".lv2"));
    std::unique_ptr<juce::LV2PluginFormat> format;
    if (bundle == juce::File() || bundle.isAChildOf (userFolder))
    {
        format = std::make_unique<juce::LV2PluginFormat>();
    }
    else
    {
        const HomeHidden home;
        format = std::make_unique<juce::LV2PluginFormat>();
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, uri);
    if (types.isEmpty() && bundle != juce::File())
    {
        // Not in a standard folder (which the check below tells from the
        // given bundle): the bundle's own folder is searched.
        format->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        format->findAllTypesForFile (types, uri);
    }
    if (types.isEmpty())
    {
        error = "no LV2 plug-in " + uri + (bundle == juce::File() ? juce::String (" is installed")
                                                                   : " could be loaded from " + bundle.getFullPathName());
        return {};
    }

    auto instance = format->createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        if (error.isEmpty())
            error = "the LV2 plug-in " + uri + " refused to be created";
        return {};
    }

    if (bundle != juce::File())
    {
        // The binary the host loaded must be the one inside the given bundle.
        juce::StringArray binaries;
        for (const auto& f : bundle.findChildFiles (juce::File::findFiles, false, "*.so"))
            binaries.add (f.getFileName());
        juce::StringArray elsewhere;
        for (const auto& name : binaries)
            for (const auto& path : loadedObjectsNamed (name))
            {
                if (juce::File (path).getParentDirectory() == bundle)
                    return instance;
                elsewhere.add (juce::File (path).getParentDirectory().getFullPathName());
            }

        error = "the LV2 bundle " + bundle.getFullPathName() + " is hidden by another copy of " + uri
                + (elsewhere.isEmpty() ? juce::String() : " at " + elsewhere.joinIntoString (", "))
                + ", which hosts find first; remove that copy or name the plug-in by its URI";
        return {};
    }
    return instance;
}
} // namespace tolvane::host

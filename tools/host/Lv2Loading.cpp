#include "Lv2Loading.h"

#include <cstdlib>
#include <link.h>

namespace tolvane::host
{
namespace
{
// The file a path names once every symbolic link in it is followed.
juce::File realFile (const juce::File& f)
{
    char* real = ::realpath (f.getFullPathName().toRawUTF8(), nullptr);
    if (real == nullptr)
        return f;
    const juce::File result (juce::String::fromUTF8 (real));
    std::free (real);
    return result;
}

// A home folder whose .lv2 holds only `bundle` (a link to it), or nothing
// when no bundle is given. The framework reads the plug-in's files through
// it as long as the plug-in lives, so the folders last until the process ends.
juce::File standInHomeFor (const juce::File& bundle)
{
    static const struct Folders
    {
        juce::File root = juce::File::createTempFile ("lv2-homes");
        Folders() { root.createDirectory(); }
        ~Folders() { root.deleteRecursively (false); }
    } folders;

    const auto home = folders.root.getChildFile (juce::String::toHexString (bundle.getFullPathName().hashCode64()));
    const auto lv2 = home.getChildFile (".lv2");
    if (! lv2.createDirectory())
        return {};
    if (bundle != juce::File())
    {
        const auto link = lv2.getChildFile (bundle.getFileName());
        if (! link.exists() && ! bundle.createSymbolicLink (link, false))
            return {};
    }
    return home;
}

// While alive, $HOME names `home`. Only the constructor of the LV2 format
// reads it; the process gets its own back at once.
class HomeReplaced
{
public:
    explicit HomeReplaced (const juce::File& home)
    {
        if (const char* own = std::getenv ("HOME"))
            saved = own;
        if (home != juce::File())
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~HomeReplaced()
    {
        if (saved.isNotEmpty())
            setenv ("HOME", saved.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
    }

private:
    juce::String saved;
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
                                 s.found.addIfNotAlreadyThere (realFile (f).getFullPathName());
                         }
                         return 0;
                     },
                     &search);
    return search.found;
}

// The number after the first "lv2:NAME" in the bundle's Turtle files, or -1.
int declaredNumber (const juce::File& bundle, const juce::String& name)
{
    for (const auto& ttl : bundle.findChildFiles (juce::File::findFiles, false, "*.ttl"))
    {
        if (ttl.getSize() > (1 << 20))
            continue;
        const auto text = ttl.loadFileAsString();
        const int at = text.indexOf ("lv2:" + name);
        if (at < 0)
            continue;
        const auto value = text.substring (at + name.length() + 4).trimStart().initialSectionContainingOnly ("0123456789");
        if (value.isNotEmpty())
            return value.getIntValue();
    }
    return -1;
}
} // namespace

juce::String lv2PluginVersion (const juce::String& bundleOrUri)
{
    juce::File bundle;
    if (! isPluginUri (bundleOrUri))
        bundle = realFile (juce::File (bundleOrUri));
    else
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        for (const auto& folder : { home.getChildFile (".lv2"), juce::File ("/usr/lib/lv2"), juce::File ("/usr/local/lib/lv2") })
            for (const auto& candidate : folder.findChildFiles (juce::File::findDirectories, false, "*.lv2"))
                if (bundle == juce::File() && pluginUriInBundle (candidate) == bundleOrUri)
                    bundle = candidate;
    }

    const int minor = declaredNumber (bundle, "minorVersion"), micro = declaredNumber (bundle, "microVersion");
    if (bundle == juce::File() || minor < 0 || micro < 0)
        return {};
    return juce::String (minor) + "." + juce::String (micro);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::String& bundleOrUri, double sampleRate,
                                                          int blockSize, juce::String& error)
{
    juce::String uri = bundleOrUri;
    juce::File bundle;
    if (! isPluginUri (bundleOrUri))
    {
        bundle = realFile (juce::File (bundleOrUri));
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
    // found there. A bundle in a system folder is searched for without the
    // user's plug-ins, where a copy in ~/.lv2 would win; any other bundle
    // stands in for ~/.lv2 itself, so that it wins over installed copies.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const bool inUserFolder = bundle.isAChildOf (realFile (home.getChildFile (".lv2")));
    bool inSystemFolder = false;
    for (const auto* folder : { "/usr/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib/lv2", "/usr/local/lib64/lv2" })
        inSystemFolder = inSystemFolder || bundle.getParentDirectory() == realFile (juce::File (folder));

    std::unique_ptr<juce::LV2PluginFormat> format;
    if (bundle == juce::File() || inUserFolder)
    {
        format = std::make_unique<juce::LV2PluginFormat>();
    }
    else
    {
        const HomeReplaced standIn (standInHomeFor (inSystemFolder ? juce::File() : bundle));
        format = std::make_unique<juce::LV2PluginFormat>();
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, uri);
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
                + ", which hosts find first; remove that copy, or name the plug-in by its URI to run it";
        return {};
    }
    return instance;
}
} // namespace tolvane::host

#include "editor/LanguageSetting.h"

namespace
{
constexpr const char* spanishLine = "tooltips=es";
constexpr const char* englishLine = "tooltips=en";
} // namespace

juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("tolvane")
        .getChildFile ("suite-settings.txt");
}

int readLanguageSetting()
{
    const auto file = settingsFile();

    if (! file.existsAsFile())
        return TipLanguage::english;

    return file.loadFileAsString().contains (spanishLine) ? TipLanguage::spanish : TipLanguage::english;
}

bool writeLanguageSetting (int language)
{
    const auto file = settingsFile();
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;

    const juce::String line (language == TipLanguage::spanish ? spanishLine : englishLine);

    // replaceWithText writes a temporary file and moves it over the old one,
    // turning each "\n" into the CR LF the shared file is written with.
    return file.replaceWithText (line + "\n", false, false, "\r\n");
}

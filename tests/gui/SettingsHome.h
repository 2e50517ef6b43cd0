#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "editor/LanguageSetting.h"

namespace gui
{
// Points HOME (and XDG_CONFIG_HOME) at a fresh temporary folder for as long as
// it lives, so that the application data folder, and with it the hover-tip
// settings file, lies inside that folder and no test touches the real user's
// files. Construct it before anything reads the application data folder.
class ScopedSettingsHome
{
public:
    ScopedSettingsHome()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("tolvane-settings-home", {}, false)),
          oldHome (read ("HOME")), oldConfigHome (read ("XDG_CONFIG_HOME"))
    {
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSettingsHome()
    {
        restore ("HOME", oldHome);
        restore ("XDG_CONFIG_HOME", oldConfigHome);
        home.deleteRecursively();
    }

    const juce::File& folder() const noexcept { return home; }

    // True when the settings file really lies inside the temporary folder.
    ::testing::AssertionResult containsTheSettingsFile() const
    {
        if (settingsFile().isAChildOf (home))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the settings file " << settingsFile().getFullPathName()
                                             << " is outside " << home.getFullPathName();
    }

private:
    static std::optional<std::string> read (const char* name)
    {
        if (const char* value = std::getenv (name))
            return std::string (value);
        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    juce::File home;
    std::optional<std::string> oldHome, oldConfigHome;

    JUCE_DECLARE_NON_COPYABLE (ScopedSettingsHome)
};
} // namespace gui

#pragma once

#include <juce_core/juce_core.h>

// The hover-tip language lives outside the plug-in's saved state, in a small
// file shared by every Tolvane plug-in of the user, so that a choice made in
// one project holds in every window opened afterwards.

// 0 English, 1 Spanish: the values TolvaneTooltips keeps and the switch shows.
namespace TipLanguage
{
inline constexpr int english = 0;
inline constexpr int spanish = 1;
} // namespace TipLanguage

// "tolvane/suite-settings.txt" inside the user's application data folder
// (~/.config on Linux, the roaming folder on Windows).
juce::File settingsFile();

// The language the file asks for. Spanish only when the file exists and holds
// "tooltips=es" somewhere; a missing, unreadable or foreign file gives English.
int readLanguageSetting();

// Replaces the whole file with the one line of the language, ended by CR LF,
// creating the folder first when needed. The old file is swapped out only once
// the new text is on disk. Returns false when the folder or the file could not
// be written; the caller keeps its language in memory either way.
bool writeLanguageSetting (int language);

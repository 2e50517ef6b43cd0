#pragma once

#include "fixtures/StateFixtures.h"

#include <vector>

// How a state saved by an earlier release loads in this build, where that
// differs from what the state held when it was saved. A change to what a
// state holds or to how it is read that makes an old state load differently
// needs its line here, next to the code that makes it so: until then the test
// of every release's states fails on it.
struct StateMigration
{
    const char* savedBefore; // applies to the states of every release before this version
    const char* key;         // as in fixtures::StateValues: "param.threshold", "slot3.gain"...
    const char* loadsAs;     // the value loaded now; nullptr when the value is no longer loaded
    const char* why;
};

// None yet: every state since 0.1.0 loads with the values it was saved with.
inline const std::vector<StateMigration> stateMigrations {};

// What a state saved by `version` with `saved` in it loads as in this build.
inline tolvane::fixtures::StateValues migratedValues (tolvane::fixtures::StateValues saved, const juce::String& version)
{
    for (const auto& m : stateMigrations)
        if (tolvane::fixtures::versionBefore (version, m.savedBefore))
        {
            if (m.loadsAs == nullptr)
                saved.erase (m.key);
            else
                saved[m.key] = juce::String::fromUTF8 (m.loadsAs);
        }
    return saved;
}

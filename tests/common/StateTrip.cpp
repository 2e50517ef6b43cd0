// tolvane-state-trip BUNDLE IN OUT
// Restores the state file IN (as the renderer saves it) into the plug-in of
// BUNDLE through the host's calls, as a DAW reopens a session, and writes what
// the plug-in gives back to OUT. Each slot's path is printed with whether its
// sample loaded ("loaded") or not ("missing"). Used to carry states between
// the Linux and the Windows builds: each side runs its own copy on its own
// bundle.
#include "host/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
// Whether every slot whose file exists here has loaded: a missing file fails
// at once, a present one loads on the plug-in's own thread.
bool loadsSettled (juce::AudioProcessor& plugin)
{
    const auto xml = tolvane::host::readPluginStateXml (plugin);
    const auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr;
    if (samples == nullptr)
        return true;
    for (auto* e : samples->getChildIterator())
    {
        const auto path = e->getStringAttribute ("path");
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile()
            && ! e->getBoolAttribute ("loaded"))
            return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: tolvane-state-trip BUNDLE IN OUT\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;

    juce::String error;
    auto plugin = tolvane::host::loadPlugin (juce::String::fromUTF8 (argv[1]), 48000.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "tolvane-state-trip: " << error << "\n";
        return 1;
    }
    plugin->prepareToPlay (48000.0, 512);

    juce::MemoryBlock state;
    if (! juce::File (juce::String::fromUTF8 (argv[2])).loadFileAsData (state) || state.isEmpty())
    {
        std::cerr << "tolvane-state-trip: cannot read " << argv[2] << "\n";
        return 1;
    }
    plugin->setStateInformation (state.getData(), (int) state.getSize());

    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    while (! loadsSettled (*plugin))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            std::cerr << "tolvane-state-trip: the samples the state names were still loading after 20 s\n";
            return 1;
        }
        tolvane::host::pumpMessages (5);
    }

    const auto xml = tolvane::host::readPluginStateXml (*plugin);
    if (xml == nullptr)
    {
        std::cerr << "tolvane-state-trip: the plug-in gave back no state\n";
        return 1;
    }
    if (const auto* samples = xml->getChildByName ("TRIGGER_SAMPLES"))
        for (auto* e : samples->getChildIterator())
            if (const auto path = e->getStringAttribute ("path"); path.isNotEmpty())
                std::cout << "slot " << e->getIntAttribute ("slot") + 1 << ": " << path << ": "
                          << (e->getBoolAttribute ("loaded") ? "loaded" : "missing") << "\n";

    juce::MemoryBlock out;
    plugin->getStateInformation (out);
    if (! juce::File (juce::String::fromUTF8 (argv[3])).replaceWithData (out.getData(), out.getSize()))
    {
        std::cerr << "tolvane-state-trip: cannot write " << argv[3] << "\n";
        return 1;
    }
    plugin->releaseResources();
    return 0;
}

/*
 * Writes the listing to standard output by querying the live instance: its description and
 * properties first, then its buses, then one row for each parameter.
 */
#include "PluginListing.h"

#include "host/PluginHost.h"

#include <iostream>

namespace tolvane::render
{
void listPlugin (juce::AudioPluginInstance& plugin)
{
    const auto d = plugin.getPluginDescription();
    std::cout << "name: " << d.name << "\n"
              << "vendor: " << d.manufacturerName << "\n"
              << "version: " << d.version << "\n"
              << "format: " << d.pluginFormatName << "\n"
              << "category: " << d.category << "\n"
              << "instrument: " << (d.isInstrument ? "yes" : "no") << "\n"
              << "accepts MIDI: " << (plugin.acceptsMidi() ? "yes" : "no") << "\n"
              << "produces MIDI: " << (plugin.producesMidi() ? "yes" : "no") << "\n"
              << "latency: " << plugin.getLatencySamples() << "\n"
              << "tail: " << plugin.getTailLengthSeconds() << " s\n"
              << "programs: " << plugin.getNumPrograms();
    // Two programs print as ("A", "B"): the first name opens the bracket and the last closes it,
    // so a plug-in without programs shows only the count.
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        std::cout << (i == 0 ? " (" : ", ") << "\"" << plugin.getProgramName (i) << "\"" << (i + 1 == plugin.getNumPrograms() ? ")" : "");
    std::cout << "\n";

    for (const bool input : { true, false })
        for (int b = 0; b < plugin.getBusCount (input); ++b)
        {
            const auto* bus = plugin.getBus (input, b);
            std::cout << (input ? "input bus " : "output bus ") << b << ": " << bus->getName() << ", "
                      << bus->getCurrentLayout().getDescription() << (bus->isEnabled() ? "" : " (disabled)") << "\n";
        }

    const auto& params = plugin.getParameters();
    std::cout << "parameters: " << params.size() << "\n";
    for (int i = 0; i < params.size(); ++i)
    {
        auto* p = params[i];
        auto id = host::processorParameterId (*p);
        // The ID from processorParameterId comes first; only when that is empty does the hosted
        // parameter's own ID serve, marked host: to tell the two apart, and a dash stands in when
        // neither exists.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p); id.isEmpty() && hosted != nullptr)
            id = "host:" + hosted->getParameterID();
        if (id.isEmpty())
            id = "-";
        // Padding only widens, so a longer ID pushes the later columns right and is not cut. The
        // default is a raw value that getText turns into display text, and trim drops the space
        // left by an empty label.
        std::cout << juce::String (i + 1).paddedLeft (' ', 3) << "  " << id.paddedRight (' ', 13)
                  << p->getName (64).paddedRight (' ', 22)
                  << " default " << (p->getText (p->getDefaultValue(), 64) + " " + p->getLabel()).trim().quoted()
                  << "  now " << (p->getCurrentValueAsText() + " " + p->getLabel()).trim().quoted()
                  << (p->isAutomatable() ? "" : "  (not automatable)") << "\n";
    }
}
} // namespace tolvane::render

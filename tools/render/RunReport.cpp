/*
 * Turns finished runs into one JSON tree and writes it as the report. writeReport asks buildReport
 * for the tree, which calls entryOf for each input; that in turn adds the learning and AUTO parts
 * when the entry holds them. Entries only point at their runs, so each pointer must be set and its
 * run must stay alive until the tree is built.
 */
#include "RunReport.h"

#include "AutoSummary.h"
#include "SafeFile.h"

namespace tolvane::render
{
namespace
{
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    // The var takes a counted reference to the raw object and frees it with the last one, so no
    // delete is needed.
    auto* o = new juce::DynamicObject();
    for (const auto& [key, value] : fields)
        o->setProperty (key, value);
    return juce::var (o);
}

juce::var array (const juce::StringArray& items)
{
    juce::Array<juce::var> a;
    for (const auto& s : items)
        a.add (s);
    return a;
}

// Rounded to what is worth reading: a float printed in full is mostly noise.
juce::var rounded (double v, int decimals)
{
    // For example, 0.98765 to 2 decimals: 98.765 rounds to 99, giving 0.99.
    const double scale = std::pow (10.0, decimals);
    return std::round (v * scale) / scale;
}

juce::var learningOf (const LearnSummary& s, const juce::File& bleed)
{
    // A var left unassigned prints as null, so "bleed" is null when no bleed file was given.
    juce::var bleedPart;
    if (bleed != juce::File())
    {
        juce::var separating;
        // separatingTo is read on the strength of separatingFrom alone: the two must be set
        // together.
        if (s.separatingFrom)
            separating = object ({ { "from", rounded (*s.separatingFrom, 2) }, { "to", rounded (*s.separatingTo, 2) } });
        bleedPart = object ({ { "input", bleed.getFullPathName() },
                              { "hitsMeasured", s.bleedHits },
                              { "highestSimilarity", s.bleedHits > 0 ? rounded (s.bleedHighest, 4) : juce::var() },
                              { "separatingMatch", separating } });
    }
    return object ({ { "hits", s.learnedHits },
                     { "lowestSimilarity", rounded (s.lowest, 4) },
                     { "medianSimilarity", rounded (s.median, 4) },
                     { "suggestedMatch", rounded (s.suggestedMatch, 2) },
                     { "bleed", bleedPart } });
}

juce::var entryOf (const ReportEntry& e)
{
    const auto& run = *e.run;
    juce::Array<juce::var> hits;
    for (const auto& h : run.hits())
    {
        // Sample 72000 at a rate of 48000 gives a time of 1.5 seconds.
        auto hit = object ({ { "sample", (juce::int64) h.sample },
                             { "time", rounded (h.sample / run.rate(), 6) },
                             { "note", h.note },
                             { "channel", h.channel },
                             { "velocity", h.velocity } });
        // A negative similarity means not measured, and the key is then left out rather than
        // written as null.
        if (h.similarity >= 0.0f)
            hit.getDynamicObject()->setProperty ("similarity", rounded (h.similarity, 4));
        hits.add (hit);
    }

    // Here the keys stay and the value turns null: for a negative rejected count, and for a
    // real-time factor that is not above zero.
    auto entry = object ({
        { "input", run.settings().in.getFullPathName() },
        { "name", run.settings().name() },
        { "plugin", run.runsInProcess() ? "in-process" : "bundle" },
        { "sampleRate", run.rate() },
        { "channels", run.channels() },
        { "seconds", rounded (run.seconds(), 6) },
        { "hits", hits },
        { "counts", object ({ { "accepted", (int) run.hits().size() },
                              { "rejectedAsBleed", run.rejected() >= 0 ? juce::var (run.rejected()) : juce::var() } }) },
        { "latencySamples", run.result().latencySamples },
        { "outputs", array (e.outputs) },
        { "realTimeFactor", run.realTimeFactor() > 0.0 ? rounded (run.realTimeFactor(), 1) : juce::var() },
    });
    if (e.learning)
        entry.getDynamicObject()->setProperty ("learning", learningOf (*e.learning, e.bleed));
    if (e.autoSetup)
        entry.getDynamicObject()->setProperty ("auto", autoSetupReport (*e.autoSetup));
    return entry;
}
} // namespace

juce::var buildReport (const std::vector<ReportEntry>& entries, const juce::StringArray& sharedOutputs)
{
    juce::Array<juce::var> inputs;
    for (const auto& e : entries)
        inputs.add (entryOf (e));
    return object ({ { "inputs", inputs }, { "outputs", array (sharedOutputs) } });
}

bool writeReport (const juce::File& file, const std::vector<ReportEntry>& entries, const juce::StringArray& sharedOutputs,
                  juce::String& error)
{
    // The length is counted in UTF-8 bytes, not characters, or a path with accents would cut the
    // end off the report.
    const auto text = juce::JSON::toString (buildReport (entries, sharedOutputs)) + "\n";
    return writeSafely (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), error);
}
} // namespace tolvane::render

/*
 * Checks the numbers that learning reports, first as bare arithmetic and then through whole
 * renderer runs. The first test feeds short similarity lists to summariseLearning and compares the
 * lowest, the median, the suggested Match and the separating range with hand-worked values. The
 * second learns from one track with another as bleed, then compares the console text, the JSON
 * report and the saved state of that run. Its last two renders load that state, so they depend on
 * the learning run having succeeded first.
 */
#include "RenderFixture.h"

#include "common/Signals.h"
#include "render/LearnSummary.h"
#include "host/PluginHost.h"

using namespace rendertest;
using tolvane::render::summariseLearning;

TEST (LearnSummary, LowestMedianSuggestionAndSeparation)
{
    // With no learned hits the result is empty, so a caller has to test it before reading any
    // field.
    EXPECT_FALSE (summariseLearning ({}, {}));

    // The list is deliberately unsorted: its middle element as given is 0.95, while the median of
    // the sorted values is 0.97.
    auto s = summariseLearning ({ 0.99f, 0.95f, 0.97f }, {});
    ASSERT_TRUE (s);
    EXPECT_EQ (s->learnedHits, 3);
    EXPECT_FLOAT_EQ (s->lowest, 0.95f);
    EXPECT_FLOAT_EQ (s->median, 0.97f);
    EXPECT_FLOAT_EQ (s->suggestedMatch, 0.93f); // the plug-in's own: 0.95 less the margin, rounded down
    EXPECT_EQ (s->bleedHits, 0);
    EXPECT_FALSE (s->separatingFrom);

    // With an even count the median is the mean of the middle two, (0.98 + 0.961) / 2 = 0.9705.
    // The suggestion shows that rounding goes down: 0.961 - 0.015 = 0.946 becomes 0.94, where
    // rounding to nearest would give 0.95.
    s = summariseLearning ({ 0.98f, 0.961f }, {});
    EXPECT_FLOAT_EQ (s->median, 0.9705f);
    EXPECT_FLOAT_EQ (s->suggestedMatch, 0.94f);

    // 0.2 less the margin is 0.185, so the lower limit decides the suggestion here, not the
    // rounding.
    s = summariseLearning ({ 0.2f, 0.9f }, {});
    EXPECT_FLOAT_EQ (s->suggestedMatch, 0.30f); // the lowest setting there is

    // The separating range starts one hundredth above the highest bleed hit, 0.9, and ends at the
    // lowest learned hit, 0.95.
    s = summariseLearning ({ 0.95f, 0.99f }, { 0.5f, 0.9f, 0.7f });
    EXPECT_EQ (s->bleedHits, 3);
    EXPECT_FLOAT_EQ (s->bleedHighest, 0.9f);
    ASSERT_TRUE (s->separatingFrom && s->separatingTo);
    EXPECT_FLOAT_EQ (*s->separatingFrom, 0.91f);
    EXPECT_FLOAT_EQ (*s->separatingTo, 0.95f);

    // One bleed hit at 0.96 scores above the lowest learned hit at 0.95, so no Match can keep all
    // learned hits and reject it; the range is left unset.
    s = summariseLearning ({ 0.95f, 0.99f }, { 0.96f });
    EXPECT_FALSE (s->separatingFrom);
}

// Learning on a clean snare with a kick track as the bleed: the Match the
// renderer suggests is the one the plug-in set when the learning closed, so
// the saved state holds it; it keeps every snare hit and, since it separates
// them, rejects every kick hit, through the bundle, with Match left alone.
TEST (RenderLearn, TheSuggestedMatchKeepsTheDrumAndRejectsTheBleed)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "clean", "clean");
    makeDemo (tmp.dir, "kick", "kick");

    // The later runs give neither threshold nor match, so they rely on this state for both.
    const auto learned = render (tmp.dir, { "--in", "clean.wav", "--learn", "--bleed", "kick.wav", "--save-state",
                                            "snare.state", "--report", "learn.json", "--quiet", "threshold=-24" });
    ASSERT_EQ (learned.status, 0) << learned.output;
    EXPECT_TRUE (learned.output.contains ("similarity of the 10 learned hits to their fingerprint: lowest ")) << learned.output;
    EXPECT_TRUE (learned.output.contains ("(the lowest learned hit less a margin of 0.015; the plug-in sets it when "
                                          "learning closes)")) << learned.output;
    EXPECT_TRUE (learned.output.contains ("bleed kick.wav: 12 hits measured, highest similarity ")) << learned.output;
    EXPECT_TRUE (learned.output.contains ("keeps every learned hit and rejects every bleed hit")) << learned.output;

    const auto learning = juce::JSON::parse (tmp.dir.getChildFile ("learn.json"))["inputs"][0]["learning"];
    const double lowest = learning["lowestSimilarity"], median = learning["medianSimilarity"];
    const double suggested = learning["suggestedMatch"];
    const double bleedHighest = learning["bleed"]["highestSimilarity"];
    EXPECT_EQ ((int) learning["hits"], 10);
    EXPECT_LE (lowest, median);
    EXPECT_LT (suggested, lowest);
    // The margin takes 0.015 and rounding down to a hundredth takes less than 0.01, so the
    // suggestion lies at most 0.025 below the lowest hit; the extra 0.0001 allows for
    // floating-point error.
    EXPECT_GT (suggested, lowest - 0.0251);
    EXPECT_LT (bleedHighest, (double) learning["bleed"]["separatingMatch"]["from"]);
    EXPECT_LE ((double) learning["bleed"]["separatingMatch"]["to"], lowest);
    EXPECT_TRUE (learned.output.contains ("suggested Match: " + juce::String (suggested, 2))) << learned.output;

    juce::MemoryBlock saved;
    ASSERT_TRUE (tmp.dir.getChildFile ("snare.state").loadFileAsData (saved));
    const auto blob = tolvane::host::toPluginState (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* matchParam = xml->getChildByAttribute ("id", "match");
    ASSERT_NE (matchParam, nullptr);
    EXPECT_NEAR (matchParam->getDoubleAttribute ("value"), suggested, 1.0e-6);

    // The newline in the expected text ends the number, so a count such as 100 cannot pass for 10.
    const auto drum = render (tmp.dir, { "--in", "clean.wav", "--load-state", "snare.state", "--quiet", "fingerprint=On" });
    EXPECT_TRUE (drum.output.contains ("hits: 10\n")) << drum.output;
    // The learning run measured 12 hits in this same track, so a count of 0 means they were
    // rejected, not that the track had none to find.
    const auto bleed = render (tmp.dir, { "--in", "kick.wav", "--load-state", "snare.state", "--quiet", "fingerprint=On" });
    EXPECT_TRUE (bleed.output.contains ("hits: 0\n")) << bleed.output;
}

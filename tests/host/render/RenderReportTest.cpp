/*
 * Compares the JSON report of a run with what the same run wrote to its event list and printed on
 * the console. One test goes through the built bundle, where no similarity or bleed count is
 * available; the other runs the processor in-process with a learned fingerprint, where both are.
 * They share a helper that pairs the report's hits with the note-ons of the event list, in order.
 */
#include "RenderFixture.h"

#include "common/Signals.h"

using namespace rendertest;

namespace
{
// The report's hits against the note-ons of the --events file of the same run,
// `expectedHits` of them.
void expectHitsEqualEvents (const juce::var& entry, const juce::File& events, int expectedHits, bool similarityMeasured,
                            double rate)
{
    // Only real note-ons count as hits: the mask drops the channel, so 0x99 passes as 0x90, and a
    // velocity of 0 is left out because MIDI treats it as a note-off.
    std::vector<Event> noteOns;
    for (const auto& e : readEventList (events))
        if (e.bytes.size() == 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0)
            noteOns.push_back (e);

    const auto hits = entry["hits"];
    // These have to be fatal checks, since the loop indexes noteOns by the report's hit count.
    ASSERT_EQ (hits.size(), (int) noteOns.size());
    ASSERT_EQ (hits.size(), expectedHits);
    for (int i = 0; i < hits.size(); ++i)
    {
        const auto& e = noteOns[(size_t) i];
        EXPECT_EQ ((juce::int64) hits[i]["sample"], e.sample);
        // At 48 kHz sample 24000 is 0.5 s. The tolerance of a microsecond is well below one
        // sample, about 20.8 microseconds.
        EXPECT_NEAR ((double) hits[i]["time"], (double) e.sample / rate, 1.0e-6);
        EXPECT_EQ ((int) hits[i]["note"], e.bytes[1]);
        // The status byte holds channels as 0 to 15 and the report as 1 to 16, so 0x99 has to be
        // reported as channel 10.
        EXPECT_EQ ((int) hits[i]["channel"], (e.bytes[0] & 0x0F) + 1);
        EXPECT_EQ ((int) hits[i]["velocity"], e.bytes[2]);
        // An unmeasured similarity has to be absent from the hit, not present as zero.
        EXPECT_EQ (hits[i].hasProperty ("similarity"), similarityMeasured);
    }
    EXPECT_EQ ((int) entry["counts"]["accepted"], hits.size());
    EXPECT_GT ((double) entry["realTimeFactor"], 0.0);
    // The event list comes first because both callers request no other output besides the report
    // itself.
    EXPECT_EQ (entry["outputs"][0].toString(), events.getFullPathName());
}

// Parsing stops at the first character after the digits. A missing label gives an empty string and
// so 0, which means a comparison only proves something when the expected number is not 0.
int numberAfter (const juce::String& output, const juce::String& label)
{
    return output.fromFirstOccurrenceOf (label, false, false).getIntValue();
}
} // namespace

TEST (RenderReport, ThroughTheBundleItsHitsEqualTheEventList)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare");
    const auto run = render (tmp.dir, { "--in", "snare.wav", "--events", "hits.txt", "--report", "run.json",
                                        "--block", "0-600", "threshold=-24", "align=On" });
    ASSERT_EQ (run.status, 0) << run.output;

    const auto report = juce::JSON::parse (tmp.dir.getChildFile ("run.json"));
    ASSERT_EQ (report["inputs"].size(), 1);
    const auto entry = report["inputs"][0];
    expectHitsEqualEvents (entry, tmp.dir.getChildFile ("hits.txt"), 10, false, 48000.0); // the demo's 10 snares
    EXPECT_EQ (entry["plugin"].toString(), "bundle");
    EXPECT_TRUE (entry["counts"]["rejectedAsBleed"].isVoid()); // a host cannot see it
    // Align adds 2 ms, and 0.002 x 48000 = 96. Fixing the value here also keeps the next check
    // from passing on two zeros.
    EXPECT_EQ ((int) entry["latencySamples"], 96);
    EXPECT_EQ ((int) entry["latencySamples"], numberAfter (run.output, "latency: "));
    EXPECT_EQ ((double) entry["sampleRate"], 48000.0);
    EXPECT_EQ (entry["input"].toString(), tmp.dir.getChildFile ("snare.wav").getFullPathName());
}

TEST (RenderReport, WithAFingerprintEveryHitCarriesItsSimilarity)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "clean", "clean");
    makeDemo (tmp.dir, "bleed", "bleed");
    ASSERT_EQ (render (tmp.dir, { "--in", "clean.wav", "--learn", "--save-state", "snare.state", "threshold=-24" }).status, 0);

    // The in-process run is needed for the similarities and the bleed count. Match is given
    // outright, so the bound checked on each hit below does not depend on what the learning
    // suggested.
    const auto run = render (tmp.dir, { "--in", "bleed.wav", "--in-process", "--load-state", "snare.state", "--events",
                                        "hits.txt", "--report", "run.json", "threshold=-24", "fingerprint=On", "match=0.98" });
    ASSERT_EQ (run.status, 0) << run.output;

    const auto entry = juce::JSON::parse (tmp.dir.getChildFile ("run.json"))["inputs"][0];
    expectHitsEqualEvents (entry, tmp.dir.getChildFile ("hits.txt"), 10, true, 48000.0);
    EXPECT_EQ (entry["plugin"].toString(), "in-process");
    for (int i = 0; i < entry["hits"].size(); ++i)
        EXPECT_GE ((double) entry["hits"][i]["similarity"], 0.98);
    // Every other strike of the bleed track: 34 in all, the 10 snares kept.
    const int rejected = entry["counts"]["rejectedAsBleed"];
    EXPECT_EQ (rejected, 24);
    EXPECT_EQ (rejected, numberAfter (run.output, "rejected as bleed: "));
}

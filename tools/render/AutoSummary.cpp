/*
 * Puts the outcome of one AUTO run into words for a person and into a JSON-like tree for the
 * report. The public functions are independent of each other: each reads the same AutoSetupResult,
 * changes nothing in it and keeps no state, so they can be called in any order. The text and the
 * tree share fields but not their rounding, which the small helpers at the top settle. A figure
 * that was not measured is left out of the text, and a similarity that was not measured becomes
 * null in the tree.
 */
#include "AutoSummary.h"

namespace tolvane::render
{
namespace
{
juce::String db (float v) { return juce::String (v, 1) + " dB"; }
// Whole milliseconds are shown without decimals and others with one: 30 gives "30 ms", 12.5 gives
// "12.5 ms".
juce::String ms (float v) { return juce::String (v, v == std::round (v) ? 0 : 1) + " ms"; }
juce::String hz (float v) { return juce::String (juce::roundToInt (v)) + " Hz"; }

juce::var roundedTo (double v, int decimals)
{
    // Rounds by scaling, so 0.8765 at 2 decimals becomes 87.65, then 88, then 0.88. The result
    // stays a number in the report, not a string.
    const double scale = std::pow (10.0, decimals);
    return std::round (v * scale) / scale;
}

juce::var similarityOrNull (float s)
{
    // A negative similarity means there is none; the empty var is written as null in JSON, so a
    // reader cannot take it for a very low match.
    return s >= 0.0f ? roundedTo (s, 4) : juce::var();
}

const char* failureName (AutoSetupFailure f)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a failure is added. The return after the switch serves values outside the enumeration.
    switch (f)
    {
        case AutoSetupFailure::none: return "none";
        case AutoSetupFailure::silence: return "silence";
        case AutoSetupFailure::tooFewHits: return "tooFewHits";
        case AutoSetupFailure::floorTooHot: return "floorTooHot";
        case AutoSetupFailure::noDominantDrum: return "noDominantDrum";
        case AutoSetupFailure::interrupted: return "interrupted";
    }
    return "none";
}
} // namespace

juce::String describeAutoSetup (const AutoSetupResult& r)
{
    // Nothing better found is an outcome, not a failure: it says what stays.
    juce::String s = r.keptCurrent ? "found nothing better than the settings as they are and kept them: " : "";
    s << "threshold " + db (r.thresholdDb) + ", max level " + db (r.maxLevelDb) + ", retrigger "
                     + ms (r.retriggerMs);
    // The similarities and the window explain the bleed decision, so they are printed just when it
    // is on.
    if (r.rejectBleed)
        s << ", reject bleed on (match " << juce::String (r.matchMin, 2) << "; own hits from "
          << juce::String (r.leastOwnSimilarity, 3) << ", the rest up to " << juce::String (r.mostOtherSimilarity, 3)
          << "), fingerprint window " << ms (r.fingerprintWindowMs);
    else
        s << ", reject bleed off";
    s << (r.filtersChanged ? ", filters set to " : ", filters kept at ") << hz (r.lowCutHz) << " - "
      << hz (r.highCutHz);
    s << ": " << r.ownHits << " own hits (" << db (r.softestOwnDb) << " to " << db (r.loudestDb) << "), " << r.otherHits
      << " others";
    // Without other hits there is no loudest one to quote, so its level is left out; the report
    // writes null in the same case.
    if (r.otherHits > 0)
        s << " (up to " << db (r.loudestOtherDb) << ")";
    s << ", floor " << db (r.floorDb) << ", " << juce::String (r.secondsHeard, 1) << " s heard";
    // A negative agreementBefore means there was nothing to compare with, and it silences both
    // figures: agreementAfter has no test of its own.
    if (r.agreementBefore >= 0.0f)
        s << "; agreement with the strokes heard " << juce::String (r.agreementBefore, 2) << " as they were, "
          << juce::String (r.agreementAfter, 2) << " as left";
    if (r.nothingFoundBefore)
        s << " (the settings as they were sent a note on none of them: if the drum was not playing, what AUTO "
             "took for it is another drum's bleed)";
    return s;
}

juce::String autoFailureReason (const AutoSetupResult& r)
{
    // The sentences have no capital and no full stop, so a caller can set them after words of its
    // own.
    switch (r.failure)
    {
        case AutoSetupFailure::silence:
            return "it heard no hit";
        case AutoSetupFailure::tooFewHits:
            return "it heard too few hits of one drum (" + juce::String (r.ownHits) + ") to set anything from";
        case AutoSetupFailure::floorTooHot:
            return "the loudest hit (" + db (r.loudestDb) + ") is less than 12 dB over the noise floor ("
                   + db (r.floorDb) + ")";
        case AutoSetupFailure::noDominantDrum:
            return "no one drum stands out from the others (an overhead or room track?)";
        case AutoSetupFailure::interrupted:
            return "the listening was interrupted";
        case AutoSetupFailure::none:
            break;
    }
    // Reached when the result carries no failure, so the caller still gets a sentence and not an
    // empty string.
    return "it could not decide";
}

juce::var autoSetupReport (const AutoSetupResult& r)
{
    // A DynamicObject is reference-counted: this raw pointer has no owner until it is wrapped in a
    // var further down, so nothing may return in between.
    auto* heard = new juce::DynamicObject();
    heard->setProperty ("seconds", roundedTo (r.secondsHeard, 3));
    heard->setProperty ("hits", r.hitsHeard);
    heard->setProperty ("ownHits", r.ownHits);
    heard->setProperty ("otherHits", r.otherHits);
    heard->setProperty ("floorDb", roundedTo (r.floorDb, 1));
    heard->setProperty ("loudestDb", roundedTo (r.loudestDb, 1));
    heard->setProperty ("softestOwnDb", roundedTo (r.softestOwnDb, 1));
    heard->setProperty ("loudestOtherDb", r.otherHits > 0 ? roundedTo (r.loudestOtherDb, 1) : juce::var());
    heard->setProperty ("leastOwnSimilarity", similarityOrNull (r.leastOwnSimilarity));
    heard->setProperty ("mostOtherSimilarity", similarityOrNull (r.mostOtherSimilarity));

    // Stays empty, null in JSON, unless AUTO succeeded. The key "set" is written either way, so a
    // reader can test its value and need not look for the key.
    juce::var set;
    if (r.succeeded)
    {
        auto* s = new juce::DynamicObject();
        set = juce::var (s);
        s->setProperty ("threshold", roundedTo (r.thresholdDb, 1));
        s->setProperty ("maxLevel", roundedTo (r.maxLevelDb, 1));
        s->setProperty ("retrigger", roundedTo (r.retriggerMs, 1));
        s->setProperty ("fingerprint", r.rejectBleed);
        s->setProperty ("match", roundedTo (r.matchMin, 2));
        s->setProperty ("fpWindow", roundedTo (r.fingerprintWindowMs, 1));
        s->setProperty ("lowCut", roundedTo (r.lowCutHz, 0));
        s->setProperty ("highCut", roundedTo (r.highCutHz, 0));
        s->setProperty ("filtersChanged", r.filtersChanged);
        s->setProperty ("keptCurrent", r.keptCurrent);
        s->setProperty ("agreementBefore", roundedTo (r.agreementBefore, 3));
        s->setProperty ("nothingFoundBefore", r.nothingFoundBefore);
        s->setProperty ("agreementAfter", roundedTo (r.agreementAfter, 3));
    }

    auto* o = new juce::DynamicObject();
    o->setProperty ("succeeded", r.succeeded);
    o->setProperty ("failure", failureName (r.failure));
    o->setProperty ("heard", juce::var (heard));
    o->setProperty ("set", set);
    // This var takes ownership of the outer object, which in turn holds the nested ones through
    // their own vars.
    return juce::var (o);
}
} // namespace tolvane::render

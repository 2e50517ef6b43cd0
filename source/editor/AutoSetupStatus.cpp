/*
 * Builds the one-line Spanish report of an AUTO run by joining StatusTexts pieces with numbers
 * from the result. Failure is tested first, then settings kept, and what remains is reported as a
 * change; whyNothing supplies the reason for a failure. Levels and frequencies pass through
 * formatters that replace non-finite values before rounding.
 */
#include "editor/AutoSetupStatus.h"

#include "editor/EditorTexts.h"

#include <cmath>

namespace
{
// The pieces hold accented letters, which a plain char pointer given to juce::String would not
// decode as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// A value to a tenth, without ".0".
juce::String tenths (float v)
{
    // Rounding comes before the whole-number test, so 2.96 becomes 3.0 and prints "3", not "3.0".
    const auto rounded = std::round ((double) v * 10.0) / 10.0;
    if (std::abs (rounded - std::round (rounded)) < 1.0e-6)
        return juce::String ((int) std::round (rounded));
    return juce::String (rounded, 1);
}

juce::String whyNothing (const AutoSetupResult& r)
{
    using namespace StatusTexts;
    switch (r.failure)
    {
        case AutoSetupFailure::silence:
            return utf8 (autoSilence);
        case AutoSetupFailure::tooFewHits:
            return utf8 (autoTooFewHits) + juce::String (r.hitsHeard) + utf8 (autoTooFewHitsEnd);
        case AutoSetupFailure::floorTooHot:
            return utf8 (autoFloorTooHot) + autoSetupDecibels (r.floorDb) + utf8 (autoFloorTooHotEnd);
        case AutoSetupFailure::noDominantDrum:
            return utf8 (autoNoDominantDrum);
        case AutoSetupFailure::interrupted:
            return utf8 (autoInterrupted);
        case AutoSetupFailure::none:
            break;
    }
    // Reached by `none`, or by a value outside the cases above.
    return utf8 (autoUnknown);
}
} // namespace

juce::String autoSetupDecibels (float db)
{
    if (! std::isfinite (db))
        db = -100.0f;
    // The sign is dropped before rounding and restored by looking at the text: -0.04 gives "0 dB",
    // -3.46 gives "−3.5 dB".
    const auto text = tenths (std::abs (db)) + " dB";
    // "−0 dB" is no level anyone reads.
    return db < 0.0f && text != "0 dB" ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) + text : text;
}

juce::String autoSetupFrequency (float hz)
{
    if (! std::isfinite (hz))
        hz = 0.0f;
    // From 999.5 whole hertz would round to "1000 Hz"; this gives "1 kHz" instead.
    if (hz >= 999.5f)
        return tenths (hz / 1000.0f) + " kHz";
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

juce::String autoSetupStatusText (const AutoSetupResult& r)
{
    using namespace StatusTexts;
    if (! r.succeeded)
        return utf8 (autoFailed) + whyNothing (r);

    if (r.keptCurrent)
        return utf8 (autoKept) + utf8 (autoOwnHits) + juce::String (r.ownHits) + utf8 (autoOwnHitsWord)
               + (r.otherHits > 0 ? juce::String (r.otherHits) + utf8 (autoOtherHits) : utf8 (autoNoOtherHits)) + ".";

    auto text = utf8 (autoDone) + autoSetupDecibels (r.thresholdDb) + utf8 (autoMaxLevel)
                + autoSetupDecibels (r.maxLevelDb) + utf8 (autoRetrigger) + juce::String (juce::roundToInt (r.retriggerMs))
                + " ms";
    if (r.filtersChanged)
        text << utf8 (autoFilters) << autoSetupFrequency (r.lowCutHz) << utf8 (autoFiltersTo)
             << autoSetupFrequency (r.highCutHz);
    // The piece opens a parenthesis that " ms)" closes.
    if (r.rejectBleed)
        text << utf8 (autoRejectBleed) << juce::String (r.matchMin, 2) << utf8 (autoWindow)
             << tenths (r.fingerprintWindowMs) << " ms)";
    else
        text << utf8 (autoNoRejectBleed);

    text << utf8 (autoOwnHits) << juce::String (r.ownHits) << utf8 (autoOwnHitsWord)
         << (r.otherHits > 0 ? juce::String (r.otherHits) + utf8 (autoOtherHits) : utf8 (autoNoOtherHits));
    // This piece starts with the full stop that ends the hit counts.
    if (r.nothingFoundBefore)
        text << utf8 (autoNothingBefore);
    return text;
}

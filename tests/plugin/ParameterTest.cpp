/*
 * Holds the processor's parameters against values written out by hand: their order, texts and
 * defaults, then ranges, steps and note names, without running audio. Order matters beyond the
 * host's list, because the table here, ParamIds::all and the fields of RawParameters are matched
 * by index: a parameter inserted in one needs the same place in the others. The last test ties the
 * defaults declared in RawParameters to those of the layout, so the two cannot drift apart
 * unnoticed.
 */
#include "plugin/ProcessorFixture.h"

#include "processor/NoteText.h"

#include <array>
#include <cstring>

namespace
{
// Defaults are compared as displayed text, so a change in rounding or formatting fails as well as
// a change in value.
struct Expected
{
    const char* id;
    const char* name;
    const char* defaultText; // the framework's default text, label apart
    const char* label;
};

// The table the host lists, in order.
const Expected table[] = {
    { "threshold", "Threshold", "-30.0", "dB" },
    { "maxLevel", "Max Level", "-6.0", "dB" },
    { "scan", "Scan", "2.0", "ms" },
    { "retrigger", "Retrigger", "35", "ms" },
    { "lowCut", "Low Cut", "60", "Hz" },
    { "highCut", "High Cut", "14000", "Hz" },
    { "listen", "Listen Detection", "Off", "" },
    { "onset", "Attack Rise", "5.1", "dB" },
    { "fingerprint", "Reject Bleed", "Off", "" },
    { "match", "Match", "0.80", "" },
    { "fpWindow", "Fingerprint Window", "12.0", "ms" },
    { "minVel", "Min Velocity", "20", "" },
    { "maxVel", "Max Velocity", "127", "" },
    { "curve", "Velocity Curve", "0.00", "" },
    { "fixedVel", "Fixed Velocity", "Off", "" },
    { "note", "Note", "D2 (38)", "" },
    { "channel", "Channel", "10", "" },
    { "noteLen", "Note Length", "40", "ms" },
    { "midiIn", "MIDI In", "Off", "" },
    { "sampler", "Sampler", "Off", "" },
    { "sampleLevel", "Sample Level", "0.0", "dB" },
    { "origLevel", "Original Level", "0.0", "dB" },
    { "velSens", "Velocity Sensitivity", "60", "%" },
    { "align", "Align Original", "Off", "" },
    { "choke", "Choke", "Off", "" },
    { "polarity", "Invert Polarity", "Off", "" },
    { "sampleOffset", "Sample Offset", "0.0", "ms" },
    { "capLength", "Capture Length", "500", "ms" },
    { "capLayers", "Capture Layers", "3", "" },
    { "capRR", "Capture Round-Robin", "2", "" },
    { "outputTrim", "Output", "0.0", "dB" },
    { "bypass", "Bypass", "Off", "" },
};
} // namespace

TEST (Parameters, LayoutOrderNamesLabelsAndDefaults)
{
    TolvaneTriggerProcessor proc;
    const auto& params = proc.getParameters();
    // A wrong count ends the test here, before the loop indexes the parameters and the table up to
    // 31.
    ASSERT_EQ (params.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        // The list holds base-class pointers, which have no paramID; the cast gives access to it.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, table[i].id) << i;
        EXPECT_EQ (p->getParameterID().isEmpty(), false);
        EXPECT_EQ (p->getName (64), table[i].name) << table[i].id;
        EXPECT_EQ (p->getLabel(), table[i].label) << table[i].id;
        // Both getDefaultValue and getText work in the 0..1 range, so no conversion is needed
        // between them.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 64), table[i].defaultText) << table[i].id;
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << table[i].id;
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_EQ (juce::String (ParamIds::all[i]), table[i].id);
    }

    EXPECT_EQ (proc.apvts.state.getType().toString(), "PARAMETERS");
}

TEST (Parameters, RangesSkewsAndSteps)
{
    TolvaneTriggerProcessor proc;
    auto* retrigger = proc.apvts.getParameter ("retrigger");
    // Skew 0.5: the middle of the travel is 5 + 245 x 0.25 = 66.25, snapped to 66 ms.
    EXPECT_FLOAT_EQ (retrigger->convertFrom0to1 (0.5f), 66.0f);
    EXPECT_EQ (retrigger->getText (0.5f, 64), "66");

    auto* lowCut = proc.apvts.getParameter ("lowCut");
    // A skew below 1 gives low values more of the travel: at 0.4 the middle lies 0.5^2.5, about
    // 0.18, of the way up the range.
    EXPECT_FLOAT_EQ (lowCut->getNormalisableRange().skew, 0.4f);
    EXPECT_FLOAT_EQ (proc.apvts.getParameter ("noteLen")->getNormalisableRange().skew, 0.5f);
    EXPECT_FLOAT_EQ (proc.apvts.getParameter ("threshold")->getNormalisableRange().interval, 0.1f);

    for (const char* id : { "capLayers", "capRR" })
    {
        auto* p = proc.apvts.getParameter (id);
        std::set<int> seen;
        // These 101 positions must yield the four whole numbers and nothing else, so each is
        // reachable and neither end gives 0 or 5.
        for (int k = 0; k <= 100; ++k)
            seen.insert ((int) p->convertFrom0to1 ((float) k / 100.0f));
        EXPECT_EQ (seen, (std::set<int> { 1, 2, 3, 4 })) << id;
    }

    auto* midiIn = dynamic_cast<juce::AudioParameterChoice*> (proc.apvts.getParameter ("midiIn"));
    auto* sampler = dynamic_cast<juce::AudioParameterChoice*> (proc.apvts.getParameter ("sampler"));
    ASSERT_NE (midiIn, nullptr);
    ASSERT_NE (sampler, nullptr);
    // A choice's value is its index in this list, so the order carries meaning: 2 is Any for MIDI
    // In and Replace for Sampler.
    EXPECT_EQ (midiIn->choices, juce::StringArray ({ "Off", "Note", "Any" }));
    EXPECT_EQ (sampler->choices, juce::StringArray ({ "Off", "Reinforce", "Replace" }));
}

// Octaves start at C-1 for note 0, so 38 = 3 x 12 + 2 is a D, three octaves above -1.
TEST (Parameters, NoteText)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "C-1 (0)" }, { 38, "D2 (38)" }, { 60, "C4 (60)" }, { 61, "C#4 (61)" }, { 127, "G9 (127)" },
    };
    TolvaneTriggerProcessor proc;
    auto* note = proc.apvts.getParameter ("note");
    for (const auto& [n, text] : cases)
    {
        EXPECT_EQ (noteText (n), text);
        // getText expects a 0..1 position, so the note number is converted first.
        EXPECT_EQ (note->getText (note->convertTo0to1 ((float) n), 3), text); // the length limit is ignored
    }
    // Typed text is parsed as a plain number.
    EXPECT_FLOAT_EQ (note->convertFrom0to1 (note->getValueForText ("36")), 36.0f);
}

TEST (Parameters, TheBlockSnapshotsDefaultsAreTheLayouts)
{
    // RawParameters keeps its fields in layout order; seen as an array, field i
    // belongs to ParamIds::all[i].
    static_assert (sizeof (RawParameters) == sizeof (float) * ParamIds::count);
    // The size check above rules out padding and a missing or extra field, so the byte copy fills
    // the array exactly.
    auto asArray = [] (const RawParameters& r)
    {
        std::array<float, ParamIds::count> a;
        std::memcpy (a.data(), &r, sizeof (r));
        return a;
    };

    // Each parameter's value reaches its own field.
    std::array<float, ParamIds::count> distinct;
    // The values run from 0.5 to 31.5 with no two alike, so swapped fields show up, and a float
    // holds each exactly, so equality can be strict. Many lie outside their parameter's range
    // (bypass gets 31.5), so they must pass through unclamped.
    for (int i = 0; i < ParamIds::count; ++i)
        distinct[(size_t) i] = 0.5f + (float) i;
    EXPECT_EQ (asArray (TolvaneTriggerProcessor::rawParametersFrom (distinct)), distinct);

    // The values written into RawParameters are the layout's defaults.
    TolvaneTriggerProcessor proc;
    const auto fromLayout = asArray (proc.defaultRawParameters());
    const auto declared = asArray (RawParameters {});
    for (int i = 0; i < ParamIds::count; ++i)
    {
        auto* p = proc.apvts.getParameter (ParamIds::all[i]);
        EXPECT_EQ (fromLayout[(size_t) i], p->convertFrom0to1 (p->getDefaultValue())) << ParamIds::all[i];
        // The comparison is exact: a default edited in the layout alone, or in RawParameters
        // alone, fails here under that parameter's id.
        EXPECT_EQ (declared[(size_t) i], fromLayout[(size_t) i]) << ParamIds::all[i];
    }
}

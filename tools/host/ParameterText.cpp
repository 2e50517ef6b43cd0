/*
 * Turns a typed value into the 0..1 number a host expects, or into an error message that says what
 * would be accepted. parseParameterText builds a throwaway processor with the plug-in's parameter
 * layout, looks the parameter up in it and then branches on its type: choice, switch, whole number
 * or continuous. The type decides both how the text is read and which message a refusal gives.
 * Nothing is kept between calls, and the parameter pointers live only as long as that local
 * processor.
 */
#include "ParameterText.h"

#include "processor/TolvaneTriggerProcessor.h"

#include <cmath>
#include <cstdlib>

namespace tolvane::host
{
namespace
{
// The plug-in's parameter layout with nothing else around it: no loader, no
// timer of the plug-in's own. It answers what a value may be.
class LayoutHolder final : public juce::AudioProcessor
{
public:
    LayoutHolder() : apvts (*this, nullptr, "PARAMETERS", TolvaneTriggerProcessor::createParameterLayout()) {}

    // An exact ID wins; after that the first entry of ParamIds::all whose name or ID matches in
    // any case is taken. Each of those IDs has to exist in the layout, as the lookup's result is
    // used at once.
    juce::RangedAudioParameter* find (const juce::String& idOrName)
    {
        if (auto* p = apvts.getParameter (idOrName))
            return p;
        for (const char* id : ParamIds::all)
        {
            auto* p = apvts.getParameter (id);
            if (p->getName (256).equalsIgnoreCase (idOrName) || juce::String (id).equalsIgnoreCase (idOrName))
                return p;
        }
        return nullptr;
    }

    const juce::String getName() const override { return "layout"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioProcessorValueTreeState apvts;
};

// Writes three decimals, then cuts the trailing zeros and a bare point: -24.000 becomes -24 and
// 0.500 becomes 0.5. A tiny negative that rounds to -0.000 ends as 0.
juce::String plainNumber (double v)
{
    auto s = juce::String (v, 3);
    if (s.containsChar ('.'))
        s = s.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return s == "-0" ? juce::String ("0") : s;
}

juce::String listOf (const juce::StringArray& items)
{
    if (items.size() < 2)
        return items.joinIntoString ({});
    return items.joinIntoString (", ", 0, items.size() - 1) + " or " + items[items.size() - 1];
}

// The return value tells whether the word was understood, and `on` carries its meaning: "off"
// returns true with `on` false.
bool readBool (const juce::String& text, bool& on)
{
    for (const char* s : { "on", "yes", "true", "1" })
        if (text.equalsIgnoreCase (s))
            return (on = true);
    for (const char* s : { "off", "no", "false", "0" })
        if (text.equalsIgnoreCase (s))
            return ! (on = false);
    return false;
}
} // namespace

bool readNumber (const juce::String& text, double& value)
{
    const auto s = text.trim().toStdString();
    if (s.empty())
        return false;
    char* end = nullptr;
    value = std::strtod (s.c_str(), &end);
    // strtod stops at the first character it cannot use, so it has to have reached the end of the
    // text: 12abc stops after 12 and fails. `value` is written even when the result is false.
    return end == s.c_str() + s.size() && std::isfinite (value);
}

bool parseParameterText (const juce::String& idOrName, const juce::String& text, ParameterSetting& out,
                         juce::String& error)
{
    LayoutHolder layout;
    auto* p = layout.find (idOrName.trim());
    if (p == nullptr)
    {
        error = "unknown parameter \"" + idOrName + "\" (--list shows every parameter)";
        return false;
    }

    const auto given = text.trim();
    // Filled in before the value is checked, so a refused value still leaves the ID and the text
    // in `out`.
    out.id = p->getParameterID();
    out.given = given;
    const auto what = "bad value for " + out.id + " (" + p->getName (64) + "): \"" + given + "\"";

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
    {
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].equalsIgnoreCase (given))
            {
                // The range maps the index of the choice: the second of three choices gives 0.5.
                out.normalised = choice->convertTo0to1 ((float) i);
                return true;
            }
        error = what + "; it takes " + listOf (choice->choices);
        return false;
    }

    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
    {
        bool on = false;
        if (! readBool (given, on))
        {
            error = what + "; it takes On or Off";
            return false;
        }
        out.normalised = on ? 1.0f : 0.0f;
        return true;
    }

    if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (p))
    {
        const int lo = integer->getRange().getStart(), hi = integer->getRange().getEnd();
        // The plug-in's own text for a value ("D2 (38)" for a note), or the part before its number.
        for (int v = lo; v <= hi; ++v)
        {
            const auto own = static_cast<juce::AudioProcessorParameter*> (integer)->getText (integer->convertTo0to1 ((float) v), 64);
            // A text that is just the number is passed over here, which leaves plain numbers to
            // the numeric check below.
            if (own != juce::String (v) && (own.equalsIgnoreCase (given) || own.upToFirstOccurrenceOf (" (", false, false).equalsIgnoreCase (given)))
            {
                out.normalised = integer->convertTo0to1 ((float) v);
                return true;
            }
        }
        const auto range = "a whole number from " + juce::String (lo) + " to " + juce::String (hi);
        double value = 0.0;
        // 38.0 passes as a whole number, 38.5 does not.
        if (! readNumber (given, value) || value != std::floor (value))
        {
            error = what + "; it takes " + range;
            return false;
        }
        if (value < lo || value > hi)
        {
            error = what + " is outside its range; it takes " + range;
            return false;
        }
        out.normalised = integer->convertTo0to1 ((float) value);
        return true;
    }

    auto* continuous = dynamic_cast<juce::AudioParameterFloat*> (p);
    jassert (continuous != nullptr);
    const auto& r = continuous->range;
    const auto unit = continuous->getLabel();
    const auto range = plainNumber (r.start) + " to " + plainNumber (r.end) + (unit.isEmpty() ? "" : " " + unit);

    // The unit comes off with or without a space before it: with the label dB, both "-24 dB" and
    // "-24dB" leave -24.
    auto number = given;
    if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
        number = number.dropLastCharacters (unit.length()).trimEnd();

    double value = 0.0;
    if (! readNumber (number, value))
    {
        error = what + " is not a number; it takes " + range;
        return false;
    }
    // Slack for the float nearest to a bound only: "0.99" is inside, "0.995" is not.
    const double slack = 1.0e-5 * (r.end - r.start);
    if (value < r.start - slack || value > r.end + slack)
    {
        error = what + " is outside its range; it takes " + range;
        return false;
    }
    // A value let in by the slack is pulled back to the bound before it is converted.
    out.normalised = r.convertTo0to1 ((float) juce::jlimit ((double) r.start, (double) r.end, value));
    // Takes the skew out again: where a normalised 0.5 stands for 25 in a range of 0 to 100,
    // linear is 0.25.
    out.linear = (r.convertFrom0to1 (out.normalised) - r.start) / (r.end - r.start);
    return true;
}
} // namespace tolvane::host

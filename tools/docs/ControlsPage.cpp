// Writes docs/controls.md from the plug-in's own parameter layout, window
// captions and hover tips, so the page cannot tell a user something the
// plug-in does not do. The test command compares the page with this output.
//
//     build/tools/tolvane-controls-page > docs/controls.md

#include "editor/EditorTexts.h"
#include "editor/TipTexts.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <iostream>
#include <set>
#include <vector>

namespace
{
// One row of the parameter table. The ID is looked up in the processor, so name, range, default
// and unit come from the live parameter, while caption and tips are paired with it by hand here.
struct ParameterRow
{
    const char* id;
    juce::String caption; // as the window shows it
    // More than one entry when a parameter is shown as several buttons that each have a tip. The
    // titles are then joined in this order, which should match the order of the names in the
    // caption.
    std::vector<TipKey> tips;
};

// Which control of the window sets each parameter. The captions are the
// window's own constants; a choice shown as several buttons lists them all.
std::vector<ParameterRow> parameterRows()
{
    using namespace EditorTexts;
    // Starting from a juce::String makes each + that follows a string join, whatever plain text
    // type the constants have.
    const juce::String midiInCaptions = juce::String (midiInOff) + " / " + StatusTexts::midiInNote + "n / "
                                        + StatusTexts::midiInAll;
    const juce::String samplerCaptions = juce::String (midiOnly) + " / " + reinforce + " / " + replace;
    // The page prints rows in exactly this order and tells the reader it is the hosts' order.
    // Nothing sorts or checks it, so a parameter added to or moved in the layout has to be added
    // or moved here too.
    return {
        { ParamIds::threshold, thresholdKnob, { TipKey::threshold } },
        { ParamIds::maxLevel, maxLevelKnob, { TipKey::maxLevel } },
        { ParamIds::scan, scanKnob, { TipKey::scan } },
        { ParamIds::retrigger, retriggerKnob, { TipKey::retrigger } },
        { ParamIds::lowCut, lowCutKnob, { TipKey::lowCut } },
        { ParamIds::highCut, highCutKnob, { TipKey::highCut } },
        { ParamIds::listen, listen, { TipKey::listen } },
        { ParamIds::onset, onsetKnob, { TipKey::attack } },
        { ParamIds::fingerprint, rejectBleed, { TipKey::rejectBleed } },
        { ParamIds::match, matchKnob, { TipKey::match } },
        { ParamIds::fpWindow, fpWindowKnob, { TipKey::fingerprintWindow } },
        { ParamIds::minVel, minVelKnob, { TipKey::velMin } },
        { ParamIds::maxVel, maxVelKnob, { TipKey::velMax } },
        { ParamIds::curve, curveKnob, { TipKey::curve } },
        { ParamIds::fixedVel, fixedVel, { TipKey::fixedVelocity } },
        { ParamIds::note, noteKnob, { TipKey::note } },
        { ParamIds::channel, channelKnob, { TipKey::channel } },
        { ParamIds::noteLen, noteLenKnob, { TipKey::noteLength } },
        { ParamIds::midiIn, midiInCaptions, { TipKey::midiIn } },
        { ParamIds::sampler, samplerCaptions, { TipKey::onlyMidi, TipKey::reinforce, TipKey::replace } },
        { ParamIds::sampleLevel, sampleLevelKnob, { TipKey::sampleLevel } },
        { ParamIds::origLevel, origLevelKnob, { TipKey::originalLevel } },
        { ParamIds::velSens, velSensKnob, { TipKey::velocityToVolume } },
        { ParamIds::align, align, { TipKey::alignOriginal } },
        { ParamIds::choke, choke, { TipKey::cutPrevious } },
        { ParamIds::polarity, polarity, { TipKey::invertPolarity } },
        { ParamIds::sampleOffset, sampleOffsetKnob, { TipKey::sampleOffset } },
        { ParamIds::capLength, capLengthKnob, { TipKey::captureLength } },
        { ParamIds::capLayers, capLayersKnob, { TipKey::captureLayers } },
        { ParamIds::capRR, capRRKnob, { TipKey::captureAlternations } },
        { ParamIds::outputTrim, "the fader under " + juce::String (outputCaption), { TipKey::outputTrim } },
        { ParamIds::bypass, "the dot beside the output fader", { TipKey::bypass } },
    };
}

// Like ParameterRow but without an ID: there is no parameter to ask for a range or default, so the
// caption and the one tip are all the page can show.
struct ControlRow
{
    juce::String caption;
    TipKey tip;
};

// The window's controls that set no parameter: commands, views and the name box.
std::vector<ControlRow> commandRows()
{
    namespace T = EditorTexts;
    return {
        { "the monitor", TipKey::hitScope },
        { "the last-hit readout", TipKey::hitReadout },
        { T::calibrate, TipKey::calibrate },
        { T::autoSetup, TipKey::autoSetup },
        { T::undoAutoSetup, TipKey::undoAutoSetup },
        { T::learn, TipKey::learn },
        { T::clearFingerprint, TipKey::clearFingerprint },
        { "the fingerprint bars", TipKey::fingerprintView },
        { T::record, TipKey::recordHits },
        { T::createSamples, TipKey::createSamples },
        { T::exportMidi, TipKey::exportMidi },
        { T::clearAll, TipKey::clearAll },
        { T::revealFolder, TipKey::openFolder },
        { T::nameCaption, TipKey::namePrefix },
        { juce::String (T::advancedMode) + " / " + T::commonMode, TipKey::mode },
        { T::showAdvanced, TipKey::showAdvanced },
    };
}

// A tip starts with the control's name, up to its first colon or comma
// ("Threshold, -60 to 0 dB: ..."); a tip that starts with a sentence has none.
juce::String tipTitle (const juce::String& tip)
{
    // For "Threshold, -60 to 0 dB: ..." the comma is at 9 and the colon comes later, so the title
    // is the first nine characters, "Threshold".
    const auto colon = tip.indexOf (":");
    const auto comma = tip.indexOf (",");
    // indexOf gives -1 for a missing character, and a plain minimum would pick that -1 over a real
    // position. The smaller is therefore taken only when both exist; with neither, end stays -1
    // and the dash is returned.
    auto end = colon < 0 ? comma : (comma < 0 ? colon : juce::jmin (colon, comma));
    if (end < 0)
        return "-";
    const auto title = tip.substring (0, end).trim();
    // A sentence can hold a comma or colon too. More than six words before it is taken as running
    // text rather than a name, and gives the dash.
    return juce::StringArray::fromTokens (title, " ", {}).size() <= 6 ? title : juce::String ("-");
}

// Formats with three decimals and then drops what carries no information: -60 becomes "-60.000"
// and ends as "-60", and a float step of 0.1, slightly off once widened to double, still ends as
// "0.1".
juce::String number (double v)
{
    auto text = juce::String (v, 3);
    // Zeros may go only when they stand after a decimal point; without this test "100" would
    // shrink to "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.0001 rounds to "-0.000" and is trimmed to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

// An unescaped bar would end the table cell early and shift the columns after it, so text bound
// for a table passes through here. Text for the bullet list does not need it.
juce::String cell (const juce::String& s)
{
    return s.replace ("|", "\\|");
}

struct Described
{
    juce::String range, defaultValue, unit;
};

// Tells the parameter's kind by casting to the framework's concrete classes, since each keeps its
// range in a different form. A parameter of none of the four kinds gets its unit but an empty
// range and default.
Described describe (juce::RangedAudioParameter& p)
{
    // The parameter classes make these private; the host's view is the base's.
    juce::AudioProcessorParameter& host = p;
    // This is the host's normalised 0 to 1 value, so the number, integer and choice branches
    // convert it back before printing it.
    const auto defaultValue = host.getDefaultValue();
    Described d;
    d.unit = p.getLabel().isEmpty() ? juce::String ("-") : p.getLabel();
    // Uses the raw label and not d.unit, so the dash that fills an empty unit column never ends up
    // behind a value.
    const auto withUnit = [&] (const juce::String& s) { return p.getLabel().isEmpty() ? s : s + " " + p.getLabel(); };

    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))
    {
        const auto& r = f->range;
        // The unit is written once, after the upper end: -60 to 0 with label dB and step 0.1 reads
        // "-60 to 0 dB, in steps of 0.1".
        d.range = withUnit (number (r.start) + " to " + number (r.end)) + ", in steps of " + number (r.interval);
        if (r.skew != 1.0f)
            d.range << " (more travel at the low end)";
        d.defaultValue = withUnit (number (r.convertFrom0to1 (defaultValue)));
    }
    else if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))
    {
        const auto r = i->getRange();
        d.range = number (r.getStart()) + " to " + number (r.getEnd());
        const auto def = juce::roundToInt (i->convertFrom0to1 (defaultValue));
        d.defaultValue = host.getText (defaultValue, 0);
        // When the parameter's own text for the default differs from the bare number, its values
        // have names of their own, so the range also shows the texts of both ends (normalised 0
        // and 1). The default alone decides this.
        if (d.defaultValue != juce::String (def))
            d.range << " (shown as " << host.getText (0.0f, 0) << " to " << host.getText (1.0f, 0) << ")";
    }
    else if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
    {
        d.range = c->choices.joinIntoString (", ");
        // The converted value is an index held in a float, hence the rounding: with three choices
        // a normalised 0.5 is index 1, the second one.
        d.defaultValue = c->choices[juce::roundToInt (c->convertFrom0to1 (defaultValue))];
    }
    else if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
    {
        d.range = "Off, On";
        d.defaultValue = defaultValue > 0.5f ? "On" : "Off";
    }
    return d;
}

// The function pointer selects the language, so the same keys yield the English and the Spanish
// column in the same order. A tip without a title still contributes its dash.
juce::String joinTitles (const std::vector<TipKey>& keys, juce::String (*text) (TipKey))
{
    juce::StringArray titles;
    for (auto key : keys)
        titles.add (tipTitle (text (key)));
    return titles.joinIntoString (" / ");
}

juce::String page (TolvaneTriggerProcessor& processor)
{
    juce::String md;
    md << "# Controls\n\n"
       << "Every control of Tolvane Trigger under each of its names: the **automation name** a host lists (and the "
          "ID the renderer takes, as in `threshold=-24`), the **caption** on the window (the window speaks Spanish), "
          "and the **title of its hover tip** in English and in Spanish (the EN | ES switch at the bottom of the "
          "window). The hosts list the parameters in this order.\n\n"
       << "This page is written by `build/tools/tolvane-controls-page > docs/controls.md` from the plug-in's own "
          "parameter layout, captions and tips; the test command fails when the two differ.\n\n";

    // This section is fixed prose; its figures are not computed. 2 ms at 48 kHz is 0.002 x 48000 =
    // 96 samples and 12 ms is 576, so a change to the defaults or the limit has to be made here by
    // hand.
    md << "## Latency\n\n"
       << "A hit's note and sample leave the plug-in one **analysis window** after the hit's attack: the **Scan** "
          "time, or, while **Reject Bleed** is on or a fingerprint is being learned, the longer of Scan and the "
          "**Fingerprint Window** (the fingerprint needs that much of the hit).\n\n"
       << "With **Align Original** off the plug-in reports no latency: the original passes on time and the notes and "
          "samples come that window late (2 ms with the defaults). With Align Original on, the original is delayed by "
          "the analysis window and that delay is reported to the host, which compensates it: notes, samples and "
          "original line up at the attack. The reported latency is Scan, or with Reject Bleed on the longer of Scan "
          "and the Fingerprint Window, in samples at the session's rate (at most 16383): with the defaults 2 ms (96 "
          "samples at 48 kHz), or 12 ms (576 samples) with Reject Bleed on. While a fingerprint is learned with "
          "Reject Bleed off, the delay follows the Fingerprint Window but the reported latency stays at Scan, so "
          "learn with Align Original off or expect the original to sound late until learning closes. The host hears "
          "of a change within 0.1 s.\n\n";

    md << "## Parameters\n\n"
       << "| automation name | ID | window caption | tip title (EN) | tip title (ES) | range | default | unit |\n"
       << "|---|---|---|---|---|---|---|---|\n";

    const auto rows = parameterRows();
    // Gathers the tips the tables account for, to be held against the full key list at the end. A
    // leftover tip adds a line to the output, which then no longer equals the stored page.
    std::set<TipKey> described;
    for (const auto& row : rows)
    {
        auto* p = processor.apvts.getParameter (row.id);
        // An ID the layout does not have is left out before its tips are recorded, so a tip no
        // other row uses then turns up at the end as undocumented.
        if (p == nullptr)
            continue;
        const auto d = describe (*p);
        // The eight cells must stay in step with the eight headings above. The 100 is the longest
        // name accepted, in characters.
        md << "| " << cell (p->getName (100)) << " | `" << row.id << "` | " << cell (row.caption) << " | "
           << cell (joinTitles (row.tips, &tipEnglish)) << " | " << cell (joinTitles (row.tips, &tipSpanish)) << " | "
           << cell (d.range) << " | " << cell (d.defaultValue) << " | " << cell (d.unit) << " |\n";
        described.insert (row.tips.begin(), row.tips.end());
    }

    md << "\n### What each parameter does\n\n"
       << "In the words of its English hover tip.\n\n";
    for (const auto& row : rows)
    {
        auto* p = processor.apvts.getParameter (row.id);
        if (p == nullptr)
            continue;
        // A list item, not a table row, so nothing is escaped. Several tips follow one another in
        // the same item, each after a space.
        md << "- **" << p->getName (100) << "** (" << row.caption << "):";
        for (auto key : row.tips)
            md << " " << tipEnglish (key);
        md << "\n";
    }

    md << "\n## Commands and views\n\n"
       << "Controls of the window that set no parameter. The learned fingerprint and the window's mode are saved "
          "with the project.\n\n"
       << "| window caption | tip title (EN) | tip title (ES) | what it does |\n"
       << "|---|---|---|---|\n";
    for (const auto& row : commandRows())
    {
        md << "| " << cell (row.caption) << " | " << cell (tipTitle (tipEnglish (row.tip))) << " | "
           << cell (tipTitle (tipSpanish (row.tip))) << " | " << cell (tipEnglish (row.tip)) << " |\n";
        described.insert (row.tip);
    }

    md << "\n## Sample slots\n\n"
       << "Eight slots (two in common mode), each with a button and four boxes. Their settings are saved with the "
          "project; they are not host parameters.\n\n"
       << "| window caption | what it does |\n"
       << "|---|---|\n";
    // These keys are of a type separate from TipKey, so the closing check does not cover them: a
    // new slot control has to be added here by hand.
    const std::pair<juce::String, SlotTipKey> slots[] = {
        { "the slot button (1 to 8)", SlotTipKey::slotButton },
        { EditorTexts::velLoCaption, SlotTipKey::velLo },
        { EditorTexts::velHiCaption, SlotTipKey::velHi },
        { EditorTexts::gainCaption, SlotTipKey::gain },
        { EditorTexts::tuneCaption, SlotTipKey::tune },
    };
    for (const auto& [caption, key] : slots)
        md << "| " << cell (caption) << " | " << cell (slotTipEnglish (key, 1)) << " |\n";
    // The bar in the caption is escaped by hand because this literal does not go through cell.
    md << "| EN \\| ES | " << cell (languageSwitchTipEnglish()) << " |\n";

    // A tip no row above accounts for is a control this page does not know.
    for (auto key : allTipKeys)
        if (described.count (key) == 0)
            md << "\n(undocumented control: " << tipEnglish (key) << ")\n";
    return md;
}
} // namespace

int main()
{
    // Declared before the processor so that the framework is up before the processor is built and
    // is shut down only after it is destroyed.
    juce::ScopedJuceInitialiser_GUI framework;
    TolvaneTriggerProcessor processor;
    std::cout << page (processor).toStdString();
    return 0;
}

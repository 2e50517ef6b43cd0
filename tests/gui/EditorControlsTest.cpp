/*
 * Holds a table of the window's controls and checks the live editor against it. Each row gives a
 * component ID, the sort of control expected there, its text, the parameter bound to it and
 * whether common mode hides it. The first test switches to advanced mode, sends every row through
 * checkRow and then walks the editor's children the other way round, so that neither a missing
 * control nor an extra one goes unnoticed. The second test compares visibility with the editor's
 * own advanced-only list, which the first test has compared with the table. A control added to the
 * window therefore needs a row here.
 */
#include "EditorTestSupport.h"

#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/TolvaneLadderMeter.h"
#include "widgets/TolvaneLangSwitch.h"
#include "widgets/TolvaneVuArc.h"

#include <algorithm>
#include <set>

using gui::EditorTest;

namespace
{
// Selects the branch of checkRow that a row goes through. The branches for knob, fader, toggle and
// bypass use the parameter without testing it for null, so rows of these kinds have to name one;
// the other branches ignore it.
enum class Kind
{
    knob,      // rotary slider bound to the parameter, with its caption
    toggle,    // pill button that toggles itself, bound to a Bool parameter
    command,   // pill button that runs an action and never toggles by itself
    bypass,    // the header's toggle button without text
    fader,     // the vertical output trim
    label,
    textField,
    scope,
    readout,
    fingerprint,
    ladder,
    vu,
    slot,
    valueBox,
    languageSwitch, // the hover tips' EN | ES switch at the bottom edge
};

// One expected control. What text means depends on the kind: a knob's text is compared with its
// separate caption label, a button's, label's or text field's with the control itself. Kinds such
// as fader, slot and valueBox do not look at it, and an empty text on a label switches the
// comparison off.
struct Row
{
    // The component ID, which is also the key of the stray-child check. It has to match the
    // editor's ID exactly, including the spaces and colon in some of the header IDs.
    juce::String id;
    Kind kind;
    juce::String text;
    const char* parameter;
    bool advancedOnly;
};

// Builds the expected contents of the window: the fixed rows first, then the slot rows, which are
// generated because they differ only in their number. The order of the rows is the order in which
// checkRow works on the one shared editor.
std::vector<Row> controlTable()
{
    std::vector<Row> rows = {
        // Checked in advanced mode, where the mode button offers the way back.
        { "mode", Kind::command, "MODO COMUN", nullptr, false },
        { "vuArc", Kind::vu, {}, nullptr, false },
        { "bypass", Kind::bypass, {}, ParamIds::bypass, false },
        { "scope", Kind::scope, {}, nullptr, false },
        { "readout", Kind::readout, {}, nullptr, false },
        { "showAdvanced", Kind::command, "VER AVANZADO", nullptr, false },
        { "advancedHint", Kind::label, {}, nullptr, false },

        { "header.DETECCION", Kind::label, "[ DETECCION ]", nullptr, false },
        { "threshold", Kind::knob, "THRESHOLD", ParamIds::threshold, false },
        { "maxLevel", Kind::knob, "MAX LEVEL", ParamIds::maxLevel, false },
        { "scan", Kind::knob, "SCAN", ParamIds::scan, true },
        { "retrigger", Kind::knob, "RETRIGGER", ParamIds::retrigger, false },
        { "lowCut", Kind::knob, "LOW CUT", ParamIds::lowCut, true },
        { "highCut", Kind::knob, "HIGH CUT", ParamIds::highCut, true },
        { "onset", Kind::knob, "ATAQUE", ParamIds::onset, true },
        { "listen", Kind::toggle, "OIR DETECCION", ParamIds::listen, true },
        { "calibrate", Kind::command, "CALIBRAR", nullptr, false },
        { "autoSetup", Kind::command, "AUTO", nullptr, false },
        { "undoAutoSetup", Kind::command, "DESHACER", nullptr, false },
        { "calibrationStatus", Kind::label, {}, nullptr, false },

        { "header.VELOCITY", Kind::label, "[ VELOCITY ]", nullptr, true },
        { "minVel", Kind::knob, "VEL MIN", ParamIds::minVel, true },
        { "maxVel", Kind::knob, "VEL MAX", ParamIds::maxVel, true },
        { "curve", Kind::knob, "CURVA", ParamIds::curve, true },
        { "fixedVel", Kind::toggle, "VELOCITY FIJA", ParamIds::fixedVel, true },

        { "header.MIDI DE SALIDA", Kind::label, "[ MIDI DE SALIDA ]", nullptr, false },
        { "note", Kind::knob, "NOTA", ParamIds::note, false },
        { "channel", Kind::knob, "CANAL", ParamIds::channel, true },
        { "noteLen", Kind::knob, "LARGO NOTA", ParamIds::noteLen, true },

        { "header.HUELLA DEL GOLPE", Kind::label, "[ HUELLA DEL GOLPE ]", nullptr, true },
        { "learn", Kind::command, "APRENDER", nullptr, true },
        { "clearFingerprint", Kind::command, "BORRAR HUELLA", nullptr, true },
        { "fingerprint", Kind::toggle, "RECHAZAR BLEED", ParamIds::fingerprint, true },
        { "match", Kind::knob, "PARECIDO MIN", ParamIds::match, true },
        { "fpWindow", Kind::knob, "VENTANA", ParamIds::fpWindow, true },
        { "fingerprintView", Kind::fingerprint, {}, nullptr, true },
        { "fingerprintStatus", Kind::label, {}, nullptr, true },

        { "header.CAPTURA: MUESTRAS Y MIDI", Kind::label, "[ CAPTURA: MUESTRAS Y MIDI ]", nullptr, true },
        { "record", Kind::command, "GRABAR GOLPES", nullptr, false },
        { "createSamples", Kind::command, "CREAR MUESTRAS", nullptr, true },
        { "exportMidi", Kind::command, "EXPORTAR MIDI", nullptr, false },
        { "clearAll", Kind::command, "BORRAR TODO", nullptr, true },
        { "revealFolder", Kind::command, "ABRIR CARPETA", nullptr, true },
        { "nameCaption", Kind::label, "NOMBRE", nullptr, true },
        { "namePrefix", Kind::textField, "Golpe", nullptr, true },
        { "capLength", Kind::knob, "LARGO", ParamIds::capLength, true },
        { "capLayers", Kind::knob, "CAPAS", ParamIds::capLayers, true },
        { "capRR", Kind::knob, "ALTERNAN.", ParamIds::capRR, true },
        { "captureStatus", Kind::label, {}, nullptr, false },

        { "header.REPRODUCTOR PROPIO", Kind::label, "[ REPRODUCTOR PROPIO ]", nullptr, false },
        { "samplerMidiOnly", Kind::command, "SOLO MIDI", nullptr, false },
        { "samplerReinforce", Kind::command, "REFORZAR", nullptr, false },
        { "samplerReplace", Kind::command, "REEMPLAZAR", nullptr, false },
        { "sampleLevel", Kind::knob, "MUESTRAS", ParamIds::sampleLevel, false },
        { "origLevel", Kind::knob, "ORIGINAL", ParamIds::origLevel, false },
        { "velSens", Kind::knob, "VEL>VOL", ParamIds::velSens, true },
        { "sampleOffset", Kind::knob, "DESFASE", ParamIds::sampleOffset, true },
        { "align", Kind::toggle, "ALINEAR ORIGINAL", ParamIds::align, true },
        { "choke", Kind::toggle, "CORTAR ANTERIOR", ParamIds::choke, true },
        { "polarity", Kind::toggle, "INVERTIR FASE", ParamIds::polarity, true },
        { "midiInStep", Kind::command, "MIDI IN: NO", nullptr, true },
        { "modeHint", Kind::label, {}, nullptr, false },

        { "ladderMeter", Kind::ladder, {}, nullptr, false },
        { "outputTrim", Kind::fader, {}, ParamIds::outputTrim, false },
        { "outputCaption", Kind::label, "[ OUTPUT ]", nullptr, false },

        { "language", Kind::languageSwitch, {}, nullptr, false },
    };

    // Slots 1 and 2 stay in common mode and 3 to 8 are advanced only, while the four value boxes
    // are advanced only for every slot. The loop adds 8 buttons and 32 boxes; of the buttons, 6
    // count as advanced only.
    for (int slot = 1; slot <= 8; ++slot)
    {
        // IDs count from one, so slot 3 gives "slot3" and its gain box "slot3.gain".
        const auto id = "slot" + juce::String (slot);
        rows.push_back ({ id, Kind::slot, {}, nullptr, slot > 2 });
        for (const char* box : { ".velLo", ".velHi", ".gain", ".tune" })
            rows.push_back ({ id + box, Kind::valueBox, {}, nullptr, true });
    }
    return rows;
}

// The framework's own children: the corner resizer and the hidden tooltip window.
bool isFrameworkChild (const juce::Component* c)
{
    // Recognised by type rather than by ID, since the table has no rows for them. Both tests skip
    // these children; otherwise they would be reported as strays or held to a visibility rule that
    // is not theirs.
    return dynamic_cast<const juce::ResizableCornerComponent*> (c) != nullptr
           || dynamic_cast<const juce::TooltipWindow*> (c) != nullptr;
}

// Compares addresses, so only the very component in the editor's list counts; another control with
// the same ID or text would not match.
bool isAdvancedOnly (const TolvaneTriggerEditor& editor, const juce::Component* c)
{
    const auto& list = editor.getAdvancedOnly();
    return std::find (list.begin(), list.end(), c) != list.end();
}

// A value away from the default, as the host would set it.
float someOtherValue (juce::RangedAudioParameter& p)
{
    // Picks the far side of the range, which leaves at least 0.33 between the result and the
    // default: a default of 0.2 gives 0.83, and one of exactly 0.5 gives 0.17. A binding that
    // ignored the host's change would therefore still show a clearly different value.
    const float normalised = p.getDefaultValue() < 0.5f ? 0.83f : 0.17f;
    return p.convertFrom0to1 (normalised);
}
} // namespace

// Adds the per-row checks to the shared fixture. They are void member functions because the ASSERT
// macros return from the function they stand in.
class EditorControls : public EditorTest
{
protected:
    // Checks one row from lookup to binding. A failed ASSERT leaves only this function, so the
    // caller's loop still goes on to the next row. The binding checks change parameters and do not
    // restore them, so a row must not count on finding a parameter at its default.
    void checkRow (const Row& row)
    {
        // Adds the row's ID to each failure below, which would otherwise name only a line shared
        // by many rows.
        SCOPED_TRACE (row.id.toStdString());
        auto* c = find (row.id);
        ASSERT_NE (c, nullptr) << "missing";

        // The row's null pointer is tested first because getParameter needs an ID to look up.
        auto* parameter = row.parameter != nullptr ? processor->apvts.getParameter (row.parameter) : nullptr;
        // Comparing for equality catches both mistakes: a control missing from the advanced-only
        // list and one that is in it but should stay in common mode.
        EXPECT_EQ (isAdvancedOnly (*editor, c), row.advancedOnly);

        switch (row.kind)
        {
            case Kind::knob:
            {
                auto* slider = dynamic_cast<juce::Slider*> (c);
                ASSERT_NE (slider, nullptr);
                EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow);
                EXPECT_TRUE (slider->isTextBoxEditable());
                // The caption is a component of its own, found by the knob's ID plus ".caption",
                // as in "threshold.caption".
                auto* caption = dynamic_cast<juce::Label*> (find (row.id + ".caption"));
                ASSERT_NE (caption, nullptr);
                EXPECT_EQ (caption->getText(), row.text);
                EXPECT_EQ (caption->getJustificationType(), juce::Justification::centred);
                EXPECT_EQ (caption->findColour (juce::Label::textColourId), TolvaneColours::textDim);
                // The caption has to be marked like its knob, or common mode would leave a caption
                // standing without a control.
                EXPECT_EQ (isAdvancedOnly (*editor, caption), row.advancedOnly);
                checkSliderBinding (*slider, *parameter);
                break;
            }
            case Kind::fader:
            {
                auto* slider = dynamic_cast<juce::Slider*> (c);
                ASSERT_NE (slider, nullptr);
                EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearVertical);
                EXPECT_EQ (slider->getTextBoxWidth(), 56);
                EXPECT_EQ (slider->getTextBoxHeight(), 18);
                checkSliderBinding (*slider, *parameter);
                break;
            }
            case Kind::toggle:
            case Kind::bypass:
            {
                auto* button = dynamic_cast<juce::Button*> (c);
                ASSERT_NE (button, nullptr);
                // Both kinds are bound to their parameter in the same way and share the checks
                // below. They differ in the button class and in whether there is a text.
                if (row.kind == Kind::toggle)
                {
                    ASSERT_NE (dynamic_cast<TolvanePillButton*> (c), nullptr);
                    EXPECT_EQ (button->getButtonText(), row.text);
                }
                else
                {
                    ASSERT_NE (dynamic_cast<juce::ToggleButton*> (c), nullptr);
                    EXPECT_TRUE (button->getButtonText().isEmpty());
                }
                EXPECT_TRUE (button->getClickingTogglesState());
                // Switching the parameter on first gives the click a known starting point whatever
                // the default is: the button must show on, and one click must then take both the
                // parameter and the button to off. No messages are pumped in between, so each
                // change has to arrive before the next line reads it.
                parameter->setValueNotifyingHost (1.0f);
                EXPECT_TRUE (button->getToggleState());
                gui::click (*button);
                EXPECT_LT (parameter->getValue(), 0.5f);
                EXPECT_FALSE (button->getToggleState());
                break;
            }
            case Kind::command:
            {
                auto* button = dynamic_cast<TolvanePillButton*> (c);
                ASSERT_NE (button, nullptr);
                EXPECT_EQ (button->getButtonText(), row.text);
                // A command may still light up, but only when the editor sets its toggle state; a
                // click must not flip it. "showAdvanced" is such a case, as the test of common
                // mode shows.
                EXPECT_FALSE (button->getClickingTogglesState());
                break;
            }
            case Kind::label:
            {
                auto* label = dynamic_cast<juce::Label*> (c);
                ASSERT_NE (label, nullptr);
                // Status labels without a text in the table are written by the refresh.
                if (row.text.isNotEmpty())
                {
                    EXPECT_EQ (label->getText(), row.text);
                }
                break;
            }
            case Kind::textField:
            {
                auto* field = dynamic_cast<juce::TextEditor*> (c);
                ASSERT_NE (field, nullptr);
                EXPECT_EQ (field->getText(), row.text);
                break;
            }
            case Kind::scope: EXPECT_NE (dynamic_cast<HitScope*> (c), nullptr); break;
            case Kind::readout: EXPECT_NE (dynamic_cast<HitReadout*> (c), nullptr); break;
            case Kind::fingerprint: EXPECT_NE (dynamic_cast<FingerprintView*> (c), nullptr); break;
            case Kind::ladder: EXPECT_NE (dynamic_cast<TolvaneLadderMeter*> (c), nullptr); break;
            case Kind::vu: EXPECT_NE (dynamic_cast<TolvaneVuArc*> (c), nullptr); break;
            case Kind::languageSwitch: EXPECT_NE (dynamic_cast<TolvaneLangSwitch*> (c), nullptr); break;
            case Kind::slot:
            {
                auto* slot = dynamic_cast<TriggerSlotButton*> (c);
                ASSERT_NE (slot, nullptr);
                EXPECT_EQ (slot->getName(), "sample");
                // slotIndex counts from zero and the ID from one, so "slot5" has to carry the
                // index 4. A mismatch would make a button stand for its neighbour's slot.
                EXPECT_EQ (slot->slotIndex + 1, row.id.getTrailingIntValue());
                break;
            }
            case Kind::valueBox:
            {
                auto* box = dynamic_cast<juce::Label*> (c);
                ASSERT_NE (box, nullptr);
                EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
                break;
            }
        }
    }

    // Tests the binding in both directions, host first. That order matters: the first half moves
    // the parameter well away from the default, and the second then drives it to the bottom of its
    // range. The parameter is left at its minimum.
    void checkSliderBinding (juce::Slider& slider, juce::RangedAudioParameter& parameter)
    {
        // From the host to the control...
        const float target = someOtherValue (parameter);
        // The target is a plain value, whereas the host interface takes one from 0 to 1, hence the
        // conversion.
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (target));
        // Compares with what the parameter holds now rather than with the target, so that any
        // rounding to the parameter's steps counts for both sides alike.
        EXPECT_NEAR (slider.getValue(), parameter.convertFrom0to1 (parameter.getValue()), 1.0e-4);

        // ...and from the control to the host.
        slider.setValue (slider.getMinimum(), juce::sendNotificationSync);
        // The slider's minimum must correspond to 0 in the parameter's normalised range, so a
        // slider with a different lower limit fails here. The synchronous notification above has
        // already run the listeners by the time the value is read.
        EXPECT_NEAR (parameter.getValue(), 0.0f, 1.0e-6f);
    }
};

TEST_F (EditorControls, EveryControlOfTheTableExistsIsBoundAndIsAdvancedOnlyWhereMarked)
{
    // Comes before the table is read against the window because the text expected of the mode
    // button is the one it carries in advanced mode.
    editor->setAdvanced (true);
    const auto rows = controlTable();
    for (const auto& row : rows)
        checkRow (row);

    // The whole window is in the table: no stray child.
    std::set<juce::String> ids;
    // Collects every ID the table accounts for. A knob contributes two, since its caption is a
    // child of the editor as well.
    for (const auto& row : rows)
    {
        ids.insert (row.id);
        if (row.kind == Kind::knob)
            ids.insert (row.id + ".caption");
    }
    for (auto* child : editor->getChildren())
    {
        if (! isFrameworkChild (child))
        {
            // A set holds an ID at most once, so the count is 1 for a known child and 0 for a
            // stray. A child without an ID fails too, as no row has an empty one.
            EXPECT_EQ (ids.count (child->getComponentID()), 1u) << "not in the table: " << child->getComponentID();
        }
    }

    // 16 knobs with their captions, 19 other controls, 6 slot buttons, 32 boxes.
    EXPECT_EQ (editor->getAdvancedOnly().size(), 89u);
}

// Goes through both modes with no summary entries and then tests the hint row by itself, because
// that row depends on the summary count as well as on the mode.
TEST_F (EditorControls, CommonModeShowsExactlyWhatIsNotAdvancedOnly)
{
    for (const bool advanced : { false, true })
    {
        editor->setAdvanced (advanced);
        for (auto* child : editor->getChildren())
        {
            if (isFrameworkChild (child))
                continue;
            const auto id = child->getComponentID();
            // The hint row shows only while the summary has entries.
            const bool hintRow = id == "showAdvanced" || id == "advancedHint";
            // For example, "scan" is expected hidden in common mode and visible in advanced mode,
            // "threshold" visible in both, and the two parts of the hint row hidden in both while
            // the count is zero.
            const bool expected = ! hintRow && (advanced || ! isAdvancedOnly (*editor, child));
            EXPECT_EQ (child->isVisible(), expected) << id << (advanced ? " in advanced mode" : " in common mode");
        }
    }

    // The loop ended in advanced mode, where the hint row does not show, so the editor has to go
    // back before the count can have a visible effect.
    editor->setAdvanced (false);
    editor->setAdvancedSummaryCount (3);
    EXPECT_TRUE (find ("showAdvanced")->isVisible());
    EXPECT_TRUE (find ("advancedHint")->isVisible());
    EXPECT_TRUE (control<TolvanePillButton> ("showAdvanced").getToggleState());
    // The count is still 3 here: the change of mode alone must hide the row.
    editor->setAdvanced (true);
    EXPECT_FALSE (find ("showAdvanced")->isVisible());
    EXPECT_FALSE (find ("advancedHint")->isVisible());
}

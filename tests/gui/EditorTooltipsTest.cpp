/*
 * Checks the hover tips of the plugin window in English and Spanish, and the switch that changes
 * between them. One expected list, built by registrationList(), pairs component IDs with both
 * texts; it is compared by position with the window's registered entries and by ID with the
 * tooltips the controls really carry. Clicks on the switch go through the message loop and rewrite
 * the settings file, from which a newly opened window takes its language. The last two tests walk
 * the window's children for controls without a tip and check where the switch sits.
 */
#include "EditorTestSupport.h"

#include "editor/TipTexts.h"

#include <vector>

using gui::EditorTest;

namespace
{
// The window's controls by component ID, in the order of TipKey.
const char* const namedControls[] = {
    "scope",          "readout",        "threshold",      "maxLevel",         "scan",
    "retrigger",      "lowCut",         "highCut",        "onset",            "listen",
    "calibrate",      "autoSetup",      "undoAutoSetup",
    "minVel",         "maxVel",         "curve",            "fixedVel",
    "note",           "channel",        "noteLen",        "learn",            "clearFingerprint",
    "fingerprint",    "match",          "fpWindow",       "fingerprintView",  "record",
    "createSamples",  "exportMidi",     "clearAll",       "revealFolder",     "namePrefix",
    "capLength",      "capLayers",      "capRR",          "samplerMidiOnly",  "samplerReinforce",
    "samplerReplace", "sampleLevel",    "origLevel",      "velSens",          "sampleOffset",
    "align",          "choke",          "polarity",       "midiInStep",       "mode",
    "showAdvanced",   "outputTrim",     "bypass",
};
// A key added without a name stops the build here. Two swapped names still compile;
// everyControlShows() then finds a control with the other one's text.
static_assert (std::size (namedControls) == (size_t) numTipKeys);

const char* const slotBoxes[] = { "velLo", "velHi", "gain", "tune" };
// The slot's button comes first, so the box slotBoxes[k] belongs to slotKeys[k + 1]: "gain" is at
// index 2 there and its key at index 3 here.
constexpr SlotTipKey slotKeys[] = { SlotTipKey::slotButton, SlotTipKey::velLo, SlotTipKey::velHi, SlotTipKey::gain,
                                    SlotTipKey::tune };

struct ExpectedTip
{
    juce::String id;
    juce::String english, spanish;
};

// Every registered control with its two tips, in registration order: the
// switch, the named controls, then the five controls of each slot.
std::vector<ExpectedTip> registrationList()
{
    std::vector<ExpectedTip> list { { "language", languageSwitchTipEnglish(), languageSwitchTipSpanish() } };
    // The key itself is the index into namedControls, so keys must run from 0 to numTipKeys - 1
    // without gaps.
    for (const auto key : allTipKeys)
        list.push_back ({ namedControls[(size_t) key], tipEnglish (key), tipSpanish (key) });

    // Slots count from 1 in both the IDs and the tip texts: slot 3 adds "slot3", then
    // "slot3.velLo" through "slot3.tune".
    for (int n = 1; n <= 8; ++n)
    {
        const auto slot = "slot" + juce::String (n);
        list.push_back ({ slot, slotTipEnglish (SlotTipKey::slotButton, n), slotTipSpanish (SlotTipKey::slotButton, n) });
        for (size_t k = 0; k < 4; ++k)
            list.push_back ({ slot + "." + slotBoxes[k], slotTipEnglish (slotKeys[k + 1], n),
                              slotTipSpanish (slotKeys[k + 1], n) });
    }
    // The capture status, from which the last export is dragged out.
    list.push_back ({ "captureStatus", exportDragTipEnglish(), exportDragTipSpanish() });
    return list;
}

// The switch is found by its component name, not its ID, among the window's direct children; null
// when there is none.
juce::Component* languageSwitch (juce::Component& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == "language")
            return child;
    return nullptr;
}

juce::SettableTooltipClient* tipClient (juce::Component& editor, const juce::String& id)
{
    auto* c = id == "language" ? languageSwitch (editor) : editor.findChildWithID (id);
    // A cast of null stays null, so a missing control and one that cannot hold a tip both reach
    // the caller as null.
    return dynamic_cast<juce::SettableTooltipClient*> (c);
}

::testing::AssertionResult everyControlShows (juce::Component& editor, bool spanish)
{
    for (const auto& expected : registrationList())
    {
        auto* client = tipClient (editor, expected.id);
        if (client == nullptr)
            return ::testing::AssertionFailure() << "no control " << expected.id;
        const auto& text = spanish ? expected.spanish : expected.english;
        if (client->getTooltip() != text)
            return ::testing::AssertionFailure() << expected.id << " shows \"" << client->getTooltip() << "\"";
    }
    return ::testing::AssertionSuccess();
}

// When this returns the click has been handled, so tips and settings file can be read at once. A
// failed ASSERT in here leaves only this helper, and the calling test runs on.
void clickSwitch (TolvaneTriggerEditor& editor)
{
    auto* button = dynamic_cast<juce::Button*> (languageSwitch (editor));
    ASSERT_NE (button, nullptr);
    gui::click (*button);
}
} // namespace

TEST_F (EditorTest, EveryControlIsRegisteredInOrderWithItsTipInBothLanguages)
{
    // An ASSERT, so a failure ends the test before the first click writes the settings file.
    ASSERT_TRUE (settingsHome.containsTheSettingsFile());

    const auto expected = registrationList();
    const auto& entries = editor->getTooltips().getEntries();
    // 1 switch + 50 named controls + 8 slots of 5 + the capture status = 92. The sizes must agree
    // before the loop, which indexes both lists with the same i.
    ASSERT_EQ (entries.size(), 92u);
    ASSERT_EQ (expected.size(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].english, expected[i].english) << "registration " << i << ", " << expected[i].id;
        EXPECT_EQ (entries[i].spanish, expected[i].spanish) << "registration " << i << ", " << expected[i].id;
    }

    // No settings file yet: English.
    EXPECT_EQ (editor->getTooltips().getLanguage(), TipLanguage::english);
    EXPECT_TRUE (everyControlShows (*editor, false));

    clickSwitch (*editor);
    EXPECT_TRUE (everyControlShows (*editor, true));
    EXPECT_EQ (settingsFile().loadFileAsString(), "tooltips=es\r\n");

    clickSwitch (*editor);
    EXPECT_TRUE (everyControlShows (*editor, false));
    // The whole file is compared, so the second click must have replaced the Spanish line rather
    // than added another below it.
    EXPECT_EQ (settingsFile().loadFileAsString(), "tooltips=en\r\n");
}

TEST_F (EditorTest, AWindowOpenedAfterASwitchStartsInTheLanguageWrittenLast)
{
    clickSwitch (*editor);
    // The old editor has to go first, since createEditorIfNeeded() hands back an editor that is
    // still open. The processor and the settings folder live on.
    close();
    open();
    EXPECT_EQ (editor->getTooltips().getLanguage(), TipLanguage::spanish);
    EXPECT_TRUE (everyControlShows (*editor, true));
}

TEST_F (EditorTest, NoControlOfTheWindowIsLeftWithoutATip)
{
    // Labels that only caption or report carry no tip; the value boxes do.
    editor->setAdvanced (true);
    int checked = 0;
    for (auto* child : editor->getChildren())
    {
        // The three displays are recognised by ID, as they need not be buttons, sliders or text
        // editors. Labels count only when their ID begins with "slot", which leaves out the
        // capture status although it has a tip.
        const bool isControl = dynamic_cast<juce::Button*> (child) != nullptr
                               || dynamic_cast<juce::Slider*> (child) != nullptr
                               || dynamic_cast<juce::TextEditor*> (child) != nullptr
                               || child == editor->findChildWithID ("scope")
                               || child == editor->findChildWithID ("readout")
                               || child == editor->findChildWithID ("fingerprintView")
                               || (dynamic_cast<juce::Label*> (child) != nullptr
                                   && child->getComponentID().startsWith ("slot"));
        if (! isControl)
            continue;

        ++checked;
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (child);
        ASSERT_NE (client, nullptr) << child->getComponentID();
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << child->getComponentID() << " " << child->getName();
    }
    // The 92 registrations less the capture status. The fixed number also fails when a control
    // drops out of the test above and would otherwise be skipped silently.
    EXPECT_EQ (checked, 91);
}

TEST_F (EditorTest, TheLanguageSwitchSitsCentredInTheBottomStripInBothModes)
{
    for (const bool advanced : { false, true })
    {
        editor->setAdvanced (advanced);
        auto* sw = languageSwitch (*editor);
        ASSERT_NE (sw, nullptr);
        EXPECT_TRUE (sw->isVisible());
        EXPECT_EQ (sw->getBounds(), editor->languageSwitchArea());
        // Worked out apart from languageSwitchArea(), so a wrong area cannot confirm itself: in a
        // window of 1180 x 880 the switch starts at x 560, y 860 and ends 3 px above the bottom
        // edge.
        EXPECT_EQ (sw->getBounds(), juce::Rectangle<int> ((editor->getWidth() - 60) / 2, editor->getHeight() - 20, 60, 17));
    }
}

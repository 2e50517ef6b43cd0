#include "SettingsHome.h"

#include "editor/TipTexts.h"
#include "editor/TolvaneTooltips.h"
#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/HitScope.h"
#include "widgets/TolvanePillButton.h"
#include "widgets/TriggerSlotButton.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The widget types used as tip targets. Each value has a matching case in the TipWindow
// constructor, which picks the member to register.
enum class Kind
{
    scope,
    readout,
    fingerprintView,
    knob,
    pill,
    textEditor,
    fader,
    toggle
};

// Which widget the window uses for each named control.
Kind kindOf (TipKey key)
{
    // There is no default case, so a compiler that checks enum switches can point out a new key
    // that has not been given a widget.
    switch (key)
    {
        case TipKey::hitScope: return Kind::scope;
        case TipKey::hitReadout: return Kind::readout;
        case TipKey::fingerprintView: return Kind::fingerprintView;
        case TipKey::namePrefix: return Kind::textEditor;
        case TipKey::outputTrim: return Kind::fader;
        case TipKey::bypass: return Kind::toggle;

        case TipKey::threshold:
        case TipKey::maxLevel:
        case TipKey::scan:
        case TipKey::retrigger:
        case TipKey::lowCut:
        case TipKey::highCut:
        case TipKey::attack:
        case TipKey::velMin:
        case TipKey::velMax:
        case TipKey::curve:
        case TipKey::note:
        case TipKey::channel:
        case TipKey::noteLength:
        case TipKey::match:
        case TipKey::fingerprintWindow:
        case TipKey::captureLength:
        case TipKey::captureLayers:
        case TipKey::captureAlternations:
        case TipKey::sampleLevel:
        case TipKey::originalLevel:
        case TipKey::velocityToVolume:
        case TipKey::sampleOffset:
            // Each key in this group takes the next free slider in TipWindow. There are 22 of
            // them, the size of the knobs array, so adding a key here means enlarging that array
            // too.
            return Kind::knob;

        case TipKey::listen:
        case TipKey::calibrate:
        case TipKey::autoSetup:
        case TipKey::undoAutoSetup:
        case TipKey::fixedVelocity:
        case TipKey::learn:
        case TipKey::clearFingerprint:
        case TipKey::rejectBleed:
        case TipKey::recordHits:
        case TipKey::createSamples:
        case TipKey::exportMidi:
        case TipKey::clearAll:
        case TipKey::openFolder:
        case TipKey::onlyMidi:
        case TipKey::reinforce:
        case TipKey::replace:
        case TipKey::alignOriginal:
        case TipKey::cutPrevious:
        case TipKey::invertPolarity:
        case TipKey::midiIn:
        case TipKey::mode:
        case TipKey::showAdvanced:
            // These 22 keys use up the pills array exactly, in the same way as the knobs.
            return Kind::pill;
    }

    // Reached only by a value that matches no case; it gives the function a result on that path as
    // well.
    return Kind::pill;
}

// The order is shared: the slot button comes first, then the four number boxes. TipWindow
// registers in this order and expectedTips walks the same array, so a reordering here must be
// matched by the boxes array in the constructor.
constexpr SlotTipKey slotKeys[] = { SlotTipKey::slotButton, SlotTipKey::velLo, SlotTipKey::velHi, SlotTipKey::gain,
                                    SlotTipKey::tune };

// A stand-in for the editor: one widget of the right type per control, the
// registry as the last member, and every tip registered in the window's order.
struct TipWindow : juce::Component
{
    HitScope scope;
    HitReadout readout;
    FingerprintView fingerprintView;
    juce::TextEditor namePrefix;
    juce::Slider outputTrim;
    juce::ToggleButton bypass;
    // Sized to the number of keys that kindOf maps to a knob; the pills follow the same rule. The
    // constructor indexes with at(), so one key too many throws instead of writing past the end.
    std::array<juce::Slider, 22> knobs;
    std::array<TolvanePillButton, 22> pills;
    // Held by pointer because each button needs its own slot number at construction, which a plain
    // array member could not pass from a loop.
    std::array<std::unique_ptr<TriggerSlotButton>, 8> slotButtons;
    std::array<juce::Label, 8> velLo, velHi, gain, tune;

    // The controls in registration order, the switch first.
    std::vector<juce::SettableTooltipClient*> registered;
    // Index of the next unused knob and pill. After construction they equal the numbers handed
    // out, which a test compares with 22.
    int knobsUsed = 0, pillsUsed = 0;

    // Members are destroyed in reverse order, so being last makes the registry go first, while the
    // controls it was given still exist.
    TolvaneTooltips tooltips { *this };

    TipWindow()
    {
        setSize (980, 720);
        // The switch is the only control made a child here. The others are just registered, which
        // is enough because the tests read their texts with getTooltip() and never show them.
        addAndMakeVisible (tooltips.getSwitch());
        registered.push_back (&tooltips.getSwitch());

        // Registers a control and records it in one step, so the position in registered stays
        // equal to the position in the registry. The generic parameter keeps each widget's own
        // type, and push_back converts the pointer to the common tooltip base.
        auto add = [this] (auto& control, const juce::String& english, const juce::String& spanish)
        {
            tooltips.add (control, english, spanish);
            registered.push_back (&control);
        };

        for (const auto key : allTipKeys)
        {
            const auto en = tipEnglish (key);
            const auto es = tipSpanish (key);

            switch (kindOf (key))
            {
                case Kind::scope: add (scope, en, es); break;
                case Kind::readout: add (readout, en, es); break;
                case Kind::fingerprintView: add (fingerprintView, en, es); break;
                case Kind::textEditor: add (namePrefix, en, es); break;
                case Kind::fader: add (outputTrim, en, es); break;
                case Kind::toggle: add (bypass, en, es); break;
                // The counter moves on after each use, so knobs are assigned in allTipKeys order:
                // the first knob key gets knobs[0], the next one knobs[1].
                case Kind::knob: add (knobs.at ((size_t) knobsUsed++), en, es); break;
                case Kind::pill: add (pills.at ((size_t) pillsUsed++), en, es); break;
            }
        }

        for (int slot = 0; slot < 8; ++slot)
        {
            // Slots count from 0 in the arrays and the button's constructor, but from 1 in the
            // texts: slot 0 asks for the tips of n = 1, slot 7 for those of n = 8.
            const auto n = slot + 1;
            slotButtons[(size_t) slot] = std::make_unique<TriggerSlotButton> (slot);

            add (*slotButtons[(size_t) slot], slotTipEnglish (SlotTipKey::slotButton, n),
                 slotTipSpanish (SlotTipKey::slotButton, n));

            // Must list the boxes in the order of slotKeys after its first entry. With k = 0,
            // velLo is paired with slotKeys[1], which is SlotTipKey::velLo; k = 3 pairs tune with
            // slotKeys[4].
            juce::Label* boxes[] = { &velLo[(size_t) slot], &velHi[(size_t) slot], &gain[(size_t) slot],
                                     &tune[(size_t) slot] };
            for (size_t k = 0; k < 4; ++k)
                add (*boxes[k], slotTipEnglish (slotKeys[k + 1], n), slotTipSpanish (slotKeys[k + 1], n));
        }
    }
};

// The texts each registered control should show, in registration order.
std::vector<juce::String> expectedTips (int language)
{
    // Any language value other than Spanish yields the English list.
    const auto spanish = language == TipLanguage::spanish;
    std::vector<juce::String> tips { spanish ? languageSwitchTipSpanish() : languageSwitchTipEnglish() };

    for (const auto key : allTipKeys)
        tips.push_back (spanish ? tipSpanish (key) : tipEnglish (key));

    // Slots on the outside and keys on the inside, as in the TipWindow constructor: all five tips
    // of slot 1 come before the first of slot 2.
    for (int n = 1; n <= 8; ++n)
        for (const auto key : slotKeys)
            tips.push_back (spanish ? slotTipSpanish (key, n) : slotTipEnglish (key, n));

    return tips;
}

::testing::AssertionResult showsTips (const TipWindow& window, int language)
{
    const auto expected = expectedTips (language);
    // The sizes are compared first because the loop below indexes both lists by the same i.
    if (window.registered.size() != expected.size())
        return ::testing::AssertionFailure() << window.registered.size() << " controls registered";

    // Stops at the first control that differs, and reports its index and text so the failure can
    // be traced to one registration.
    for (size_t i = 0; i < expected.size(); ++i)
        if (window.registered[i]->getTooltip() != expected[i])
            return ::testing::AssertionFailure()
                   << "control " << i << " shows \"" << window.registered[i]->getTooltip() << "\"";

    return ::testing::AssertionSuccess();
}

// A real click: the framework delivers it through the message loop.
void clickSwitch (TolvaneTooltips& tooltips)
{
    // The wait is for a change from this value, not for a given language, so the helper works in
    // both directions.
    const auto before = tooltips.getLanguage();
    tooltips.getSwitch().triggerClick();

    // triggerClick() only posts the click, so the loop must run before the language can change. It
    // gives up after 100 turns of 5 ms, about half a second, without failing by itself; the checks
    // after the call notice a click that had no effect.
    for (int i = 0; i < 100 && tooltips.getLanguage() == before; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    // A file that cannot be read leaves the block empty, which then differs from any expected
    // line.
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::MemoryBlock bytes (const char* text)
{
    // The length leaves out the terminating zero, so the comparison covers just the characters
    // that belong in the file, line end included.
    return { text, std::strlen (text) };
}

// Creates the folder when needed and replaces the whole file. ASSERT_ macros need a void function,
// and a failure here leaves this helper only, not the calling test.
void writeSettings (const char* content)
{
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (settingsFile().replaceWithData (content, std::strlen (content)));
}
} // namespace

// GoogleTest builds a new fixture for each test, so each gets its own settings home. Windows are
// locals of the test body and are gone before home is destroyed.
class HoverTips : public ::testing::Test
{
protected:
    gui::ScopedSettingsHome home;

    // A fatal failure in SetUp skips the test body, so no test writes settings unless the settings
    // path lies inside the scoped home.
    void SetUp() override { ASSERT_TRUE (home.containsTheSettingsFile()); }
};

TEST_F (HoverTips, WithoutTheFileEveryTipIsEnglish)
{
    // Precondition: with a file left in place, the English result would say nothing about the
    // default.
    ASSERT_FALSE (settingsFile().exists());

    TipWindow window;
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::english);
    EXPECT_EQ (window.tooltips.getSwitch().shownLanguage, TipLanguage::english);
    EXPECT_TRUE (showsTips (window, TipLanguage::english));

    // Reading never creates anything.
    EXPECT_FALSE (settingsFile().getParentDirectory().exists());
}

TEST_F (HoverTips, OneClickSwitchesToSpanishAndWritesTheSingleSpanishLine)
{
    TipWindow window;
    clickSwitch (window.tooltips);

    // The language is held in the registry and shown by the switch, and the tips sit in the
    // controls. All three are checked because a click has to update each of them.
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::spanish);
    EXPECT_EQ (window.tooltips.getSwitch().shownLanguage, TipLanguage::spanish);
    EXPECT_TRUE (showsTips (window, TipLanguage::spanish));

    // The folder and the file did not exist: both are created.
    EXPECT_EQ (bytesOf (settingsFile()), bytes ("tooltips=es\r\n"));
    EXPECT_EQ (settingsFile().getParentDirectory().getFileName(), "tolvane");
    EXPECT_EQ (settingsFile().getFileName(), "suite-settings.txt");
}

TEST_F (HoverTips, SwitchingTwiceReturnsToEnglishAndLeavesOnlyTheEnglishLine)
{
    // Starts in Spanish with unrelated lines around the setting, so the first click both switches
    // to English and shows that a write replaces the whole content.
    writeSettings ("theme=dark\r\ntooltips=es\r\nscale=1.25\r\n");

    TipWindow window;
    ASSERT_EQ (window.tooltips.getLanguage(), TipLanguage::spanish);

    clickSwitch (window.tooltips);
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::english);
    EXPECT_TRUE (showsTips (window, TipLanguage::english));
    EXPECT_EQ (bytesOf (settingsFile()), bytes ("tooltips=en\r\n")); // the other lines are gone

    // Two more clicks go from English to Spanish and back, so the file must again hold one line,
    // not one for each click.
    clickSwitch (window.tooltips);
    clickSwitch (window.tooltips);
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::english);
    EXPECT_EQ (window.tooltips.getSwitch().shownLanguage, TipLanguage::english);
    EXPECT_TRUE (showsTips (window, TipLanguage::english));
    EXPECT_EQ (bytesOf (settingsFile()), bytes ("tooltips=en\r\n"));
}

TEST_F (HoverTips, TheFileDecidesTheLanguageAWindowStartsIn)
{
    struct Case
    {
        const char* content;
        int language;
    };
    // The cases fix how loosely the file is read: the Spanish setting counts wherever its text
    // occurs, even inside another line, while a missing value or unrelated bytes give English.
    const Case cases[] = {
        { "tooltips=es\r\n", TipLanguage::spanish },
        { "tooltips=en\r\n", TipLanguage::english },
        { "tooltips=es", TipLanguage::spanish },                               // no line end
        { "volume=3\nlast=tooltips=es;x\nother=1\n", TipLanguage::spanish },    // anywhere, any text around it
        { "[suite]\r\ntheme=dark\r\n  tooltips=es  \r\n", TipLanguage::spanish },
        { "", TipLanguage::english },
        { "tooltips=\r\n", TipLanguage::english },
        { "\xff\xfe garbage", TipLanguage::english },
    };

    for (const auto& c : cases)
    {
        // Each round overwrites the file before building its window, because the starting language
        // is taken from the file at construction.
        writeSettings (c.content);
        TipWindow window;
        EXPECT_EQ (window.tooltips.getLanguage(), c.language) << c.content;
        EXPECT_EQ (window.tooltips.getSwitch().shownLanguage, c.language) << c.content;
        EXPECT_TRUE (showsTips (window, c.language)) << c.content;
    }
}

TEST_F (HoverTips, AFolderInPlaceOfTheFileGivesEnglish)
{
    // A folder at the settings path passes exists(), so existence alone does not mean there is a
    // setting to read. The entry inside it carries the Spanish setting only as its name, which
    // must not count.
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    settingsFile().getChildFile ("tooltips=es").create();

    TipWindow window;
    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::english);
    EXPECT_TRUE (showsTips (window, TipLanguage::english));
}

TEST_F (HoverTips, AFailingWriteKeepsTheSwitchedTipsInTheOpenWindow)
{
    // A plain file where the "tolvane" folder belongs: neither the folder nor
    // the settings file can be made. (Permissions would not stop root.)
    const auto blocker = settingsFile().getParentDirectory();
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    // Called directly first, to show that the write really fails and reports it; the click below
    // then meets the same obstacle.
    EXPECT_FALSE (writeLanguageSetting (TipLanguage::spanish));

    TipWindow window;
    clickSwitch (window.tooltips);

    EXPECT_EQ (window.tooltips.getLanguage(), TipLanguage::spanish);
    EXPECT_EQ (window.tooltips.getSwitch().shownLanguage, TipLanguage::spanish);
    EXPECT_TRUE (showsTips (window, TipLanguage::spanish));
    // The failed attempts must not have removed or overwritten the file that stands in the way.
    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");

    clickSwitch (window.tooltips);
    EXPECT_TRUE (showsTips (window, TipLanguage::english));

    // The next window reads what the file system holds: nothing, so English.
    TipWindow next;
    EXPECT_EQ (next.tooltips.getLanguage(), TipLanguage::english);
}

TEST_F (HoverTips, EachWindowKeepsItsOwnLanguageAndANewOneStartsInTheLastWritten)
{
    // Both windows are built before any click, so both start in English. The click on the first
    // one changes the shared file but must not reach the second.
    TipWindow first, second;
    clickSwitch (first.tooltips);

    EXPECT_EQ (first.tooltips.getLanguage(), TipLanguage::spanish);
    EXPECT_EQ (second.tooltips.getLanguage(), TipLanguage::english);
    EXPECT_TRUE (showsTips (second, TipLanguage::english));

    TipWindow third;
    EXPECT_EQ (third.tooltips.getLanguage(), TipLanguage::spanish);
    EXPECT_TRUE (showsTips (third, TipLanguage::spanish));

    // The second window flips from its own English, and its choice is the
    // one written last.
    clickSwitch (second.tooltips);
    EXPECT_EQ (second.tooltips.getLanguage(), TipLanguage::spanish);
    clickSwitch (second.tooltips);
    EXPECT_EQ (bytesOf (settingsFile()), bytes ("tooltips=en\r\n"));
    // The first window stays Spanish although the file now says English: an open window does not
    // follow later writes.
    EXPECT_EQ (first.tooltips.getLanguage(), TipLanguage::spanish);
}

TEST_F (HoverTips, TheWholeWindowMakesNinetyOneRegistrationsInItsOrder)
{
    // The total is 1 switch, 50 named controls (6 single widgets, 22 knobs and 22 pills) and 8
    // slots of 5 controls: 1 + 50 + 40 = 91.
    TipWindow window;
    EXPECT_EQ (window.knobsUsed, 22);
    EXPECT_EQ (window.pillsUsed, 22);

    const auto& entries = window.tooltips.getEntries();
    ASSERT_EQ (entries.size(), 91u);
    ASSERT_EQ (window.registered.size(), 91u);

    const auto english = expectedTips (TipLanguage::english);
    const auto spanish = expectedTips (TipLanguage::spanish);
    // The expected texts come from the same functions the window used, so this proves order and
    // completeness rather than wording. Both languages are compared in the entries without
    // switching the window.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].english, english[i]) << i;
        EXPECT_EQ (entries[i].spanish, spanish[i]) << i;
    }

    // The switch registers itself first, with its own tip.
    EXPECT_EQ (entries.front().english, "Language of these hover tips: English / Spanish");
    EXPECT_EQ (window.tooltips.getSwitch().getTooltip(), "Language of these hover tips: English / Spanish");
}

TEST_F (HoverTips, EveryControlHasATipInBothLanguages)
{
    TipWindow window;
    std::vector<juce::String> english;
    // The English texts have to be copied before the click, since switching replaces the tip in
    // the same controls.
    for (auto* control : window.registered)
        english.push_back (control->getTooltip());

    clickSwitch (window.tooltips);
    // Without this check, a click that did nothing would show up below as 91 pairs of equal texts.
    ASSERT_EQ (window.tooltips.getLanguage(), TipLanguage::spanish);

    for (size_t i = 0; i < window.registered.size(); ++i)
    {
        const auto spanish = window.registered[i]->getTooltip();
        EXPECT_TRUE (english[i].trim().isNotEmpty()) << i;
        EXPECT_TRUE (spanish.trim().isNotEmpty()) << i;
        EXPECT_NE (english[i], spanish) << i << ": " << english[i];
    }
}

TEST_F (HoverTips, AnEmptySpanishTextFallsBackToTheEnglishOne)
{
    // Starting in Spanish makes the label show its Spanish text as soon as it is added, so the
    // fallback is visible without a click.
    writeSettings ("tooltips=es\r\n");

    juce::Component parent;
    TolvaneTooltips tooltips (parent);
    juce::Label label;
    tooltips.add (label, "Only in English", {});

    // The fallback is stored in the entry itself, so the Spanish field is never left empty here.
    // The label is the last entry because the switch registered itself earlier.
    EXPECT_EQ (tooltips.getEntries().back().spanish, "Only in English");
    EXPECT_EQ (label.getTooltip(), "Only in English");
}

TEST_F (HoverTips, TheTooltipWindowLivesHiddenInsideTheParent)
{
    // Declared outside the inner block so that it outlives the registry and its child count can be
    // read afterwards.
    juce::Component parent;
    {
        TolvaneTooltips tooltips (parent);
        const auto& window = tooltips.getTooltipWindow();
        EXPECT_EQ (window.getParentComponent(), &parent);
        EXPECT_FALSE (window.isVisible());
        EXPECT_EQ (tooltips.getSwitch().getName(), "language");
        // A click changes the language without using the button's own toggle state, which
        // therefore says nothing about the language in use.
        EXPECT_FALSE (tooltips.getSwitch().getClickingTogglesState());
        EXPECT_FALSE (tooltips.getSwitch().getToggleState());
        // The editor adds and places the switch itself.
        EXPECT_EQ (tooltips.getSwitch().getParentComponent(), nullptr);
    }
    // Gone with the registry.
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST_F (HoverTips, TheSwitchLightsTheCurrentLanguage)
{
    TipWindow window;
    auto& languageSwitch = window.tooltips.getSwitch();
    // The painted size must match the 60 x 17 image below, as the sampled columns are fixed
    // numbers.
    languageSwitch.setBounds (0, 0, 60, 17);

    // The lit half carries the accent tint and the accent text; compare the
    // red of the two halves as a whole.
    auto litHalf = [&languageSwitch]
    {
        // The image starts cleared, so the red that is summed comes from the paint call alone.
        juce::Image image (juce::Image::ARGB, 60, 17, true);
        juce::Graphics g (image);
        languageSwitch.paintButton (g, false, false);

        auto redIn = [&image] (int x0, int x1)
        {
            // Sums rows 3 to 13 of the given columns, with x1 excluded. The two calls cover
            // columns 3 to 27 and 33 to 56, leaving out the outer edges and the middle; at 25 and
            // 24 columns the halves are close enough in size to compare sums directly.
            int sum = 0;
            for (int y = 3; y < 14; ++y)
                for (int x = x0; x < x1; ++x)
                    sum += image.getPixelAt (x, y).getRed();
            return sum;
        };

        const auto left = redIn (3, 28);
        const auto right = redIn (33, 57);
        // One half must have more than twice the red of the other to count as lit. Sums of 900 and
        // 300 give 0 for the left, 300 and 900 give 1 for the right, and 500 and 400 give -1,
        // which matches neither language. The results are compared with the TipLanguage values
        // directly, so English has to be 0 and Spanish 1.
        return left > right * 2 ? 0 : (right > left * 2 ? 1 : -1);
    };

    EXPECT_EQ (litHalf(), TipLanguage::english);
    clickSwitch (window.tooltips);
    EXPECT_EQ (litHalf(), TipLanguage::spanish);
    clickSwitch (window.tooltips);
    EXPECT_EQ (litHalf(), TipLanguage::english);
}

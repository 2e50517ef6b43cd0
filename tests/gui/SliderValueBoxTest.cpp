#include "EditorTestSupport.h"

#include "editor/TipTexts.h"

// The number box under every knob and under the OUTPUT fader is a label the
// framework makes for the slider. What the user sees and reads there is that
// label, not the slider: its colours, and the hover tip of whatever component
// the pointer actually rests on.

using gui::EditorTest;

namespace
{
// Every slider of the window with the tip it carries.
const std::pair<const char*, TipKey> sliders[] = {
    { "threshold", TipKey::threshold },       { "maxLevel", TipKey::maxLevel },
    { "scan", TipKey::scan },                 { "retrigger", TipKey::retrigger },
    { "lowCut", TipKey::lowCut },             { "highCut", TipKey::highCut },
    { "onset", TipKey::attack },              { "minVel", TipKey::velMin },
    { "maxVel", TipKey::velMax },             { "curve", TipKey::curve },
    { "note", TipKey::note },                 { "channel", TipKey::channel },
    { "noteLen", TipKey::noteLength },        { "match", TipKey::match },
    { "fpWindow", TipKey::fingerprintWindow }, { "capLength", TipKey::captureLength },
    { "capLayers", TipKey::captureLayers },   { "capRR", TipKey::captureAlternations },
    { "sampleLevel", TipKey::sampleLevel },   { "origLevel", TipKey::originalLevel },
    { "velSens", TipKey::velocityToVolume },  { "sampleOffset", TipKey::sampleOffset },
    { "outputTrim", TipKey::outputTrim },
};

juce::Label* valueBoxOf (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}

// The tip the tooltip window would show with the pointer resting at `point`:
// that of the innermost component there, and only if it is a tip client.
juce::String tipUnderPointer (juce::Component& editor, juce::Point<int> point)
{
    auto* under = editor.getComponentAt (point);
    if (auto* client = dynamic_cast<juce::TooltipClient*> (under))
        return client->getTooltip();
    return "(no tip client: " + (under != nullptr ? under->getComponentID() : juce::String ("nothing")) + ")";
}

void clickLanguageSwitch (TolvaneTriggerEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == "language")
            if (auto* button = dynamic_cast<juce::Button*> (child))
                gui::click (*button);
}

// Share of the pixels of `area` (inside its 1 px outline) that carry `colour`.
float shareOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    area = area.reduced (1);
    int matching = 0, total = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++total)
            if (gui::channelDistance (image.getPixelAt (x, y), colour) <= 3)
                ++matching;
    return total > 0 ? (float) matching / (float) total : 0.0f;
}

struct WindowSize
{
    bool advanced;
    int width, height;
};

// Each mode at its default, smallest and largest size.
const WindowSize sizes[] = {
    { false, 980, 720 },  { false, 900, 660 },  { false, 1500, 1000 },
    { true, 1180, 880 },  { true, 1100, 840 },  { true, 1800, 1200 },
};
} // namespace

TEST_F (EditorTest, EverySlidersValueBoxHasTheProductsColoursAndTheSlidersTipInTheCurrentLanguage)
{
    // As a host shows it: a hidden component is under no pointer.
    editor->setVisible (true);

    for (const auto& size : sizes)
    {
        editor->setAdvanced (size.advanced);
        editor->setSize (size.width, size.height);
        const auto image = snapshot();

        for (const bool spanish : { false, true })
        {
            if ((editor->getTooltips().getLanguage() == TipLanguage::spanish) != spanish)
                clickLanguageSwitch (*editor);
            ASSERT_EQ (editor->getTooltips().getLanguage() == TipLanguage::spanish, spanish);

            int checked = 0;
            for (const auto& [id, key] : sliders)
            {
                auto& slider = control<juce::Slider> (id);
                if (! slider.isVisible())
                    continue;

                ++checked;
                SCOPED_TRACE (juce::String (id) + (size.advanced ? " advanced " : " common ") + juce::String (size.width)
                              + " x " + juce::String (size.height) + (spanish ? ", Spanish tips" : ", English tips"));
                const auto expectedTip = spanish ? tipSpanish (key) : tipEnglish (key);

                auto* box = valueBoxOf (slider);
                ASSERT_NE (box, nullptr);
                const auto boxArea = editor->getLocalArea (box, box->getLocalBounds());
                ASSERT_FALSE (boxArea.isEmpty());

                // The pointer on the number, and on the knob or fader above it.
                EXPECT_EQ (tipUnderPointer (*editor, boxArea.getCentre()), expectedTip);
                const auto sliderArea = slider.getBounds().withBottom (boxArea.getY());
                EXPECT_EQ (tipUnderPointer (*editor, sliderArea.getCentre()), expectedTip);

                if (spanish)
                    continue;

                // Light text on the dark panel fill inside a grey outline, like
                // every value box of the window.
                EXPECT_EQ (box->findColour (juce::Label::textColourId), TolvaneColours::text);
                EXPECT_EQ (box->findColour (juce::Label::backgroundColourId), TolvaneColours::panel);
                EXPECT_EQ (box->findColour (juce::Label::outlineColourId), TolvaneColours::textDim);
                // (A knob dimmed for a setting that idles it is drawn fainter.)
                if (slider.getAlpha() < 1.0f)
                    continue;
                EXPECT_GT (shareOf (image, boxArea, TolvaneColours::panel), 0.4f);
                EXPECT_LE (gui::channelDistance (gui::brightestIn (image, boxArea.reduced (1)), TolvaneColours::text), 8)
                    << gui::brightestIn (image, boxArea.reduced (1)).toDisplayString (false);
            }
            EXPECT_EQ (checked, size.advanced ? 23 : 7);
        }
    }
}

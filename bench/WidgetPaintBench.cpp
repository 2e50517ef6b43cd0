// Time of one full software paint of the advanced window's controls: the
// panel and its section boxes, the 22 knobs with captions and value boxes,
// the trim fader and the two meters, at 1180 x 880. The drawing keeps a drop
// shadow per knob and caches nothing, so this is the cost of every repaint of
// the whole window.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/TolvaneLadderMeter.h"
#include "widgets/TolvaneLookAndFeel.h"
#include "widgets/TolvaneVuArc.h"

#include <memory>
#include <vector>

namespace
{
constexpr int windowWidth = 1180;
constexpr int windowHeight = 880;

// Slider and caption are separate children of the panel, kept together so that they share one
// lifetime.
struct Knob
{
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow };
    juce::Label caption;
};

// The advanced window's sections and knob rows, from its layout figures.
class Panel : public juce::Component
{
public:
    Panel()
    {
        // Set on the panel alone: children without a look and feel of their own take their
        // parent's, so the knobs and the fader are drawn with it too.
        setLookAndFeel (&lookAndFeel);

        // The counts and cells add up to 7 + 3 + 3 + 2 + 3 + 4 = 22 knobs, which the "knobs"
        // counter reports.
        knobRow ({ 22, 288, 547, 146 }, 7);  // detection
        knobRow ({ 577, 288, 226, 146 }, 3); // velocity
        knobRow ({ 811, 288, 227, 146 }, 3); // MIDI out
        knobCells ({ { 30, 480, 69, 98 }, { 99, 480, 69, 98 } });                                  // fingerprint
        knobCells ({ { 556, 480, 70, 98 }, { 626, 480, 70, 98 }, { 696, 480, 70, 98 } });         // capture
        knobCells ({ { 32, 646, 77, 84 }, { 109, 646, 77, 84 }, { 186, 646, 77, 84 }, { 263, 646, 79, 84 } }); // player

        trim.setSliderStyle (juce::Slider::LinearVertical);
        trim.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
        // The range has to come before the value, since setValue clamps to the range in force and
        // a new slider's range starts at 0, which would turn -3 into 0.
        trim.setRange (-24.0, 12.0, 0.1);
        trim.setValue (-3.0, juce::dontSendNotification);
        addAndMakeVisible (trim);
        trim.setBounds (1072, 90, 76, 754);

        ladder.levelDb = -6.0f;
        addAndMakeVisible (ladder);
        ladder.setBounds (1056, 90, 16, 754);

        vu.levelDb = -6.0f;
        addAndMakeVisible (vu);
        vu.setBounds (916, 30, 92, 34);

        setSize (windowWidth, windowHeight);
    }

    // Detaches the look and feel while it still exists; JUCE asserts when one is destroyed with
    // components still referring to it.
    ~Panel() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override
    {
        const auto whole = getLocalBounds().toFloat();
        TolvaneLookAndFeel::drawPanelBackground (g, whole, 14.0f);
        TolvaneLookAndFeel::drawSideRails (g, whole);
        TolvaneLookAndFeel::drawCornerScrews (g, whole, 12.0f);

        // The flag beside each rectangle picks the highlighted style. The figures must agree with
        // the knob rows in the constructor, since nothing ties the two together.
        const std::pair<juce::Rectangle<int>, bool> sections[] = {
            { { 22, 26, 1016, 54 }, false },   { { 22, 80, 1016, 200 }, false }, { { 22, 288, 547, 146 }, true },
            { { 577, 288, 226, 146 }, false }, { { 811, 288, 227, 146 }, true }, { { 22, 442, 380, 142 }, false },
            { { 410, 442, 628, 142 }, true },  { { 22, 592, 1016, 262 }, false }, { { 1046, 80, 112, 774 }, true },
        };
        for (const auto& [area, highlighted] : sections)
            TolvaneLookAndFeel::drawSectionBox (g, area.toFloat(), highlighted, 8.0f);
    }

    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
    // Held by pointer because components can be neither copied nor moved, and the panel's child
    // list refers to their addresses while the vector grows. Declared after lookAndFeel, so the
    // knobs are destroyed before it.
    std::vector<std::unique_ptr<Knob>> knobs;
    juce::Slider trim;
    TolvaneLadderMeter ladder;
    TolvaneVuArc vu;

private:
    void knobRow (juce::Rectangle<int> section, int count)
    {
        // Strips the margins, 16 px at the top and 26 at the bottom, then splits the rest evenly.
        // For the detection box, 547 x 146 becomes 531 x 92 and 531 / 7 gives cells 75 wide, with
        // the 6 px of remainder left empty on the right.
        auto area = section.reduced (8, 6);
        area.removeFromTop (16);
        area.removeFromBottom (26);
        const auto c = area.getWidth() / count;
        for (int i = 0; i < count; ++i)
            addKnob (area.removeFromLeft (c).reduced (2));
    }

    void knobCells (std::initializer_list<juce::Rectangle<int>> cells)
    {
        for (const auto& cell : cells)
            addKnob (cell.reduced (1));
    }

    // As the editor places a knob in its cell: caption on top, square knob,
    // value box below.
    void addKnob (juce::Rectangle<int> cell)
    {
        auto knob = std::make_unique<Knob>();
        const auto lh = juce::jmin (16, cell.getHeight());
        const auto a = cell.getHeight() - lh;
        // The knob is the largest square that leaves 18 px for the value box, but at least 30. A
        // detection cell of 71 x 88 gives a = 72 and k = 54; a player cell of 75 x 82 gives a = 66
        // and k = 48, where the 52 minimum below makes the value box wider than the knob.
        const auto k = juce::jmax (30, juce::jmin (a - 18, cell.getWidth()));
        const auto bw = juce::jmax (k, 52);
        const auto top = cell.getY() + lh + (a - (k + 18)) / 2;

        knob->slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, bw, 16);
        knob->slider.setRange (0.0, 1.0, 0.01);
        // Spreads the pointers so the knobs do not all draw the same arc: the first stands at 0.1
        // and the 22nd at 0.1 + 0.037 * 21 = 0.877. From the 26th on the value would be clamped to
        // 1.
        knob->slider.setValue (0.1 + 0.037 * (double) knobs.size(), juce::dontSendNotification);
        knob->slider.setBounds (cell.getX() + (cell.getWidth() - bw) / 2, top, bw, k + 18);
        knob->caption.setText ("THRESHOLD", juce::dontSendNotification);
        knob->caption.setJustificationType (juce::Justification::centred);
        knob->caption.setColour (juce::Label::textColourId, TolvaneColours::textDim);
        knob->caption.setBounds (cell.getX(), top - 16, cell.getWidth(), 16);
        addAndMakeVisible (knob->slider);
        addAndMakeVisible (knob->caption);
        knobs.push_back (std::move (knob));
    }
};

void BM_FullAdvancedPaint (benchmark::State& state)
{
    Panel panel;
    // One image serves all iterations, so allocating and clearing it is not timed; each frame
    // draws over the last.
    juce::Image image (juce::Image::ARGB, windowWidth, windowHeight, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        panel.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (600, 400));
    }
    state.counters["knobs"] = (double) panel.knobs.size();
}
BENCHMARK (BM_FullAdvancedPaint)->Unit (benchmark::kMillisecond);

void BM_OneKnob (benchmark::State& state)
{
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    // 54 px is the size addKnob works out for the detection row, here without caption or value
    // box.
    knob.setBounds (0, 0, 54, 54);
    juce::Image image (juce::Image::ARGB, 54, 54, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        knob.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (27, 27));
    }
    knob.setLookAndFeel (nullptr);
}
BENCHMARK (BM_OneKnob)->Unit (benchmark::kMicrosecond);

void BM_Meters (benchmark::State& state)
{
    TolvaneLadderMeter ladder;
    TolvaneVuArc vu;
    // The same level as in Panel, so the figures can be set beside the full paint.
    ladder.levelDb = vu.levelDb = -6.0f;
    ladder.setBounds (0, 0, 16, 754);
    vu.setBounds (0, 0, 92, 34);
    // Both meters paint at the origin and overlap; the image takes the wider one's width and the
    // taller one's height.
    juce::Image image (juce::Image::ARGB, 92, 754, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        ladder.paintEntireComponent (g, false);
        vu.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (8, 400));
    }
}
BENCHMARK (BM_Meters)->Unit (benchmark::kMicrosecond);
} // namespace

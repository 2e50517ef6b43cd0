#include "GuiTestSupport.h"

#include <cmath>

using gui::LookAndFeelTest;

namespace
{
constexpr float startAngle = -2.356194f; // the knobs' usual 270-degree sweep
constexpr float endAngle = 2.356194f;

juce::Point<int> pixelAt (float cx, float cy, float distance, float angle)
{
    return { (int) std::floor (cx + distance * std::sin (angle)), (int) std::floor (cy - distance * std::cos (angle)) };
}
} // namespace

class RotaryDrawing : public LookAndFeelTest
{
protected:
    juce::Slider slider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };

    juce::Image knob (int size, float pos)
    {
        return gui::paintWith (size, size, [&] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 0, 0, size, size, pos, startAngle, endAngle, slider);
        });
    }
};

TEST_F (RotaryDrawing, ValueArcRunsFromTheStartToTheValueInTheAccentGradient)
{
    // 406 px: radius 200 about (203, 203), so the knob's shadow stays clear of the arc.
    const float cx = 203.0f, cy = 203.0f, arc = 0.78f * 200.0f;
    const auto accentAt = [] (float proportion) {
        return TolvaneColours::accent.interpolatedWith (TolvaneColours::accentLight, proportion);
    };

    struct Case
    {
        float pos;
        float angle;
        bool lit;
        float gradient;
    };
    const Case cases[] = {
        { 1.0f, -juce::MathConstants<float>::halfPi, true, 0.11f }, // nine o'clock
        { 1.0f, 0.0f, true, 0.5f },                                  // twelve
        { 1.0f, juce::MathConstants<float>::halfPi, true, 0.89f },  // three
        { 0.5f, -juce::MathConstants<float>::halfPi, true, 0.11f },
        { 0.5f, juce::MathConstants<float>::halfPi, false, 0.0f },
        { 0.0f, -juce::MathConstants<float>::halfPi, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto image = knob (406, c.pos);
        const auto p = pixelAt (cx, cy, arc, c.angle);
        if (c.lit)
            EXPECT_TRUE (gui::colourNear (image, p.x, p.y, accentAt (c.gradient), 5)) << c.pos << " " << c.angle;
        else
            EXPECT_TRUE (gui::colourNear (image, p.x, p.y, juce::Colours::black, 0)) << c.pos << " " << c.angle;
    }
}

TEST_F (RotaryDrawing, TicksKnobAndPointer)
{
    const float cx = 203.0f, cy = 203.0f, r = 200.0f;
    const auto image = knob (406, 0.5f); // pointer straight up

    // A scale tick at the end angle, dim grey, and nothing between two ticks.
    const auto tick = pixelAt (cx, cy, 0.92f * r, endAngle);
    EXPECT_GT (gui::brightness (image.getPixelAt (tick.x, tick.y)), 25);
    const auto gap = pixelAt (cx, cy, 0.92f * r, endAngle - 0.5f * (endAngle - startAngle) / 20.0f);
    EXPECT_TRUE (gui::colourNear (image, gap.x, gap.y, juce::Colours::black, 0));

    // The pointer, warm, above the centre; the knob's grey body below it.
    const auto pointer = image.getPixelAt ((int) cx, (int) (cy - 0.45f * r));
    EXPECT_GT (pointer.getRed(), pointer.getBlue() + 80);
    const auto body = image.getPixelAt ((int) cx, (int) (cy + 0.45f * r));
    EXPECT_LT (body.getRed(), body.getBlue());
    EXPECT_GT (gui::brightness (body), 20);
}

TEST_F (RotaryDrawing, UnderSixPixelsCollapsesWithoutFailing)
{
    for (const auto& [w, h] : { std::pair { 5, 5 }, { 6, 40 }, { 40, 6 }, { 0, 0 }, { 1, 1 } })
    {
        const auto image = gui::paintWith (8, 41, [&, w = w, h = h] (juce::Graphics& g) {
            lookAndFeel.drawRotarySlider (g, 1, 1, w, h, 0.7f, startAngle, endAngle, slider);
        });
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ASSERT_TRUE (gui::colourNear (image, x, y, juce::Colours::black, 0)) << w << "x" << h;
    }
}

class FaderDrawing : public LookAndFeelTest
{
protected:
    juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };

    void SetUp() override
    {
        slider.setLookAndFeel (&lookAndFeel);
        slider.setBounds (0, 0, 40, 300);
    }

    void TearDown() override { slider.setLookAndFeel (nullptr); }

    float bottomEnd() const { return (float) slider.getPositionOfValue (slider.getMinimum()); }
    float topEnd() const { return (float) slider.getPositionOfValue (slider.getMaximum()); }

    // Drawn directly, so that sliderPos can be anywhere; the picture is taller
    // than the fader to show a thumb beyond its bottom end.
    juce::Image fader (float sliderPos)
    {
        return gui::paintWith (40, 360, [&] (juce::Graphics& g) {
            lookAndFeel.drawLinearSlider (g, 0, 0, 40, 300, sliderPos, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        });
    }

    static bool anyLightInColumn (const juce::Image& image, int x, int fromY, int toY)
    {
        for (int y = juce::jmax (0, fromY); y < toY; ++y)
            if (gui::brightness (image.getPixelAt (x, y)) > 20)
                return true;
        return false;
    }
};

TEST_F (FaderDrawing, ZeroLineOnlyWhenTheRangeStraddlesZero)
{
    struct Case
    {
        double min, max;
        bool shown;
    };
    const Case cases[] = { { -24.0, 12.0, true }, { 0.0, 1.0, false }, { -12.0, 0.0, false }, { 1.0, 5.0, false } };

    for (const auto& c : cases)
    {
        slider.setRange (c.min, c.max);
        const auto image = fader (340.0f); // thumb out of the way, below the fader
        // Column 2 is outside the groove; only the zero line crosses it.
        EXPECT_EQ (anyLightInColumn (image, 2, 0, 320), c.shown) << c.min << ".." << c.max;
    }

    // -24..12: zero sits two thirds of the way up the travel.
    slider.setRange (-24.0, 12.0);
    const auto z = bottomEnd() + (2.0f / 3.0f) * (topEnd() - bottomEnd());
    const auto image = fader (340.0f);
    const auto first = (int) std::floor (z - 0.5f), last = (int) std::floor (z + 0.5f);
    EXPECT_TRUE (anyLightInColumn (image, 2, first, last + 1));
    EXPECT_FALSE (anyLightInColumn (image, 2, 0, first));
    EXPECT_FALSE (anyLightInColumn (image, 2, last + 1, 320));
}

TEST_F (FaderDrawing, FillIsClampedButTheThumbFollowsSliderPos)
{
    slider.setRange (0.0, 1.0);
    const int grooveX = 20;
    const auto top = (int) topEnd(), bottom = (int) bottomEnd();

    // Inside the travel: filled below the thumb, bare groove above it.
    auto image = fader ((float) (top + bottom) / 2.0f);
    EXPECT_TRUE (gui::colourNear (image, grooveX, top + 20, TolvaneColours::track, 1));
    EXPECT_GT (image.getPixelAt (grooveX, bottom - 20).getRed(), 150);
    EXPECT_GT (gui::brightness (image.getPixelAt (2, (top + bottom) / 2 - 3)), 150); // thumb

    // Past the bottom end: no fill at all, and the thumb is drawn down there.
    image = fader (330.0f);
    EXPECT_TRUE (gui::colourNear (image, grooveX, (top + bottom) / 2, TolvaneColours::track, 1));
    EXPECT_TRUE (gui::colourNear (image, grooveX, bottom - 2, TolvaneColours::track, 1));
    EXPECT_GT (gui::brightness (image.getPixelAt (2, 327)), 150);

    // Above the top end: the whole travel is filled, light accent at the top
    // end, main accent at the bottom end, and the thumb leaves the picture.
    image = fader (-40.0f);
    EXPECT_TRUE (gui::colourNear (image, grooveX, top + 1, TolvaneColours::accentLight, 6));
    EXPECT_TRUE (gui::colourNear (image, grooveX, bottom - 1, TolvaneColours::accent, 6));
    EXPECT_FALSE (anyLightInColumn (image, 2, 0, 360));
}

TEST_F (FaderDrawing, AFaderPaintedByTheFrameworkShowsItsFill)
{
    // The framework hands a one-value slider the positions of its unused
    // two-value thumbs as the min and max positions; the fill must still run
    // from the value down to the bottom of the travel.
    slider.setRange (-24.0, 12.0);
    slider.setValue (0.0, juce::dontSendNotification);
    const auto zero = (int) slider.getPositionOfValue (0.0);
    const auto image = gui::paintComponent (slider, 40, 300);

    EXPECT_GT (image.getPixelAt (20, zero + 60).getRed(), 150);
    EXPECT_TRUE (gui::colourNear (image, 20, zero - 40, TolvaneColours::track, 1));
}

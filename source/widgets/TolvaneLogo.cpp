/*
 * Parses a compiled-in SVG and rasterises it to an image of fixed size, anew on each call, so a
 * caller that paints often should keep the result.
 */
#include "widgets/TolvaneLogo.h"

#include "TolvaneResources.h"

namespace
{
juce::Image render (const void* svg, int svgSize, int width, int height)
{
    const auto drawable = juce::Drawable::createFromImageData (svg, (size_t) svgSize);
    // Data that cannot be parsed yields a null image, which callers can test with isValid.
    if (drawable == nullptr)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    return image;
}
} // namespace

juce::Image TolvaneLogo::squareMark()
{
    return render (TolvaneResources::TolvaneMark_svg, TolvaneResources::TolvaneMark_svgSize, 900, 1017);
}

juce::Image TolvaneLogo::wordMark()
{
    return render (TolvaneResources::TolvaneWordmark_svg, TolvaneResources::TolvaneWordmark_svgSize, 895, 232);
}

// tolvane-png-pixels FILE X,Y...: prints the size of a PNG, then the colour of
// each named pixel as "X,Y AARRGGBB", one a line, for the scripts that check
// pictures. Exits 1 when the file is not a picture or a point lies outside it.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::cerr << "usage: tolvane-png-pixels FILE X,Y...\n";
        return 2;
    }
    const auto image = juce::ImageFileFormat::loadFrom (juce::File (juce::String (juce::CharPointer_UTF8 (argv[1]))));
    if (! image.isValid())
    {
        std::cerr << "not a picture: " << argv[1] << "\n";
        return 1;
    }
    std::cout << "size " << image.getWidth() << " " << image.getHeight() << "\n";
    for (int i = 2; i < argc; ++i)
    {
        const juce::String point (argv[i]);
        const int x = point.upToFirstOccurrenceOf (",", false, false).getIntValue();
        const int y = point.fromFirstOccurrenceOf (",", false, false).getIntValue();
        if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        {
            std::cerr << "outside the picture: " << point << "\n";
            return 1;
        }
        std::cout << x << "," << y << " " << image.getPixelAt (x, y).toDisplayString (true) << "\n";
    }
    return 0;
}

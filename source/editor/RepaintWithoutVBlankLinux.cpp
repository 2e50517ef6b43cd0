#include "RepaintWithoutVBlank.h"

// Linux windows repaint on the framework's own timer: nothing waits for a blank.
struct RepaintWithoutVBlank::Impl
{
};

RepaintWithoutVBlank::RepaintWithoutVBlank (juce::Component&) {}
RepaintWithoutVBlank::~RepaintWithoutVBlank() = default;

void RepaintWithoutVBlank::afterRefresh() {}

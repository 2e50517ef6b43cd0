#include "RepaintWithoutVBlank.h"

namespace
{
// Blanks come every 7-17 ms on a real display; a quarter of a second without
// one means none are coming.
constexpr juce::uint32 blankOverdueMs = 250;
} // namespace

struct RepaintWithoutVBlank::Impl
{
    explicit Impl (juce::Component& w)
        : window (w), attachment (&w, [this] { lastBlankMs = juce::Time::getMillisecondCounter(); })
    {
    }

    juce::Component& window;
    juce::uint32 lastBlankMs = juce::Time::getMillisecondCounter();
    juce::VBlankAttachment attachment;
};

RepaintWithoutVBlank::RepaintWithoutVBlank (juce::Component& window) : impl (std::make_unique<Impl> (window)) {}
RepaintWithoutVBlank::~RepaintWithoutVBlank() = default;

void RepaintWithoutVBlank::afterRefresh()
{
    if (juce::Time::getMillisecondCounter() - impl->lastBlankMs < blankOverdueMs)
        return;
    if (auto* peer = impl->window.getPeer())
        peer->performAnyPendingRepaintsNow();
}

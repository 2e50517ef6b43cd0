// Time of one software paint of the hit monitor's widgets at their sizes in
// the editor. The editor repaints the scope and the fingerprint view on every
// tick of its 33 ms timer, so 30 of these frames a second are what the
// monitor costs while the window is open.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/HitScope.h"
#include "widgets/TolvaneLookAndFeel.h"

#include <cmath>

namespace
{
// Four seconds of a drum pattern in 5 ms columns: a hit every 300 ms with
// its decay, every other one bleed rejected, and a low noise floor between.
void fillWithDrums (HitScope& scope)
{
    for (int i = 0; i < HitScope::historyLength; ++i)
    {
        const int phase = i % 60;
        const int hit = i / 60;
        const float peak = 0.8f * std::exp (-(float) phase / 15.0f) + 0.002f * (float) ((i * 7919) % 13);
        int mark = 0;
        if (phase == 2)
            mark = hit % 2 == 0 ? 70 + (hit * 13) % 57 : -(40 + (hit * 17) % 50);
        scope.pushColumn (peak, mark);
    }
}

template <typename Widget>
void paintFrames (benchmark::State& state, Widget& widget, int width, int height)
{
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };
    widget.setLookAndFeel (&lookAndFeel);
    widget.setBounds (0, 0, width, height);
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        widget.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (width / 2, height / 2));
    }
    widget.setLookAndFeel (nullptr);
}

// The common mode's scope, 582 x 184, full history; the argument shows the
// filter box (as while LOW CUT or HIGH CUT moves, or while listening).
void BM_HitScopeFrame (benchmark::State& state)
{
    HitScope scope;
    fillWithDrums (scope);
    scope.setThresholdDb (-24.0f);
    scope.setFilterDisplay (120.0f, 6000.0f, state.range (0) != 0);
    paintFrames (state, scope, 582, 184);
}
BENCHMARK (BM_HitScopeFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

void BM_HitReadoutFrame (benchmark::State& state)
{
    HitReadout readout;
    ReadoutState s;
    s.lastVelocity = 117;
    s.noteName = "D2";
    s.hitCount = 1234;
    s.rejectedCount = 56;
    s.lastSimilarity = 0.93f;
    s.rejectBleed = true;
    s.flash = 0.5f;
    readout.update (s);
    paintFrames (state, readout, 210, 184);
}
BENCHMARK (BM_HitReadoutFrame)->Unit (benchmark::kMicrosecond);

// The advanced mode's fingerprint view, 220 x 52, with bars and ticks.
void BM_FingerprintViewFrame (benchmark::State& state)
{
    FingerprintView view;
    FingerprintView::Profile stored {}, last {};
    for (size_t i = 0; i < stored.size(); ++i)
    {
        stored[i] = 0.5f + 0.4f * std::sin ((float) i);
        last[i] = 0.5f + 0.4f * std::cos ((float) i);
    }
    view.setData (stored, true, last, true, false);
    paintFrames (state, view, 220, 52);
}
BENCHMARK (BM_FingerprintViewFrame)->Unit (benchmark::kMicrosecond);
} // namespace

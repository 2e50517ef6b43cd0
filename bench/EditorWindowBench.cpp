// The product's window through the built bundle, in a real window under the
// X server it runs with (xvfb-run): how long the host waits for the editor,
// and the share of one core the message thread spends on an open window
// (timer, repaints and their blits) over ten seconds, idle and while the demo
// drums play on an audio thread of their own.

#include <benchmark/benchmark.h>

#include "demo/DemoTrack.h"
#include "host/EditorWindow.h"
#include "host/PacedPlayback.h"
#include "host/PluginHost.h"

#include <ctime>

namespace
{
using namespace tolvane::host;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

std::unique_ptr<juce::AudioPluginInstance> prepared (benchmark::State& state)
{
    juce::String error;
    auto plugin = loadPlugin (defaultBundle(), rate, blockSize, error);
    if (plugin == nullptr)
        state.SkipWithError (error.toRawUTF8());
    else
        plugin->prepareToPlay (rate, blockSize);
    return plugin;
}

void BM_HostedEditorCreation (benchmark::State& state)
{
    auto plugin = prepared (state);
    if (plugin == nullptr)
        return;

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        state.ResumeTiming();
    }
}
BENCHMARK (BM_HostedEditorCreation)->Unit (benchmark::kMillisecond)->Iterations (20);

void messageThreadShare (benchmark::State& state, bool advanced, bool withAudio)
{
    auto plugin = prepared (state);
    if (plugin == nullptr)
        return;

    if (auto xml = readPluginStateXml (*plugin))
    {
        xml->setAttribute ("uiAdvanced", advanced ? "1" : "0");
        writePluginStateXml (*plugin, *xml);
    }

    juce::String error;
    auto window = EditorWindow::open (*plugin, error);
    if (window == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }

    std::unique_ptr<PacedPlayback> audio;
    if (withAudio)
        audio = std::make_unique<PacedPlayback> (*plugin, makeDemoTrack (rate, "snare").audio, rate, blockSize);

    for (auto _ : state)
    {
        const double cpu0 = threadCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10000);
        const double cpu = threadCpuSeconds() - cpu0;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        state.SetIterationTime (wall);
        state.counters["message_thread_cpu_percent"] = 100.0 * cpu / wall;
    }

    if (audio != nullptr)
    {
        state.counters["audio_blocks"] = audio->blocksProcessed();
        audio->stop();
    }
    window.reset();
}

void BM_WindowIdleCommon (benchmark::State& state) { messageThreadShare (state, false, false); }
void BM_WindowWithAudioCommon (benchmark::State& state) { messageThreadShare (state, false, true); }
void BM_WindowWithAudioAdvanced (benchmark::State& state) { messageThreadShare (state, true, true); }
BENCHMARK (BM_WindowIdleCommon)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_WindowWithAudioCommon)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
BENCHMARK (BM_WindowWithAudioAdvanced)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);
} // namespace

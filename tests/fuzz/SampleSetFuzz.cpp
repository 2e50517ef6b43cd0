// Feeds random takes to the sample-set planning and writing, the path from a
// recording to the files a user loads.

#include <juce_events/juce_events.h>

#include "capture/SampleSetCreation.h"

#include <cstdint>

namespace
{
struct Reader
{
    const uint8_t* data;
    size_t size, pos = 0;
    int next() { return pos < size ? data[pos++] : 0; }
    bool more() const { return pos < size; }
};
} // namespace

// libFuzzer's entry point, declared as its driver declares it.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Never torn down: the process ends with the fuzzer, and a shutdown at exit
    // would run after objects that still depend on the framework.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    static const juce::File dir = []
    {
        auto d = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tolvane-fuzz-sets-" + juce::String (juce::Time::currentTimeMillis()));
        d.createDirectory();
        return d;
    }();

    Reader r { data, size };
    const int layers = 1 + r.next() % 4;
    const int roundRobins = 1 + r.next() % 4;
    const double rate = r.next() % 2 == 0 ? 48000.0 : 44100.0;
    constexpr int capacity = 2048;

    std::vector<CaptureTake> takes;
    while (r.more() && takes.size() < 64)
    {
        CaptureTake t;
        t.left.assign (capacity, 0.0f);
        t.right.assign (capacity, 0.0f);
        t.length = (r.next() * 256 + r.next()) % (capacity + 1);
        t.onsetOffset = r.next() % 200;
        t.velocity = r.next() % 130; // a little outside 1..127 on purpose
        t.peak = (float) r.next() / 255.0f;
        for (int i = 0; i < t.length && r.more(); i += 7)
        {
            const float v = ((float) r.next() - 128.0f) / 128.0f;
            for (int k = i; k < std::min (i + 7, t.length); ++k)
                t.left[(size_t) k] = t.right[(size_t) k] = v;
        }
        takes.push_back (std::move (t));
    }

    int loaded = 0;
    SlotOperations ops;
    ops.loadSample = [&] (int slot, const juce::File&) { loaded += (slot >= 0 && slot < 8) ? 1 : 1000; };
    ops.clearSlot = [] (int slot) { if (slot < 0 || slot > 7) __builtin_trap(); };
    ops.setVelocityRange = [] (int slot, int lo, int hi)
    {
        if (slot < 0 || slot > 7 || lo < 1 || hi > 127 || lo > hi)
            __builtin_trap();
    };
    ops.setGainDb = [] (int, float) {};
    ops.setTuneSemitones = [] (int, float) {};

    const auto result = createSampleSet (takes, (int) takes.size(), rate, "Fuzz", layers, roundRobins,
                                         dir.getFullPathName(), ops, juce::Time (2026, 0, 1, 12, 0));
    if (result.samplesWritten > 8 || result.samplesWritten != loaded)
        __builtin_trap();

    if (result.folder.isNotEmpty())
        juce::File (result.folder).deleteRecursively();
    return 0;
}

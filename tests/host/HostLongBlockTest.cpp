// A host that sends blocks longer than the one it prepared the plug-in for
// breaks the VST3 contract; the bundle still processes them as if the host had
// cut them into blocks of the prepared length, and writes nothing past its own
// buffers (the sanitizer build runs this too).

#include "host/HostFixture.h"

#include "common/Signals.h"

using namespace tolvane::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int prepared = 64;

// Incoming notes, some on the edges of the prepared-length slices.
std::vector<MidiEventRecord> incomingNotes()
{
    std::vector<MidiEventRecord> midi;
    for (const int at : { 0, 63, 64, 65, 127, 128, 4095, 4096, 9000, 19999 })
    {
        midi.push_back ({ at, { 0x90, 40, 100 } });
        midi.push_back ({ at + 1 < 20000 ? at + 1 : at, { 0x80, 40, 0 } });
    }
    return midi;
}

// Each event's position and bytes, to compare whole renders.
std::vector<std::pair<int64_t, std::vector<uint8_t>>> events (const std::vector<MidiEventRecord>& midi)
{
    std::vector<std::pair<int64_t, std::vector<uint8_t>>> out;
    for (const auto& e : midi)
        out.emplace_back (e.sample, e.bytes);
    return out;
}

RenderResult renderWithBlocks (int blockSize, const juce::AudioBuffer<float>& input)
{
    auto plugin = loadBuiltPlugin (rate, prepared);
    if (plugin == nullptr)
        return {};
    juce::String error;
    EXPECT_TRUE (setParameterFromText (*plugin, "noteLen", "5", error)) << error;

    // Prepared for the short block, then sent the long ones.
    prepareForRender (*plugin, rate, BlockPolicy { prepared }, nullptr);
    pumpMessages (50);
    auto result = processRender (*plugin, input, nullptr, BlockPolicy { blockSize }, incomingNotes(), nullptr, nullptr);
    finishRender (*plugin, result, nullptr, error);
    return result;
}
} // namespace

TEST (HostLongBlock, BlocksLongerThanPreparedComeOutAsThePreparedLengthWould)
{
    const std::vector<int> clicks = { 30, 2100, 4090, 6500, 12345, 16383 };
    const auto input = testsignals::clickTrain (2, 20000, clicks, 0.9f);

    const auto reference = renderWithBlocks (prepared, input);
    const auto referenceOns = noteOns (reference.midi);
    ASSERT_GE (referenceOns.size(), clicks.size() + 10) << listedNotes (referenceOns);

    // With MIDI IN off the host's notes pass through where they came in, so
    // the output shows which slice each one went to.
    std::vector<int64_t> passed;
    for (const auto& on : referenceOns)
        if (on.note == 40)
            passed.push_back (on.sample);
    std::vector<int64_t> sent;
    for (const auto& e : incomingNotes())
        if (e.bytes[0] == 0x90)
            sent.push_back (e.sample);
    ASSERT_EQ (passed, sent) << listedNotes (referenceOns);

    for (const int blockSize : { 65, 128, 4096, 20000 })
    {
        SCOPED_TRACE (blockSize);
        const auto result = renderWithBlocks (blockSize, input);
        // Every size is tried whatever the one before it gave.
        EXPECT_EQ (listedNotes (noteOns (result.midi)), listedNotes (referenceOns));
        EXPECT_EQ (events (result.midi), events (reference.midi));

        ASSERT_EQ (result.audio.getNumChannels(), reference.audio.getNumChannels());
        ASSERT_EQ (result.audio.getNumSamples(), reference.audio.getNumSamples());
        int differing = 0;
        for (int ch = 0; ch < result.audio.getNumChannels(); ++ch)
            for (int i = 0; i < result.audio.getNumSamples(); ++i)
                differing += result.audio.getSample (ch, i) != reference.audio.getSample (ch, i) ? 1 : 0;
        EXPECT_EQ (differing, 0);
    }
}

/*
 * Renders a synthetic drum track through the plug-in under a table of scenarios and reduces each
 * result to a short text digest of its MIDI and audio. For each scenario a new instance is loaded,
 * given its layout, parameters and optional fingerprint and sample slots, and then rendered. The
 * digest is compared with the line of the same name in a golden file, or collected to replace that
 * file in record mode. The VST3 test and the optional LV2 test share the table and the golden
 * file.
 */
#include "host/HostFixture.h"

#include "common/Signals.h"

#include <map>

using namespace tolvane::host;

// Renders through the bundle whose MIDI and audio must stay the same to the
// byte while the engine is reworked for speed. The expected digests were
// recorded from the engine before that work; TOLVANE_RECORD_RENDERS=1 writes
// them anew (only after a change that is meant to alter the results).
namespace
{
// A drum track: hits of three drums, soft to loud, some close together, over
// a noise floor. Deterministic on every machine.
juce::AudioBuffer<float> drumTrack (double rate, int channels, double seconds)
{
    const int length = (int) (rate * seconds);
    juce::AudioBuffer<float> b (channels, length);
    // One generator serves both the noise floor and the noise in the hits, so the order and number
    // of draws are part of the signal. An extra draw anywhere shifts all later ones and changes
    // the digests.
    juce::Random r (1234);
    for (int i = 0; i < length; ++i)
    {
        const float floor = 0.002f * (2.0f * r.nextFloat() - 1.0f);
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, i, floor);
    }

    struct Drum { float freq, decay, noise; };
    const Drum drums[] = { { 60.0f, 0.12f, 0.1f }, { 190.0f, 0.08f, 0.6f }, { 120.0f, 0.2f, 0.2f } };
    // The first hits start at 0.05, 0.30, 0.3375, 0.5875 and 0.6185 s.
    double t = 0.05;
    int k = 0;
    // Hits last at most 0.4 s and start more than 0.5 s before the end, so the last one is not cut
    // off.
    while (t < seconds - 0.5)
    {
        const auto& d = drums[k % 3];
        // 37 and 100 share no factor, so the gain runs through 100 different levels before it
        // repeats: 0.05, 0.383, 0.716, 0.149 and so on, up to 0.941.
        const float gain = 0.05f + 0.9f * (float) ((k * 37) % 100) / 100.0f;
        const int at = (int) (t * rate);
        for (int i = 0; at + i < length && i < (int) (rate * 0.4); ++i)
        {
            const float time = (float) i / (float) rate;
            const float env = std::exp (-time / d.decay);
            const float s = gain * env * ((1.0f - d.noise) * std::sin (6.2831853f * d.freq * time)
                                          + d.noise * (2.0f * r.nextFloat() - 1.0f));
            // Adding rather than setting lets the tail of one hit ring on under the next. The
            // second channel is quieter, so a swap of channels would show in the digest.
            for (int ch = 0; ch < channels; ++ch)
                b.addSample (ch, at + i, ch == 0 ? s : 0.8f * s);
        }
        // Mostly eighths at 120 bpm, with flams and diddles in between.
        t += (k % 7 == 3) ? 0.031 : (k % 5 == 1 ? 0.0375 : 0.25);
        ++k;
    }
    return b;
}

juce::File writeSample (const juce::File& dir, const juce::String& name, float freq, double fileRate, int channels)
{
    const int length = (int) (fileRate * 0.3);
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double time = i / fileRate;
            // The channel number shifts the phase by one radian, so the two channels of a stereo
            // file differ.
            b.setSample (ch, i, (float) (0.7 * std::exp (-time / 0.05) * std::sin (6.283185307 * freq * time + ch)));
        }
    const auto f = dir.getChildFile (name);
    // A gtest ASSERT needs a function that returns void; this one returns the file, so a failed
    // write is reported and the run goes on.
    EXPECT_TRUE (testsignals::writeWav (f, b, fileRate, 24));
    return f;
}

// Passing an earlier result as h continues that hash, as if the pieces were one run of bytes. With
// size 0 it returns h unchanged and does not touch data. Another start value or multiplier would
// invalidate every recorded digest.
uint64_t fnv1a (const void* data, size_t size, uint64_t h = 1469598103934665603ULL)
{
    const auto* p = static_cast<const uint8_t*> (data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ULL;
    return h;
}

// Gives the message count, the MIDI hash and the audio hash, separated by spaces, so a mismatch
// shows which part changed. The audio is hashed as raw float bits, one whole channel after
// another, so even a difference in the last bit counts.
juce::String digest (const RenderResult& r)
{
    uint64_t midi = fnv1a (nullptr, 0);
    for (const auto& e : r.midi)
    {
        midi = fnv1a (&e.sample, sizeof (e.sample), midi);
        midi = fnv1a (e.bytes.data(), e.bytes.size(), midi);
    }
    uint64_t audio = fnv1a (nullptr, 0);
    for (int ch = 0; ch < r.audio.getNumChannels(); ++ch)
        audio = fnv1a (r.audio.getReadPointer (ch), sizeof (float) * (size_t) r.audio.getNumSamples(), audio);
    return juce::String (r.midi.size()) + " " + juce::String::toHexString ((juce::int64) midi) + " "
           + juce::String::toHexString ((juce::int64) audio);
}

juce::File goldenFile() { return juce::File (TOLVANE_TEST_SOURCE_DIR).getChildFile ("host/RenderRegression.golden"); }

// A golden file that is absent or empty gives an empty map. The name ends at the first colon, so a
// scenario name must not contain one.
std::map<juce::String, juce::String> readGolden()
{
    std::map<juce::String, juce::String> out;
    juce::StringArray lines;
    lines.addLines (goldenFile().loadFileAsString());
    for (const auto& line : lines)
        if (line.containsChar (':'))
            out[line.upToFirstOccurrenceOf (":", false, false).trim()] = line.fromFirstOccurrenceOf (":", false, false).trim();
    return out;
}

// The table fills these fields by position, so a new field belongs at the end. The name is also
// the key in the golden file. The three flags supply data or notes; switching the matching feature
// on is left to params.
struct Scenario
{
    juce::String name;
    double rate = 48000.0;
    int channels = 2;
    BlockPolicy blocks;
    std::vector<std::pair<const char*, const char*>> params;
    bool samples = false;
    bool fingerprint = false;
    bool midiIn = false;
};

// Every scenario through one bundle (or an LV2 URI), against the recorded digests.
void rendersMatchTheRecordedDigests (const juce::String& bundleOrUri)
{
    // The slots refer to the files by path, so this folder has to live until the last scenario has
    // rendered.
    testsignals::TempFolder tmp;
    const auto kickSoft = writeSample (tmp.dir, "soft.wav", 70.0f, 48000.0, 1);
    const auto kickHard = writeSample (tmp.dir, "hard.wav", 90.0f, 44100.0, 2);
    const auto kickHard2 = writeSample (tmp.dir, "hard2.wav", 85.0f, 96000.0, 2);
    // The files have three different rates, so no session rate matches them all. Slots 1 and 2
    // share the range 71 to 127, which follows on from slot 0's 1 to 70.
    const std::vector<SlotSetting> slots = { { 0, kickSoft.getFullPathName(), 1, 70, -3.0f, 2.5f },
                                             { 1, kickHard.getFullPathName(), 71, 127, 1.5f, -4.0f },
                                             { 2, kickHard2.getFullPathName(), 71, 127, 0.0f, 7.0f } };

    const std::vector<Scenario> scenarios = {
        { "defaults 48k stereo 512", 48000.0, 2, BlockPolicy { 512 }, {} },
        { "defaults 48k mono 512", 48000.0, 1, BlockPolicy { 512 }, {} },
        { "defaults 48k random blocks 0-4096", 48000.0, 2, BlockPolicy { 512, 0, 4096, 7 }, {} },
        { "defaults 44.1k blocks of 32", 44100.0, 2, BlockPolicy { 32 }, {} },
        { "reject bleed learned 48k", 48000.0, 2, BlockPolicy { 512, 0, 4096, 8 },
          { { "fingerprint", "On" }, { "match", "0.9" }, { "fpWindow", "20" } }, false, true },
        { "reinforce layered tuned align 48k", 48000.0, 2, BlockPolicy { 512, 0, 4096, 9 },
          { { "sampler", "Reinforce" }, { "align", "On" }, { "velSens", "70" }, { "curve", "0.4" } }, true },
        { "replace choke polarity offset 96k", 96000.0, 2, BlockPolicy { 512, 0, 4096, 10 },
          { { "sampler", "Replace" }, { "align", "On" }, { "choke", "On" }, { "polarity", "On" }, { "sampleOffset", "1.5" },
            { "fingerprint", "On" }, { "match", "0.5" } }, true, true },
        { "midi in note 44.1k", 44100.0, 2, BlockPolicy { 512, 0, 4096, 11 },
          { { "sampler", "Reinforce" }, { "midiIn", "Note" }, { "threshold", "-20" } }, true, false, true },
        { "listen 44.1k", 44100.0, 2, BlockPolicy { 512, 0, 4096, 12 },
          { { "listen", "On" }, { "lowCut", "200" }, { "highCut", "3000" } } },
    };

    const bool record = juce::SystemStats::getEnvironmentVariable ("TOLVANE_RECORD_RENDERS", {}) == "1";
    const auto golden = readGolden();
    juce::String recorded;

    for (const auto& s : scenarios)
    {
        SCOPED_TRACE (s.name);
        juce::String error;
        auto plugin = loadPlugin (bundleOrUri, s.rate, s.blocks.largest(), error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (setLayout (*plugin, s.channels, 0));
        for (const auto& [id, value] : s.params)
            ASSERT_TRUE (setParameterFromText (*plugin, id, value, error)) << error;

        if (s.fingerprint)
        {
            ASSERT_TRUE (giveFingerprint (*plugin, "0.450000,0.520000,0.410000,0.300000,0.250000,0.220000,0.180000,0.150000,0.120000,0.100000,0.080000,0.050000", 24));
        }
        if (s.samples)
        {
            plugin->prepareToPlay (s.rate, s.blocks.largest());
            ASSERT_TRUE (loadSlots (*plugin, slots, error)) << error;
        }

        std::vector<MidiEventRecord> midiIn;
        if (s.midiIn)
            for (int k = 0; k < 40; ++k)
            {
                // Notes are about 6041 samples apart at 44.1 kHz and released after 500, so the
                // list stays in time order. The velocity runs from 20 to 119 and never reaches 0,
                // which MIDI would read as a note-off.
                const auto at = (int64_t) (k * 0.137 * s.rate);
                midiIn.push_back ({ at, { 0x90, (uint8_t) (k % 3 == 0 ? 38 : 40), (uint8_t) (20 + (k * 13) % 100) } });
                midiIn.push_back ({ at + 500, { 0x80, (uint8_t) (k % 3 == 0 ? 38 : 40), 0 } });
            }

        const auto input = drumTrack (s.rate, s.channels, 8.0);
        const auto result = render (*plugin, input, nullptr, s.rate, s.blocks, midiIn);
        // A render without hits would hash just as steadily, and its digest would prove little.
        ASSERT_GT (result.midi.size(), 20u) << "the scenario must produce hits";
        auto d = digest (result);
        if (result.audio.getNumChannels() > s.channels)
        {
            // LV2 declares one set of ports, stereo: a mono track reaches both
            // inputs, as a DAW feeds it, and both outputs carry the mono result.
            for (int ch = s.channels; ch < result.audio.getNumChannels(); ++ch)
                ASSERT_EQ (0, std::memcmp (result.audio.getReadPointer (ch), result.audio.getReadPointer (0),
                                           sizeof (float) * (size_t) result.audio.getNumSamples()))
                    << "output " << ch + 1 << " differs from output 1";
            // The digest covers every channel in the buffer, so the duplicate outputs are dropped
            // first; otherwise a mono scenario could not match its one-channel digest.
            RenderResult asRendered { juce::AudioBuffer<float> (s.channels, result.audio.getNumSamples()), result.midi };
            for (int ch = 0; ch < s.channels; ++ch)
                asRendered.audio.copyFrom (ch, 0, result.audio, ch, 0, result.audio.getNumSamples());
            d = digest (asRendered);
        }
        recorded << s.name << ": " << d << "\n";
        if (! record)
        {
            // This must come before golden.at, which throws for an unknown name. It ends the whole
            // table, while the EXPECT after it lets the remaining scenarios be compared too.
            ASSERT_EQ (golden.count (s.name), 1u) << "no recorded digest";
            EXPECT_EQ (d, golden.at (s.name));
        }
    }

    // A failed ASSERT in the loop returns before this point, so the golden file is replaced only
    // after every scenario has rendered.
    if (record)
    {
        ASSERT_TRUE (goldenFile().replaceWithText (recorded));
    }
}
} // namespace

TEST (HostRegression, RendersStayTheSameToTheByte)
{
    rendersMatchTheRecordedDigests (builtBundle().getFullPathName());
}

#ifdef TOLVANE_BUILT_LV2
// The same processor through the framework's LV2 hosting gives the same bytes.
TEST (HostRegression, TheLv2BundleRendersTheSameBytes)
{
    // The macro both enables this test and names the plug-in to load. LV2 has no digests of its
    // own, so a difference between the two formats fails here.
    rendersMatchTheRecordedDigests (TOLVANE_BUILT_LV2);
}
#endif

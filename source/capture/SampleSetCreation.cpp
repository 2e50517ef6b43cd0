/*
 * Turns captured takes into trimmed, faded WAV files and assigns them to the slots.
 * trimmedTakeLength measures each take, planSampleSet sorts them into velocity layers and picks
 * variations, and renderSampleSet copies the chosen audio into buffers of its own. writeSampleSet
 * then stores the files and calls the slot operations in file order. createSampleSet runs this
 * chain on takes handed to it, while createSamples stops the store's recording first and renders
 * inside readTakes, leaving file and slot work until that call has returned.
 */
#include "capture/SampleSetCreation.h"

#include "capture/ExportFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Must not exceed numSlots: writeSampleSet gives each slot one file, so further files would be
// written but never loaded.
constexpr int maxSamplesInSet = 8;
constexpr int numSlots = 8;

struct RenderedSample
{
    juce::AudioBuffer<float> audio;
    int layer = 0, roundRobin = 0, velocity = 0;
    int velLo = 1, velHi = 127;   // ordered and clamped as a slot stores them
};

struct RenderedSet
{
    int layers = 0, roundRobins = 0;
    std::vector<RenderedSample> samples;
};

// Copies and fades the chosen takes, so the files can be written after the
// capture store has been let go.
RenderedSet renderSampleSet (const std::vector<CaptureTake>& takes, int count, double sampleRate,
                             int layers, int roundRobins)
{
    std::vector<SampleTakeEntry> entries;
    entries.reserve ((size_t) count);
    for (int t = 0; t < count; ++t)
        entries.push_back ({ t, takes[(size_t) t].velocity, trimmedTakeLength (takes[(size_t) t], sampleRate) });

    const auto plan = planSampleSet (std::move (entries), layers, roundRobins);

    RenderedSet set;
    set.layers = plan.layers;
    set.roundRobins = plan.roundRobins;
    for (const auto& chosen : plan.samples)
    {
        // The planner reorders its entries, so the stored index leads back to the take. The
        // trimmed length never exceeds either channel, which keeps both copies in bounds.
        const auto& take = takes[(size_t) chosen.take];
        RenderedSample r;
        r.audio.setSize (2, chosen.trimmedLength);
        // From the take's first sample, so its pre-roll stays in the sample.
        r.audio.copyFrom (0, 0, take.left.data(), chosen.trimmedLength);
        r.audio.copyFrom (1, 0, take.right.data(), chosen.trimmedLength);
        applySampleFades (r.audio, sampleRate);

        r.layer = chosen.layer;
        r.roundRobin = chosen.roundRobin;
        r.velocity = chosen.velocity;
        // Equal medians can invert a planned range: medians 10, 10, 10 give the middle layer 11 to
        // 10, stored here as 10 to 11.
        const auto [lo, hi] = plan.layerRanges[(size_t) chosen.layer];
        const int a = std::clamp (lo, 1, 127), b = std::clamp (hi, 1, 127);
        r.velLo = std::min (a, b);
        r.velHi = std::max (a, b);
        set.samples.push_back (std::move (r));
    }
    return set;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Encoded in memory first: the writer finishes the header only as it closes,
    // and would drop any error of that last write.
    juce::MemoryBlock encoded;
    {
        auto* memory = new juce::MemoryOutputStream (encoded, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (memory, sampleRate, 2, 24, {}, 0));
        // The writer owns the stream only once it has been created, so on failure the stream is
        // deleted here.
        if (writer == nullptr)
        {
            delete memory;
            return false;
        }
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }
    return writeWholeFile (file, encoded);
}

SampleSetResult writeSampleSet (const RenderedSet& set, double sampleRate, const juce::String& namePrefix,
                                const juce::String& folder, const SlotOperations& slots, juce::Time now)
{
    SampleSetResult result;
    const auto legalBase = juce::File::createLegalFileName (namePrefix.isEmpty() ? juce::String ("Golpe") : namePrefix);
    const auto dir = exportFolderFor (folder).getChildFile (legalBase + "_" + exportTimeStamp (now));

    // Returning here leaves every slot as it was.
    if (! ensureFolder (dir))
    {
        result.message = "No se pudo crear la carpeta " + dir.getFullPathName();
        return result;
    }

    struct WrittenFile { juce::File file; int velLo, velHi; };
    std::vector<WrittenFile> written;

    for (const auto& s : set.samples)
    {
        // Layer and variation together make the name unique within the set; layer 0, variation 1
        // at velocity 64 ends in _L1_RR2_v64.wav.
        const auto file = dir.getChildFile (legalBase + "_L" + juce::String (s.layer + 1)
                                            + "_RR" + juce::String (s.roundRobin + 1)
                                            + "_v" + juce::String (s.velocity) + ".wav");
        // A file that cannot be written is left out; the later ones move down.
        if (writeWav (file, s.audio, sampleRate))
            written.push_back ({ file, s.velLo, s.velHi });
    }

    // Visits all the slots, so nothing of an earlier set remains: those past the last written file
    // are cleared and get the full velocity range. If no file could be written, that means all
    // eight. Any operation may be left unset, hence the tests.
    for (int slot = 0; slot < numSlots; ++slot)
    {
        if (slots.setGainDb) slots.setGainDb (slot, 0.0f);
        if (slots.setTuneSemitones) slots.setTuneSemitones (slot, 0.0f);

        if (slot < (int) written.size())
        {
            const auto& w = written[(size_t) slot];
            if (slots.loadSample) slots.loadSample (slot, w.file);
            if (slots.setVelocityRange) slots.setVelocityRange (slot, w.velLo, w.velHi);
        }
        else
        {
            if (slots.clearSlot) slots.clearSlot (slot);
            if (slots.setVelocityRange) slots.setVelocityRange (slot, 1, 127);
        }
    }

    result.samplesWritten = (int) written.size();
    result.folder = dir.getFullPathName();
    result.message = juce::String (result.samplesWritten) + " muestras (" + juce::String (set.layers)
                   + " capas, hasta " + juce::String (set.roundRobins) + " alternancias) en " + result.folder;
    return result;
}

const char* const noTakesMessage = "No hay golpes capturados todavia.";
} // namespace

//==============================================================================
int trimmedTakeLength (const CaptureTake& take, double sampleRate)
{
    // Limits the length to the shorter channel, and a negative one to 0, so the scan below can
    // index both.
    const int size = std::clamp (take.length, 0, (int) std::min (take.left.size(), take.right.size()));
    const int fadeOut = std::max (1, (int) (sampleRate * 0.005));
    const int minTail = (int) (sampleRate * 0.02);

    int lastLoud = 0;
    // Searches backwards for the last sample where either channel is loud. A take that is quiet
    // throughout leaves lastLoud at 0, and the minimum tail then decides.
    for (int i = size; --i >= 0;)
    {
        if (std::max (std::abs (take.left[(size_t) i]), std::abs (take.right[(size_t) i])) > CaptureStore::quietLevel)
        {
            lastLoud = i;
            break;
        }
    }

    // The end is exclusive, hence the + 1. At 48 kHz a last loud sample at 10000 gives 10241, so
    // the 240-sample fade-out begins at 10001 and leaves the loud sample at full level.
    const int end = std::min (lastLoud + fadeOut + 1, size);
    return std::min (std::max (end, take.onsetOffset + minTail), size);
}

SampleSetPlan planSampleSet (std::vector<SampleTakeEntry> entries, int layersRequested, int roundRobinsRequested)
{
    SampleSetPlan plan;
    const int layersWanted = std::clamp (layersRequested, 1, 4);
    int rr = std::clamp (roundRobinsRequested, 1, 4);
    // Layers take priority and variations give way: 4 layers with 4 variations drop to 2, as 4 * 2
    // = 8.
    while (layersWanted * rr > maxSamplesInSet)
        --rr;
    plan.roundRobins = rr;

    const int n = (int) entries.size();
    if (n == 0)
        return plan;

    // No more layers than takes, so each layer holds at least one entry.
    const int layers = std::min (n, layersWanted);
    plan.layers = layers;

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const SampleTakeEntry& a, const SampleTakeEntry& b) { return a.velocity < b.velocity; });

    for (int j = 0; j < layers; ++j)
    {
        // Splits by rank, not by velocity value: 7 takes in 3 layers give groups of 2, 2 and 3. An
        // even group uses the lower of its two middle entries as median.
        const int start = j * n / layers;
        const int end = std::max (start + 1, (j + 1) * n / layers);
        const int median = entries[(size_t) ((start + end - 1) / 2)].velocity;
        plan.medians.push_back (median);

        // Variations closest to the layer's median velocity first.
        std::vector<SampleTakeEntry> group (entries.begin() + start, entries.begin() + end);
        // Being stable, the sort puts the softer of two equally distant takes first: 40, 50, 60
        // becomes 50, 40, 60.
        std::stable_sort (group.begin(), group.end(), [median] (const SampleTakeEntry& a, const SampleTakeEntry& b)
                          { return std::abs (a.velocity - median) < std::abs (b.velocity - median); });

        const int chosen = std::min ((int) group.size(), rr);
        for (int v = 0; v < chosen; ++v)
            plan.samples.push_back ({ group[(size_t) v].take, group[(size_t) v].trimmedLength, j, v, group[(size_t) v].velocity });
    }

    plan.layerRanges.assign ((size_t) layers, { 1, 127 });
    for (int j = 0; j + 1 < layers; ++j)
    {
        // Neighbours meet halfway between their medians: 40 and 91 give 1 to 65 and 66 to 127. The
        // cap of 126 leaves at least 127 for the next layer.
        const int mid = (plan.medians[(size_t) j] + plan.medians[(size_t) j + 1]) / 2;
        plan.layerRanges[(size_t) j].second = std::clamp (mid, 1, 126);
        plan.layerRanges[(size_t) j + 1].first = plan.layerRanges[(size_t) j].second + 1;
    }

    return plan;
}

void applySampleFades (juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int length = buffer.getNumSamples();
    const int fadeIn = std::max (1, (int) (sampleRate * 0.001));
    const int fadeOut = std::max (1, (int) (sampleRate * 0.005));

    for (int i = 0; i < length; ++i)
    {
        const float in = i < fadeIn ? (float) i / (float) fadeIn : 1.0f;
        const float out = i >= length - fadeOut ? (float) (length - 1 - i) / (float) fadeOut : 1.0f;
        // In a buffer too short for both fades they overlap, and the lower gain applies.
        const float gain = std::min (in, out);
        if (gain < 1.0f)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, buffer.getSample (ch, i) * gain);
    }
}

SampleSetResult createSampleSet (const std::vector<CaptureTake>& takes, int takeCount, double sampleRate,
                                 const juce::String& namePrefix, int layers, int roundRobins,
                                 const juce::String& folder, const SlotOperations& slots, juce::Time now)
{
    // Only the first takeCount takes are used, even if the vector holds more.
    const int count = std::clamp (takeCount, 0, (int) takes.size());
    if (count == 0)
        return { 0, {}, noTakesMessage };

    const auto set = renderSampleSet (takes, count, sampleRate, layers, roundRobins);
    return writeSampleSet (set, sampleRate, namePrefix, folder, slots, now);
}

SampleSetResult createSamples (CaptureStore& store, const juce::String& namePrefix, int layers, int roundRobins,
                               const juce::String& folder, const SlotOperations& slots, juce::Time now)
{
    store.setRecording (false);

    RenderedSet set;
    int count = 0;
    double sampleRate = 0.0;
    store.readTakes ([&] (const std::vector<CaptureTake>& takes, int n, double rate)
    {
        // The reference to the takes is used only inside this callback; the count, the rate and
        // the rendered copies carry the result out.
        count = n;
        sampleRate = rate;
        if (n > 0)
            set = renderSampleSet (takes, n, rate, layers, roundRobins);
    });

    if (count == 0)
        return { 0, {}, noTakesMessage };

    return writeSampleSet (set, sampleRate, namePrefix, folder, slots, now);
}

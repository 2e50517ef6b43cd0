/*
 * Takes one input from audio file to printed summary through a single plug-in instance. Reading
 * fixes the rate of the run, and setting up, block sizes and hit times all use it. Setting up then
 * builds the instance, puts state, parameters and samples into it in that order, and stops at the
 * first error. From there on, whether the processor runs in-process decides how blocks are
 * processed: in-process, its counters are watched after each block; otherwise hits come from the
 * MIDI output alone. The steps share the audio buffers, the instance and the render result, so
 * they must run in order: read, set up, prepare, process, finish.
 */
#include "TrackRun.h"

#include "presets/PresetFiles.h"

#include <map>

namespace tolvane::render
{
namespace
{
juce::AudioBuffer<float> resample (const juce::AudioBuffer<float>& in, double fromRate, double toRate)
{
    // Equal rates return the samples as they are, so no interpolation touches them.
    if (std::abs (fromRate - toRate) < 1.0e-6)
        return in;

    // Input samples consumed per output sample. From 96000 to 48000 the ratio is 2, and 1001
    // samples give ceil (500.5) = 501, so the last partial step keeps its output sample.
    const double ratio = fromRate / toRate;
    const int outLength = (int) std::ceil (in.getNumSamples() / ratio);
    juce::AudioBuffer<float> out (in.getNumChannels(), outLength);
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        // The interpolator carries history from sample to sample, so each channel starts with its
        // own; sharing one would leak the end of a channel into the start of the next.
        juce::LagrangeInterpolator interp;
        interp.process (ratio, in.getReadPointer (ch), out.getWritePointer (ch), outLength, in.getNumSamples(), 0);
    }
    return out;
}

// The state with its sample paths taken out: those samples are loaded, and
// watched, one by one through loadSlots instead.
juce::MemoryBlock withoutSamplePaths (const juce::MemoryBlock& state)
{
    auto blob = host::toPluginState (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    // A blob that holds no XML, or XML without this child, has no paths to take out and goes back
    // unedited.
    auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr;
    if (samples == nullptr)
        return blob;
    // Only the path attribute changes; the slot elements and their other attributes stay in the
    // state.
    for (auto* e : samples->getChildIterator())
        e->setAttribute ("path", juce::String());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

juce::String parameterText (juce::AudioProcessorParameter& p)
{
    return (p.getCurrentValueAsText() + " " + p.getLabel()).trim();
}
} // namespace

// Static, so one stuck loader in any track is seen by runRenderer, which then leaves through
// std::_Exit and runs no destructors.
std::atomic<bool> TrackRun::loaderAbandoned { false };

// The settings are copied, but the options are kept by reference and must outlive the run.
TrackRun::TrackRun (const TrackSettings& settings, const Options& optionsIn) : track (settings), options (optionsIn) {}

TrackRun::~TrackRun() = default;

bool TrackRun::readInput (juce::String& error)
{
    double fileRate = 44100.0, sideRate = 44100.0;
    if (! host::readAudioFile (track.in, main, fileRate, error))
        return false;
    if (track.sidechain != juce::File() && ! host::readAudioFile (track.sidechain, side, sideRate, error))
        return false;

    // Without a positive rate option the main input's own rate becomes the rate of the run. A
    // 44100 Hz input with a 48000 Hz sidechain then runs at 44100, and only the sidechain is
    // converted.
    runRate = options.rate > 0.0 ? options.rate : fileRate;
    main = resample (main, fileRate, runRate);
    if (side.getNumSamples() > 0)
    {
        side = resample (side, sideRate, runRate);
        // The sidechain takes the main input's length: a longer one is cut, a shorter one is
        // padded with silence. This has to follow the resampling of main, whose final length it
        // uses.
        side.setSize (side.getNumChannels(), main.getNumSamples(), true, true);
    }
    return true;
}

void TrackRun::keepFirst (double seconds)
{
    // The minimum is taken in double, before the cast, so a very large number of seconds cannot
    // overflow the int. At 44100 Hz, 0.5 s keeps 22050 samples, and more seconds than the input
    // has keep all of it.
    const int n = (int) std::min ((double) main.getNumSamples(), std::ceil (seconds * runRate));
    main.setSize (main.getNumChannels(), n, true);
    if (side.getNumSamples() > 0)
        side.setSize (side.getNumChannels(), n, true);
}

void TrackRun::startFrom (const juce::MemoryBlock& state)
{
    givenState = withoutSamplePaths (state);
}

bool TrackRun::setUp (juce::String& error)
{
    // The order of precedence is a state given through startFrom, then the preset, then the state
    // file. With a given state the preset is not read, so presetFile stays empty and the preset
    // steps below are skipped.
    juce::MemoryBlock state = givenState;
    juce::MemoryBlock presetFile;
    if (state.isEmpty() && track.preset != juce::File() && ! readPreset (presetFile, state, error))
        return false;
    if (state.isEmpty() && track.loadState != juce::File() && ! track.loadState.loadFileAsData (state))
    {
        error = "cannot read state " + track.loadState.getFullPathName();
        return false;
    }

    // The samples a state names come first; a --slot for the same slot replaces one.
    std::map<int, host::SlotSetting> slotMap;
    for (const auto& s : host::slotsNamedInState (state))
        slotMap[s.slot] = s;
    // Later entries overwrite earlier ones by slot index. If the state names slots 0 and 2 and the
    // options name 2 and 3, the result is 0, 2 and 3, with 2 taken from the options.
    for (const auto& [index, s] : track.slots)
        slotMap[index] = s;
    std::vector<host::SlotSetting> slots;
    for (const auto& [index, s] : slotMap)
        slots.push_back (s);

    // Only in-process can the renderer see whether a sample loaded.
    if (options.inProcess || ! slots.empty())
    {
        // instance owns the processor; local is a second, typed pointer to the same object and
        // also marks the run as in-process.
        auto p = std::make_unique<TolvaneTriggerProcessor>();
        local = p.get();
        instance = std::move (p);
        setupLines.add ("running the processor in-process");
    }
    else
    {
        instance = host::loadPlugin (options.plugin, runRate, options.block.largest(), error);
        if (instance == nullptr)
            return false;
    }

    // Without a sidechain, side has no channels and the layout asks for 0. The layout is settled
    // before prepareToPlay, which prepares a processor for the buses it has.
    if (! host::setLayout (*instance, main.getNumChannels(), side.getNumChannels()))
    {
        error = "the plug-in refused a " + juce::String (main.getNumChannels()) + "-channel layout";
        return false;
    }

    // Prepared first, so the samples load at the rate of the run.
    instance->prepareToPlay (runRate, options.block.largest());

    // Taken before the preset touches the instance, so a preset that did not take can be undone
    // below.
    juce::MemoryBlock before;
    if (! presetFile.isEmpty())
        instance->getStateInformation (before);

    // Only a hosted VST3 receives the preset as a whole file; another instance gets the state that
    // readPreset took out of it.
    auto* hosted = dynamic_cast<juce::AudioPluginInstance*> (instance.get());
    if (! presetFile.isEmpty() && hosted != nullptr && hosted->getPluginDescription().pluginFormatName == "VST3")
    {
        if (! applyVst3Preset (*hosted, presetFile, error))
            return false;
    }
    else if (! state.isEmpty())
    {
        // In-process, the paths are removed so that samples arrive through loadSlots alone. The
        // other branch is reached only when no slot has a sample to load.
        if (! host::writePluginState (*instance, local != nullptr ? withoutSamplePaths (state) : host::toPluginState (state)))
        {
            error = "the plug-in's host keeps no state this run could load";
            return false;
        }
    }

    if (! presetFile.isEmpty())
    {
        // A plug-in refuses a state it cannot use without a word to its host;
        // what it holds afterwards tells whether the preset took.
        if (! holdsSettingsOf (state))
        {
            instance->setStateInformation (before.getData(), (int) before.getSize());
            error = "preset " + track.preset.getFullPathName()
                    + " refused: the plug-in did not take its settings (its state is damaged)";
            return false;
        }
        setupLines.add ("preset " + track.preset.getFileName());
    }

    // Single parameters come after the state so that they override it, and after the preset check,
    // which would otherwise take an override for a refused setting.
    for (const auto& setting : track.params)
    {
        if (! host::applyParameter (*instance, setting, error))
            return false;
        // The text is read back from the instance, so the line shows the value as the plug-in
        // formats it.
        setupLines.add ("set " + setting.id + " = " + parameterText (*host::findParameter (*instance, setting.id)));
    }

    if (! host::loadSlots (*instance, slots, error))
    {
        // A failed load may leave a loader still busy. One such slot is enough to give up
        // ownership of the processor and raise the flag; other failures leave the instance to be
        // destroyed normally.
        for (const auto& s : slots)
            if (local != nullptr && local->getSlotInfo (s.slot).loading)
            {
                // Destroying the processor would wait for its loader thread for ever.
                instance.release();
                local = nullptr;
                loaderAbandoned = true;
                break;
            }
        return false;
    }
    // Slots count from 0 inside and from 1 in print: index 0 appears as "slot 1".
    for (const auto& s : slots)
        setupLines.add ("slot " + juce::String (s.slot + 1) + ": " + juce::File (s.path).getFileName() + ", velocities "
                        + juce::String (s.lo) + "-" + juce::String (s.hi) + ", " + juce::String (s.gainDb) + " dB, "
                        + juce::String (s.tuneSemitones) + " st");
    return true;
}

bool TrackRun::readPreset (juce::MemoryBlock& file, juce::MemoryBlock& pluginState, juce::String& error) const
{
    const auto path = track.preset.getFullPathName();
    if (! track.preset.existsAsFile() || ! track.preset.loadFileAsData (file))
    {
        error = "cannot read preset " + path;
        return false;
    }
    // Checked before any plug-in sees it, so a refused file changes nothing.
    juce::MemoryBlock component;
    juce::String why;
    if (! presets::readVstPresetFile (file, presets::componentClassId, component, why))
    {
        error = "preset " + path + " refused: " + why;
        return false;
    }
    pluginState = presets::pluginStateOfComponentState (component);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    // The container can be valid around a broken state, so the root tag is tested too, while a
    // refusal can still name the cause.
    if (xml == nullptr || ! xml->hasTagName ("PARAMETERS"))
    {
        error = "preset " + path + " refused: its component state is damaged (no settings of Tolvane Trigger in it)";
        return false;
    }
    return true;
}

// Compares by parameter id, in one direction: parameters the instance holds beyond the wanted
// state are ignored. An unreadable state on either side counts as not held.
bool TrackRun::holdsSettingsOf (const juce::MemoryBlock& pluginState) const
{
    const auto wanted = juce::AudioProcessor::getXmlFromBinary (pluginState.getData(), (int) pluginState.getSize());
    const auto held = host::readPluginStateXml (*instance);
    if (wanted == nullptr || held == nullptr)
        return false;
    for (auto* param : wanted->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto* now = held->getChildByAttribute ("id", id);
        const double want = param->getDoubleAttribute ("value");
        // The tolerance is absolute up to a magnitude of 1 and relative above it: a wanted 0.5 may
        // differ by 0.0001, a wanted 2000 by 0.2. A missing id fails.
        if (now == nullptr || std::abs (now->getDoubleAttribute ("value") - want) > 1.0e-4 * juce::jmax (1.0, std::abs (want)))
            return false;
    }
    return true;
}

bool TrackRun::applyVst3Preset (juce::AudioPluginInstance& vst3, const juce::MemoryBlock& file, juce::String& error)
{
    // Through the framework's own reading of preset files, as a DAW's
    // preset browser loads one.
    struct PresetLoader : juce::ExtensionsVisitor
    {
        explicit PresetLoader (const juce::MemoryBlock& f) : data (f) {}
        // getExtensions calls this only for an instance that offers a VST3 client; otherwise
        // applied stays false and the preset counts as refused.
        void visitVST3Client (const VST3Client& client) override { applied = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool applied = false;
    };

    juce::MemoryBlock before;
    vst3.getStateInformation (before);
    PresetLoader loader (file);
    vst3.getExtensions (loader);
    if (! loader.applied)
    {
        vst3.setStateInformation (before.getData(), (int) before.getSize());
        error = "preset " + track.preset.getFullPathName() + " refused by the plug-in's VST3 host";
        return false;
    }
    // The host keeps its own copy of every parameter's value; a state
    // round trip brings it in line with what the preset set.
    juce::MemoryBlock after;
    vst3.getStateInformation (after);
    vst3.setStateInformation (after.getData(), (int) after.getSize());
    return true;
}

void TrackRun::prepare()
{
    // The play head is a member because the instance is handed a pointer to it. It is passed on
    // only when a transport was given, by the same test in process and finish.
    const auto& t = options.transport;
    playHead.bpm = t.tempo;
    playHead.numerator = t.numerator;
    playHead.denominator = t.denominator;
    playHead.startPpq = t.startPpq();
    host::prepareForRender (*instance, runRate, options.block, t.given ? &playHead : nullptr);
}

void TrackRun::process (const host::BlockObserver* observer)
{
    if (local != nullptr)
    {
        // The in-process path installs its own observer, so the caller's is not called here.
        rendered = processWatchingHits();
        return;
    }

    rendered = host::processRender (*instance, main, side.getNumSamples() > 0 ? &side : nullptr, options.block, {},
                                    options.transport.given ? &playHead : nullptr, observer);
    // Similarity keeps its default of -1 and rejectedCount stays -1, since neither can be read
    // from the MIDI output.
    for (const auto& n : host::noteOns (rendered.midi))
        hitList.push_back ({ n.sample, n.note, n.channel, n.velocity });
}

host::RenderResult TrackRun::processWatchingHits()
{
    // The processor publishes the similarity of its last hit, its counts and
    // its last measured profile. Blocks no longer than the shortest retrigger
    // time hold one hit decision at most, so what changed after a block
    // belongs to the one hit in it.
    auto& p = *local;
    // Starting values, so that only changes during this run count, whatever the processor had
    // counted before.
    int hits = p.hitCount.load(), rejections = p.rejectedCount.load(), learnt = p.learnedHits.load();
    const int rejectedBefore = rejections;
    std::map<int64_t, float> similarityAt;

    host::BlockObserver watch;
    // 5 ms in whole samples: at 44100 Hz, 220.5 is rounded down to 220, so a block never exceeds
    // that time. The lower bound of 1 keeps the size usable at very low rates.
    watch.largestBlock = juce::jmax (1, (int) std::floor (runRate * 0.005));
    watch.afterBlock = [&] (int64_t first, int, const juce::MidiBuffer& midi)
    {
        // A similarity is recorded only when a count rose by exactly one; after a larger jump, the
        // last value could not be tied to one hit. Note positions are relative to the block: with
        // the block starting at 4400, a note at 13 is stored under 4413.
        const int h = p.hitCount.load(), r = p.rejectedCount.load(), l = p.learnedHits.load();
        const float similarity = p.lastSimilarity.load();
        if (h == hits + 1)
            for (const auto m : midi)
                if (m.getMessage().isNoteOn())
                    similarityAt[first + m.samplePosition] = similarity;
        // A negative similarity means none was measured. Such a rejection still enters the total
        // but adds no value to the list.
        if (r == rejections + 1 && similarity >= 0.0f)
            rejectedMeasured.push_back (similarity);
        if (l == learnt + 1)
        {
            BandProfile profile {};
            if (p.getLastProfile (profile.data()))
                learned.push_back (profile);
        }
        // The baselines move on after each block, even when nothing was recorded, so the next
        // block is compared with its own start.
        hits = h;
        rejections = r;
        learnt = l;
    };

    auto result = host::processRender (p, main, side.getNumSamples() > 0 ? &side : nullptr, options.block, {},
                                       options.transport.given ? &playHead : nullptr, &watch);
    rejectedCount = p.rejectedCount.load() - rejectedBefore;
    for (const auto& n : host::noteOns (result.midi))
    {
        // Hits are matched by exact sample position, so the rendered MIDI must use the same
        // timeline as the observer's keys. A note without an entry gets -1 and prints no
        // similarity.
        const auto it = similarityAt.find (n.sample);
        hitList.push_back ({ n.sample, n.note, n.channel, n.velocity, it != similarityAt.end() ? it->second : -1.0f });
    }
    return result;
}

bool TrackRun::finish (juce::String& error)
{
    return host::finishRender (*instance, rendered, options.transport.given ? &playHead : nullptr, error);
}

double TrackRun::realTimeFactor() const noexcept
{
    // Seconds of audio per second of CPU: 10 s rendered in 0.5 s gives 20. With no measured time
    // it returns 0, which resultLines prints as "inf" instead.
    return rendered.cpuSeconds > 0.0 ? seconds() / rendered.cpuSeconds : 0.0;
}

juce::StringArray TrackRun::resultLines (bool listHits) const
{
    juce::StringArray lines;
    lines.add ("input: " + track.in.getFileName() + ", " + juce::String (channels()) + " ch, " + juce::String (runRate)
               + " Hz, " + juce::String (seconds(), 3) + " s");
    if (listHits)
        for (size_t k = 0; k < hitList.size(); ++k)
        {
            const auto& h = hitList[k];
            lines.add ("hit " + juce::String (k + 1) + ": sample " + juce::String (h.sample) + " ("
                       + juce::String (h.sample / runRate, 4) + " s)  note " + juce::String (h.note) + "  channel "
                       + juce::String (h.channel) + "  velocity " + juce::String (h.velocity)
                       + (h.similarity >= 0.0f ? "  similarity " + juce::String (h.similarity, 3) : juce::String()));
        }
    lines.add ("hits: " + juce::String ((int) hitList.size()));
    // A count of 0 is printed, because it means rejections were watched and none came; -1 means
    // they could not be seen, and the line is left out.
    if (rejectedCount >= 0)
        lines.add ("rejected as bleed: " + juce::String (rejectedCount));
    lines.add ("midi events: " + juce::String ((int) rendered.midi.size()));
    lines.add ("latency: " + juce::String (rendered.latencySamples) + " samples");
    lines.add ("real-time factor: "
               + (rendered.cpuSeconds > 0.0 ? juce::String (realTimeFactor(), 1) : juce::String ("inf")) + "x ("
               + juce::String (seconds(), 3) + " s of audio in " + juce::String (rendered.cpuSeconds, 4) + " s of CPU)");
    return lines;
}
} // namespace tolvane::render

#include "PluginHost.h"

#include "BundleSearch.h"
#include "Lv2Loading.h"
#include "Lv2StateText.h"

#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>
#include <random>

namespace tolvane::host
{
namespace
{
double threadCpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
}

double monotonicSeconds()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

juce::File defaultBundle()
{
    return firstBundle (bundlePlacesOfThisProcess());
}

namespace
{
bool isLv2 (const juce::String& bundleOrUri)
{
    return isPluginUri (bundleOrUri) || bundleOrUri.trimCharactersAtEnd ("/").endsWithIgnoreCase (".lv2")
           || juce::File (bundleOrUri).getChildFile ("manifest.ttl").existsAsFile();
}
} // namespace

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundleOrUri, double sampleRate, int blockSize,
                                                       juce::String& error)
{
    if (bundleOrUri.isEmpty())
    {
        error = noBundleMessage (bundlePlacesOfThisProcess());
        return {};
    }

    if (isLv2 (bundleOrUri))
        return loadLv2Plugin (bundleOrUri, sampleRate, blockSize, error);

    if (! juce::File (bundleOrUri).isDirectory())
    {
        error = "no plug-in bundle at " + bundleOrUri + " (a .vst3 or .lv2 folder, or an LV2 plug-in's URI)";
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3ModuleOf (juce::File (bundleOrUri)));

    if (types.isEmpty())
    {
        error = "no VST3 plug-in could be loaded from " + bundleOrUri;
        return {};
    }

    auto instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr && error.isEmpty())
        error = "the plug-in refused to be created";
    return instance;
}

juce::String vst3ParameterId (const juce::String& parameterId)
{
    // How the framework's VST3 client derives a parameter's host ID from its
    // string ID (hash with the top bit cleared, for hosts that dislike it).
    const auto hash = (juce::uint32) parameterId.hashCode();
    return juce::String (hash & 0x7fffffffu);
}

namespace
{
bool isLv2Instance (juce::AudioProcessor& plugin)
{
    const auto* hosted = dynamic_cast<juce::AudioPluginInstance*> (&plugin);
    return hosted != nullptr && hosted->getPluginDescription().pluginFormatName == "LV2";
}
} // namespace

juce::String processorParameterId (juce::AudioProcessorParameter& p)
{
    if (auto* own = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p))
        return own->paramID;

    // A VST3 host sees a hash of the ID; the framework's LV2 hosting sees the
    // parameter's URI, which ends in ":" and the ID (IDs have no colon).
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
    {
        const auto hostId = hosted->getParameterID();
        for (const char* id : ParamIds::all)
            if (hostId == vst3ParameterId (id) || hostId.endsWith (juce::String (":") + id))
                return id;
    }
    return {};
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& idOrName)
{
    for (auto* p : plugin.getParameters())
        if (processorParameterId (*p) == idOrName)
            return p;

    for (auto* p : plugin.getParameters())
        if (p->getName (256).equalsIgnoreCase (idOrName))
            return p;

    return nullptr;
}

bool applyParameter (juce::AudioProcessor& plugin, const ParameterSetting& setting, juce::String& error)
{
    auto* p = findParameter (plugin, setting.id);
    if (p == nullptr)
    {
        error = "the plug-in has no parameter " + setting.id;
        return false;
    }
    const bool linearHost = setting.linear >= 0.0f && isLv2Instance (plugin);
    p->setValueNotifyingHost (linearHost ? setting.linear : setting.normalised);
    return true;
}

bool setParameterFromText (juce::AudioProcessor& plugin, const juce::String& idOrName, const juce::String& text,
                           juce::String& error)
{
    ParameterSetting setting;
    return parseParameterText (idOrName, text, setting, error) && applyParameter (plugin, setting, error);
}

bool setLayout (juce::AudioProcessor& plugin, int mainChannels, int sidechainChannels)
{
    auto layout = plugin.getBusesLayout();
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (juce::jlimit (1, 2, mainChannels));

    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = mainSet;
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference (0) = mainSet;
    if (layout.inputBuses.size() > 1)
        layout.inputBuses.getReference (1) = sidechainChannels > 0
                                                 ? juce::AudioChannelSet::canonicalChannelSet (juce::jlimit (1, 2, sidechainChannels))
                                                 : juce::AudioChannelSet::disabled();

    if (plugin.setBusesLayout (layout))
        return true;

    // An LV2 plug-in has one fixed set of ports: no bus changes its channels or
    // switches off. A DAW then feeds what it has to the ports there are (a mono
    // track to both inputs, silence to the sidechain), and so does the render.
    return isLv2Instance (plugin);
}

void pumpMessages (int milliseconds)
{
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil (milliseconds);
}

namespace
{
constexpr const char* hostStateTag = "VST3PluginState";
constexpr const char* componentTag = "IComponent";
} // namespace

juce::MemoryBlock toPluginState (const juce::MemoryBlock& state)
{
    if (isLv2State (state))
        return pluginStateInLv2State (state);

    const auto head = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (head == nullptr || ! head->hasTagName (hostStateTag))
        return state;

    juce::MemoryBlock blob;
    if (const auto* component = head->getChildByName (componentTag))
        blob.fromBase64Encoding (component->getAllSubText());
    return blob;
}

juce::MemoryBlock toHostState (const juce::MemoryBlock& state)
{
    if (isLv2State (state))
        return state;

    const auto head = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (head != nullptr && head->hasTagName (hostStateTag))
        return state;

    juce::XmlElement wrapped (hostStateTag);
    wrapped.createNewChildElement (componentTag)->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (wrapped, out);
    return out;
}

std::unique_ptr<juce::XmlElement> readPluginStateXml (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    const auto blob = toPluginState (state);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

bool writePluginState (juce::AudioProcessor& plugin, const juce::MemoryBlock& pluginState)
{
    // The plug-in's part goes into the form the plug-in's host keeps, with the
    // host's own part (the VST3 controller's, the LV2 host's) as it was.
    juce::MemoryBlock current;
    plugin.getStateInformation (current);

    juce::MemoryBlock blob;
    if (isLv2State (current))
    {
        blob = lv2StateWith (current, pluginState);
    }
    else if (const auto head = juce::AudioProcessor::getXmlFromBinary (current.getData(), (int) current.getSize());
             head != nullptr && head->hasTagName (hostStateTag))
    {
        auto updatedHead = std::make_unique<juce::XmlElement> (*head);
        auto* component = updatedHead->getChildByName (componentTag);
        if (component == nullptr)
            component = updatedHead->createNewChildElement (componentTag);
        component->deleteAllTextElements();
        component->addTextElement (pluginState.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (*updatedHead, blob);
    }
    else
    {
        blob = pluginState;
    }

    if (blob.isEmpty())
        return false;
    plugin.setStateInformation (blob.getData(), (int) blob.getSize());
    return true;
}

bool writePluginStateXml (juce::AudioProcessor& plugin, const juce::XmlElement& pluginState)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (pluginState, blob);
    return writePluginState (plugin, blob);
}

namespace
{
juce::String slotError (const SlotSetting& s, const juce::String& what)
{
    return "slot " + juce::String (s.slot + 1) + ": " + what + ": " + s.path;
}

juce::File slotFile (const SlotSetting& s)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (s.path);
}

// Starts every load, then waits for them and reads each slot's outcome.
bool loadAndWatch (TolvaneTriggerProcessor& proc, const std::vector<SlotSetting>& slots, juce::String& error,
                   int deadlineMs)
{
    for (const auto& s : slots)
    {
        proc.setSlotVelocityRange (s.slot, s.lo, s.hi);
        proc.setSlotGainDb (s.slot, s.gainDb);
        proc.setSlotTuneSemitones (s.slot, s.tuneSemitones);
        proc.loadSample (s.slot, slotFile (s));
    }

    if (! waitForLoads (proc, error, deadlineMs))
        return false;

    for (const auto& s : slots)
    {
        const auto info = proc.getSlotInfo (s.slot);
        if (! info.loaded || info.error.isNotEmpty())
        {
            error = slotError (s, info.error.isNotEmpty() ? info.error : juce::String ("not loaded"));
            return false;
        }
    }
    return true;
}

// Whether the bundle holds every given file: its saved state names the path
// and marks the slot loaded once the sample is in place.
bool samplesLoaded (juce::AudioProcessor& plugin, const std::vector<SlotSetting>& slots)
{
    const auto xml = readPluginStateXml (plugin);
    const auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr;
    if (samples == nullptr)
        return false;
    for (const auto& s : slots)
        for (auto* e : samples->getChildIterator())
            if (e->getIntAttribute ("slot", -1) == s.slot
                && (e->getStringAttribute ("path") != slotFile (s).getFullPathName() || ! e->getBoolAttribute ("loaded")))
                return false;
    return true;
}
} // namespace

bool waitForLoads (TolvaneTriggerProcessor& proc, juce::String& error, int deadlineMs)
{
    // The loaded samples are installed on the message thread: keep it running.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    for (;;)
    {
        int busy = -1;
        for (int slot = 0; slot < kNumSlots; ++slot)
            if (proc.getSlotInfo (slot).loading)
                busy = slot;
        if (busy < 0)
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            error = "slot " + juce::String (busy + 1) + ": still loading after " + juce::String (deadlineMs / 1000)
                    + " s: " + proc.getSlotInfo (busy).path;
            return false;
        }
        pumpMessages (2);
    }
}

bool loadSlots (juce::AudioProcessor& plugin, const std::vector<SlotSetting>& slots, juce::String& error, int deadlineMs)
{
    if (slots.empty())
        return true;

    if (auto* proc = dynamic_cast<TolvaneTriggerProcessor*> (&plugin))
        return loadAndWatch (*proc, slots, error, deadlineMs);

    {
        TolvaneTriggerProcessor twin;
        twin.prepareToPlay (plugin.getSampleRate() > 0.0 ? plugin.getSampleRate() : 44100.0, juce::jmax (1, plugin.getBlockSize()));
        if (! loadAndWatch (twin, slots, error, deadlineMs))
            return false;
    }

    auto xml = readPluginStateXml (plugin);
    auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr;
    if (samples == nullptr)
    {
        error = "the plug-in's state has no sample slots";
        return false;
    }

    for (const auto& s : slots)
        for (auto* e : samples->getChildIterator())
            if (e->getIntAttribute ("slot", -1) == s.slot)
            {
                e->setAttribute ("path", slotFile (s).getFullPathName());
                e->setAttribute ("lo", s.lo);
                e->setAttribute ("hi", s.hi);
                e->setAttribute ("gain", (double) s.gainDb);
                e->setAttribute ("tune", (double) s.tuneSemitones);
            }
    writePluginStateXml (plugin, *xml);

    // The bundle takes the paths on its message thread; its loader then works
    // through the same files the twin has just read.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    while (! samplesLoaded (plugin, slots))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            error = "the plug-in did not load the sample files within " + juce::String (deadlineMs / 1000) + " s";
            return false;
        }
        pumpMessages (5);
    }
    return true;
}

std::vector<SlotSetting> slotsNamedInState (const juce::MemoryBlock& state)
{
    std::vector<SlotSetting> slots;
    const auto blob = toPluginState (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (const auto* samples = xml != nullptr ? xml->getChildByName ("TRIGGER_SAMPLES") : nullptr)
        for (auto* e : samples->getChildIterator())
        {
            const int slot = e->getIntAttribute ("slot", -1);
            const auto path = e->getStringAttribute ("path");
            if (slot >= 0 && slot < kNumSlots && path.isNotEmpty())
                slots.push_back ({ slot, path, e->getIntAttribute ("lo", 1), e->getIntAttribute ("hi", 127),
                                   (float) e->getDoubleAttribute ("gain", 0.0), (float) e->getDoubleAttribute ("tune", 0.0) });
        }
    return slots;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    PositionInfo info;
    const double seconds = (double) samplePosition / sampleRate;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { numerator, denominator });
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds);
    const double ppq = startPpq + seconds * bpm / 60.0;
    info.setPpqPosition (ppq);
    const double quartersPerBar = 4.0 * numerator / denominator;
    info.setPpqPositionOfLastBarStart (std::floor (ppq / quartersPerBar) * quartersPerBar);
    info.setIsPlaying (playing);
    return info;
}

void prepareForRender (juce::AudioProcessor& plugin, double sampleRate, const BlockPolicy& policy,
                       OfflinePlayHead* playHead)
{
    if (playHead != nullptr)
    {
        playHead->sampleRate = sampleRate;
        playHead->samplePosition = 0;
        plugin.setPlayHead (playHead);
    }

    // Released first: a hosted plug-in that is already prepared is not prepared
    // again, and would then report its latency only at its next timer tick.
    plugin.releaseResources();
    plugin.setNonRealtime (true);
    // As the framework's own players do: the framework's LV2 hosting keeps
    // no rate of its own, and what is asked of the plug-in later needs it.
    plugin.setRateAndBufferSizeDetails (sampleRate, policy.largest());
    plugin.prepareToPlay (sampleRate, policy.largest());
}

RenderResult processRender (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                            const juce::AudioBuffer<float>* sidechain, const BlockPolicy& policy,
                            const std::vector<MidiEventRecord>& midiIn, OfflinePlayHead* playHead,
                            const BlockObserver* observer)
{
    RenderResult result;
    const int total = main.getNumSamples();
    const int mainCh = plugin.getMainBusNumInputChannels();
    const int sideCh = plugin.getBusCount (true) > 1 ? plugin.getChannelCountOfBus (true, 1) : 0;
    const int outCh = plugin.getMainBusNumOutputChannels();
    const int bufferCh = juce::jmax (mainCh + sideCh, outCh, 1);
    const int cap = observer != nullptr && observer->largestBlock > 0 ? observer->largestBlock : std::numeric_limits<int>::max();

    result.audio.setSize (juce::jmax (1, outCh), total);
    result.audio.clear();

    juce::AudioBuffer<float> block (bufferCh, juce::jmax (policy.largest(), 1));
    juce::MidiBuffer midi;
    midi.ensureSize (8192);

    std::mt19937 rng (policy.seed);
    std::uniform_int_distribution<int> sizes (juce::jmax (0, policy.minSize), juce::jmax (0, policy.maxSize));

    size_t nextIn = 0;
    int pos = 0;
    // The plug-in's share of the time is taken around each block with the
    // monotonic clock, which costs a few tens of nanoseconds; this thread's
    // CPU clock costs over half a microsecond per reading here, more than a
    // whole block of 32 samples, so it is read only around the loop. The
    // ratio of the two turns the plug-in's time into CPU time, leaving out
    // what other processes took while it ran. An observer may wait (a window
    // paced to real time), so its own time is kept out of the ratio.
    const double loopCpuStart = threadCpuSeconds();
    const double loopWallStart = monotonicSeconds();
    double pluginWall = 0.0, observerCpu = 0.0, observerWall = 0.0;
    int zeroBlocksInARow = 0;

    while (pos < total)
    {
        int n = policy.isRandom() ? sizes (rng) : juce::jmax (1, policy.fixedSize);
        if (n == 0 && ++zeroBlocksInARow > 4)
            n = 1; // a run of empty blocks still has to get somewhere
        if (n > 0)
            zeroBlocksInARow = 0;
        n = juce::jmin (n, total - pos, cap);

        block.setSize (bufferCh, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < mainCh; ++ch)
            block.copyFrom (ch, 0, main, juce::jmin (ch, main.getNumChannels() - 1), pos, n);
        if (sidechain != nullptr)
            for (int ch = 0; ch < sideCh; ++ch)
                block.copyFrom (mainCh + ch, 0, *sidechain, juce::jmin (ch, sidechain->getNumChannels() - 1), pos, n);

        midi.clear();
        while (nextIn < midiIn.size() && midiIn[nextIn].sample < pos + juce::jmax (n, 1))
        {
            const auto& e = midiIn[nextIn++];
            midi.addEvent (e.bytes.data(), (int) e.bytes.size(), (int) juce::jmax<int64_t> (0, e.sample - pos));
        }

        if (playHead != nullptr)
            playHead->samplePosition = pos;

        const double t0 = monotonicSeconds();
        plugin.processBlock (block, midi);
        pluginWall += monotonicSeconds() - t0;

        for (int ch = 0; ch < result.audio.getNumChannels(); ++ch)
            result.audio.copyFrom (ch, pos, block, juce::jmin (ch, bufferCh - 1), 0, n);

        for (const auto m : midi)
            result.midi.push_back ({ pos + m.samplePosition, std::vector<uint8_t> (m.data, m.data + m.numBytes) });

        if (observer != nullptr && observer->afterBlock)
        {
            const double cpu0 = threadCpuSeconds(), wall0 = monotonicSeconds();
            observer->afterBlock (pos, n, midi);
            observerCpu += threadCpuSeconds() - cpu0;
            observerWall += monotonicSeconds() - wall0;
        }

        pos += n;
    }

    const double loopWall = monotonicSeconds() - loopWallStart - observerWall;
    const double loopCpu = threadCpuSeconds() - loopCpuStart - observerCpu;
    // Windows counts a thread's CPU time in scheduler ticks (10-16 ms): a short
    // loop can read no CPU at all, and then the wall time is the better figure.
    result.cpuSeconds = loopWall > 0.0 && loopCpu > 0.0 ? pluginWall * std::clamp (loopCpu / loopWall, 0.0, 1.0)
                                                        : pluginWall;
    return result;
}

namespace
{
// The latency the plug-in's settings give at this rate, worked out by the same
// processor in this program: the state is the plug-in's own, without the
// samples it names (their loading has nothing to do with latency).
bool latencyOfSettings (juce::AudioProcessor& plugin, int& latency)
{
    auto xml = readPluginStateXml (plugin);
    if (xml == nullptr)
        return false;
    xml->deleteAllChildElementsWithTagName ("TRIGGER_SAMPLES");
    TolvaneTriggerProcessor twin;
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (*xml, state);
    twin.setStateInformation (state.getData(), (int) state.getSize());
    twin.prepareToPlay (plugin.getSampleRate(), juce::jmax (1, plugin.getBlockSize()));
    latency = twin.getReportedLatency();
    return true;
}

bool awaitReportedLatency (juce::AudioProcessor& plugin, juce::String& error, int deadlineMs)
{
    juce::AudioBuffer<float> none (juce::jmax (1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    // Each block, empty as it is, hands the plug-in the parameter changes
    // still pending (and brings an LV2 plug-in's latency port back); after
    // the first one the plug-in's state holds every setting of the run.
    const auto emptyBlock = [&]
    {
        plugin.processBlock (none, midi);
        midi.clear();
    };
    emptyBlock();

    int expected = 0;
    if (! latencyOfSettings (plugin, expected))
    {
        error = "the plug-in's latency cannot be known: its state could not be read";
        return false;
    }
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    while (plugin.getLatencySamples() != expected)
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
        {
            error = "the plug-in did not report the latency of its settings (" + juce::String (expected)
                    + " samples) within " + juce::String (deadlineMs / 1000) + " s; it still reports "
                    + juce::String (plugin.getLatencySamples());
            return false;
        }
        // Its timer works the latency out; a VST3 host hears of it on this thread.
        pumpMessages (2);
        emptyBlock();
    }
    return true;
}
} // namespace

bool finishRender (juce::AudioProcessor& plugin, RenderResult& result, OfflinePlayHead* playHead, juce::String& error,
                   int deadlineMs)
{
    // A processor run in-process has worked its latency out in prepareToPlay.
    const bool hosted = dynamic_cast<juce::AudioPluginInstance*> (&plugin) != nullptr;
    const bool known = ! hosted || awaitReportedLatency (plugin, error, deadlineMs);
    result.latencySamples = known ? plugin.getLatencySamples() : -1;
    plugin.releaseResources();
    if (playHead != nullptr)
        plugin.setPlayHead (nullptr);
    return known;
}

RenderResult render (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& main,
                     const juce::AudioBuffer<float>* sidechain, double sampleRate, const BlockPolicy& policy,
                     const std::vector<MidiEventRecord>& midiIn, OfflinePlayHead* playHead,
                     const BlockObserver* observer)
{
    prepareForRender (plugin, sampleRate, policy, playHead);
    // The plug-in announces a latency change from its message thread, as in a DAW.
    pumpMessages (50);
    auto result = processRender (plugin, main, sidechain, policy, midiIn, playHead, observer);
    juce::String error;
    finishRender (plugin, result, playHead, error); // a latency not reported stays -1
    return result;
}

std::vector<NoteOnRecord> noteOns (const std::vector<MidiEventRecord>& midi)
{
    std::vector<NoteOnRecord> out;
    for (const auto& e : midi)
        if (e.bytes.size() >= 3 && (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0)
            out.push_back ({ e.sample, (e.bytes[0] & 0x0F) + 1, e.bytes[1], e.bytes[2] });
    return out;
}

bool readAudioFile (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "not a readable audio file: " + file.getFullPathName();
        return false;
    }

    constexpr juce::int64 limit = 60LL * 60 * 192000; // an hour at 192 kHz
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > limit || reader->numChannels == 0)
    {
        error = "unsupported length or channel count: " + file.getFullPathName();
        return false;
    }

    const int channels = (int) juce::jmin (2u, reader->numChannels);
    audio.setSize (channels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, channels > 1);
    sampleRate = reader->sampleRate;
    return true;
}
} // namespace tolvane::host

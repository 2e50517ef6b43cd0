// The built VST3 bundle on an audio thread of the test's own, with the
// allocation and lock counter armed around each call of the bundle's
// IAudioProcessor::process: the framework's VST3 wrapper (which copies the
// buses, the incoming MIDI, the parameter changes and the outgoing MIDI) and
// the processor behind it, as a DAW calls them. The bundle is loaded and
// prepared through the framework's VST3 hosting; the blocks go to the bundle
// directly, with event lists and parameter queues that neither allocate nor
// lock, so that what is counted is the bundle's code alone.

#include "host/HostFixture.h"
#include "plugin/AllocationCounter.h"
#include "processor/ParameterIds.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <map>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace
{
namespace Vst = Steinberg::Vst;
using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;

// The COM plumbing of objects that live as long as the test holds them.
#define TOLVANE_FIXED_COM_OBJECT                                                                                      \
    tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override                                    \
    {                                                                                                                   \
        *obj = nullptr;                                                                                                 \
        return Steinberg::kNoInterface;                                                                                 \
    }                                                                                                                   \
    uint32 PLUGIN_API addRef() override { return 1; }                                                                   \
    uint32 PLUGIN_API release() override { return 1; }

class FixedEventList final : public Vst::IEventList
{
public:
    TOLVANE_FIXED_COM_OBJECT

    int32 PLUGIN_API getEventCount() override { return count; }

    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
    {
        if (index < 0 || index >= count)
            return Steinberg::kResultFalse;
        e = events[(size_t) index];
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API addEvent (Vst::Event& e) override
    {
        if (count == (int32) events.size())
            return Steinberg::kOutOfMemory;
        events[(size_t) count++] = e;
        return Steinberg::kResultTrue;
    }

    void clear() { count = 0; }

private:
    std::array<Vst::Event, 1024> events {};
    int32 count = 0;
};

class FixedQueue final : public Vst::IParamValueQueue
{
public:
    TOLVANE_FIXED_COM_OBJECT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return count; }

    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= count)
            return Steinberg::kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return Steinberg::kResultTrue;
    }

    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        if (count == (int32) points.size())
            return Steinberg::kOutOfMemory;
        index = count;
        points[(size_t) count++] = { sampleOffset, value };
        return Steinberg::kResultTrue;
    }

    Vst::ParamID id = 0;
    int32 count = 0;

private:
    std::array<std::pair<int32, Vst::ParamValue>, 16> points {};
};

class FixedParameterChanges final : public Vst::IParameterChanges
{
public:
    TOLVANE_FIXED_COM_OBJECT

    int32 PLUGIN_API getParameterCount() override { return count; }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < count ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (int32 i = 0; i < count; ++i)
            if (queues[(size_t) i].id == id)
                return index = i, &queues[(size_t) i];
        if (count == (int32) queues.size())
            return nullptr;
        index = count;
        auto& q = queues[(size_t) count++];
        q.id = id;
        q.count = 0;
        return &q;
    }

    // A host's automation: one value for the parameter, at the block's start.
    void set (Vst::ParamID id, double value)
    {
        int32 index = 0;
        if (auto* q = addParameterData (id, index))
            q->addPoint (0, value, index);
    }

    void clear() { count = 0; }

private:
    std::array<FixedQueue, 64> queues {};
    int32 count = 0;
};
#undef TOLVANE_FIXED_COM_OBJECT

Vst::ParamID hostId (const char* parameterId)
{
    return (Vst::ParamID) tolvane::host::vst3ParameterId (parameterId).getLargeIntValue();
}

// One automated parameter: the normalised values it takes in turn, none of
// them the value the session starts from (and a restored state brings back).
struct Automation
{
    Vst::ParamID id;
    std::vector<double> values;
};

struct Figures
{
    long allocations = 0, frees = 0, locks = 0;
    long expectedLocks = 0;
    long processCalls = 0, hits = 0;
    std::vector<std::pair<int, int>> hitNotes; // channel (0-based) and note of each hit
};

class VstAudioThread
{
public:
    VstAudioThread (Vst::IAudioProcessor& p, Vst::ParamID hostBypassId) : processor (p), hostBypass (hostBypassId)
    {
        for (auto* c : { &mainIn, &sidechainIn, &out })
            c->setSize (2, maxBlock);
    }

    // Runs `blocks` blocks of random sizes (0 to the prepared maximum) with
    // clicks every 2400 samples on the detection input (the sidechain when it
    // is on), notes coming in, parameters automated and bypass toggled, and
    // counts what every process call did. Audio thread only.
    void run (int blocks, bool sidechainOn, const std::vector<Automation>& automations, bool toggleBypass,
              Figures& figures, std::mt19937& rng)
    {
        std::uniform_int_distribution<int> sizes (0, maxBlock);
        Vst::AudioBusBuffers inputs[2] {}, outputs[1] {};
        float* mainPointers[2] = { mainIn.getWritePointer (0), mainIn.getWritePointer (1) };
        float* sidechainPointers[2] = { sidechainIn.getWritePointer (0), sidechainIn.getWritePointer (1) };
        float* outPointers[2] = { out.getWritePointer (0), out.getWritePointer (1) };
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = mainPointers;
        inputs[1].numChannels = sidechainOn ? 2 : 0;
        inputs[1].channelBuffers32 = sidechainOn ? sidechainPointers : nullptr;
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = outPointers;

        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                        | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        data.inputParameterChanges = &changesIn;
        data.outputParameterChanges = &changesOut;
        data.inputEvents = &eventsIn;
        data.outputEvents = &eventsOut;
        data.processContext = &context;

        // The first parameter change a thread delivers makes the dynamic
        // linker allocate the bundle's thread-local block (the wrapper keeps a
        // thread_local flag): once per thread, as for any plug-in with
        // thread-local data. Two empty blocks that switch the host's bypass on
        // and off again take that before the counting starts.
        for (const double bypass : { 1.0, 0.0 })
        {
            changesIn.clear();
            changesIn.set (hostBypass, bypass);
            data.numSamples = 0;
            processor.process (data);
        }
        wasBypassed = false;

        for (int b = 0; b < blocks; ++b)
        {
            const int n = b % 50 == 7 ? 1 : sizes (rng);
            auto& detection = sidechainOn ? sidechainIn : mainIn;
            for (auto* c : { &mainIn, &sidechainIn })
                c->clear();
            for (int i = 0; i < n; ++i)
            {
                mainIn.setSample (0, i, 0.001f);
                if ((position + i) % 2400 == 100)
                    for (int ch = 0; ch < 2; ++ch)
                        detection.setSample (ch, i, 0.8f);
            }

            // Notes in on channel 1, up to sixteen a block, each with its release.
            eventsIn.clear();
            eventsOut.clear();
            for (int k = 0; k < n; k += juce::jmax (1, n / 16))
            {
                Vst::Event e {};
                e.sampleOffset = k;
                e.type = Vst::Event::kNoteOnEvent;
                e.noteOn = { 0, (Steinberg::int16) (36 + k % 12), 0.0f, 0.8f, 0, -1 };
                eventsIn.addEvent (e);
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff = { 0, (Steinberg::int16) (36 + k % 12), 0.0f, -1, 0.0f };
                eventsIn.addEvent (e);
            }

            // Automation: a few parameters per block, each to a value other
            // than the one it has, so that every change really changes it;
            // host bypass on for one block in thirteen.
            changesIn.clear();
            changesOut.clear();
            long changedOwn = 0, changedHost = 0;
            for (size_t a = 0; a < automations.size(); ++a)
                if ((b + (int) a) % 3 == 0)
                {
                    const auto& values = automations[a].values;
                    auto& cursor = cursors[automations[a].id];
                    double value = values[cursor++ % values.size()];
                    if (value == lastSent[automations[a].id])
                        value = values[cursor++ % values.size()];
                    if (value == lastSent[automations[a].id])
                        continue;
                    lastSent[automations[a].id] = value;
                    changesIn.set (automations[a].id, value);
                    ++changedOwn;
                }
            const bool bypassed = toggleBypass && b % 13 == 12;
            if (bypassed != wasBypassed)
            {
                changesIn.set (hostBypass, bypassed ? 1.0 : 0.0);
                ++changedHost;
                wasBypassed = bypassed;
            }

            data.numSamples = n;
            context.projectTimeSamples = position;
            context.projectTimeMusic = (double) position / rate * 2.0;
            {
                alloccount::Scope scope;
                processor.process (data);
                const auto c = scope.counts();
                figures.allocations += c.allocations;
                figures.frees += c.frees;
                figures.locks += c.blockingLocks;
            }
            // The locks the framework takes on each call by itself, whatever
            // the plug-in: its VST3 wrapper holds the processor's callback lock
            // around the block; each value the host changes takes the
            // parameter's listener lock and, for the processor's own
            // parameters, the lock of the parameter tree's listener list
            // (AudioProcessorValueTreeState's adapter). Anything more is the
            // plug-in's. Nothing on the audio thread allocates or frees: the
            // build patches the one allocation the wrapper made by itself (a
            // copy of each input bus's channel mapping).
            figures.expectedLocks += 1 + changedHost + 2 * changedOwn;
            ++figures.processCalls;

            for (int32 i = 0; i < eventsOut.getEventCount(); ++i)
            {
                Vst::Event e {};
                if (eventsOut.getEvent (i, e) == Steinberg::kResultTrue && e.type == Vst::Event::kNoteOnEvent
                    && e.noteOn.velocity > 0.0f && e.noteOn.channel != 0)
                {
                    ++figures.hits;
                    figures.hitNotes.emplace_back (e.noteOn.channel, e.noteOn.pitch);
                }
            }
            position += n;
        }
    }

    // The values the parameters start from, before the audio thread runs.
    void startFrom (Vst::ParamID id, double value)
    {
        cursors[id] = 0;
        lastSent[id] = value;
    }

    static constexpr int maxBlock = 512;
    static constexpr double rate = 48000.0;

private:
    Vst::IAudioProcessor& processor;
    const Vst::ParamID hostBypass;
    // Sized before the first block; the thread only changes their values.
    std::map<Vst::ParamID, size_t> cursors;
    std::map<Vst::ParamID, double> lastSent;
    juce::AudioBuffer<float> mainIn, sidechainIn, out;
    FixedEventList eventsIn, eventsOut;
    FixedParameterChanges changesIn, changesOut;
    int64_t position = 0;
    bool wasBypassed = false;
};

juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, Vst::ParamID id)
{
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if ((Vst::ParamID) hosted->getParameterID().getLargeIntValue() == id)
                return p;
    return nullptr;
}

Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override
        {
            component = static_cast<Vst::IComponent*> (client.getIComponentPtr());
        }
        Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}

Vst::IAudioProcessor* audioProcessorOf (juce::AudioPluginInstance& plugin)
{
    auto* component = componentOf (plugin);
    void* processor = nullptr;
    if (component == nullptr || component->queryInterface (Vst::IAudioProcessor_iid, &processor) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Vst::IAudioProcessor*> (processor);
}
} // namespace

TEST (HostRealtimeGate, TheVst3BundleNeitherAllocatesFreesNorLocksInProcess)
{
    ASSERT_STREQ (alloccount::installProblem(), nullptr);

    auto plugin = loadBuiltPlugin (VstAudioThread::rate, VstAudioThread::maxBlock);
    ASSERT_NE (plugin, nullptr);
    auto* processor = audioProcessorOf (*plugin);
    ASSERT_NE (processor, nullptr);
    auto* hostBypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin->getBypassParameter());
    ASSERT_NE (hostBypass, nullptr) << "the wrapper's bypass parameter";
    VstAudioThread audio (*processor, (Vst::ParamID) hostBypass->getParameterID().getLargeIntValue());

    // The state a session restores while it plays: note 45 on channel 3, the
    // rest as the plug-in starts.
    ASSERT_TRUE (tolvane::host::setLayout (*plugin, 2, 2));
    plugin->prepareToPlay (VstAudioThread::rate, VstAudioThread::maxBlock);
    juce::String error;
    ASSERT_TRUE (tolvane::host::setParameterFromText (*plugin, ParamIds::note, "45", error)) << error;
    ASSERT_TRUE (tolvane::host::setParameterFromText (*plugin, ParamIds::channel, "3", error)) << error;
    juce::MemoryBlock session;
    plugin->getStateInformation (session);
    ASSERT_TRUE (tolvane::host::setParameterFromText (*plugin, ParamIds::note, "38", error)) << error;
    ASSERT_TRUE (tolvane::host::setParameterFromText (*plugin, ParamIds::channel, "10", error)) << error;

    // Continuous parameters take values away from where they start, so that
    // a restore never leaves one where the next change puts it; the two
    // switches (the plug-in's own bypass and the bleed rejection) go on and
    // off while no restore runs.
    const std::vector<Automation> continuous {
        { hostId (ParamIds::threshold), { 0.2, 0.35 } },
        { hostId (ParamIds::lowCut), { 0.35, 0.6, 0.45 } },
        { hostId (ParamIds::midiIn), { 0.5, 1.0 } },
        { hostId (ParamIds::sampler), { 0.5, 1.0 } },
        { hostId (ParamIds::noteLen), { 0.3, 0.6 } },
        { hostId (ParamIds::outputTrim), { 0.4, 0.6 } },
    };
    auto withSwitches = continuous;
    withSwitches.push_back ({ hostId (ParamIds::fingerprint), { 1.0, 0.0 } });
    withSwitches.push_back ({ hostId (ParamIds::bypass), { 1.0, 0.0 } });
    for (const auto& a : withSwitches)
    {
        auto* p = hostedParameter (*plugin, a.id);
        ASSERT_NE (p, nullptr) << a.id;
        audio.startFrom (a.id, p->getValue());
        if (&a < &withSwitches[continuous.size()])
        {
            for (const double v : a.values)
                ASSERT_NE ((float) v, p->getValue()) << p->getName (64);
        }
    }

    Figures figures;
    std::mt19937 rng (29);

    // Sidechain on: the clicks come in on the sidechain; then the host
    // switches it off (outside the audio thread, as a DAW does, with the
    // plug-in stopped) and the clicks come in on the main input.
    for (const bool sidechainOn : { true, false })
    {
        if (! sidechainOn)
        {
            plugin->releaseResources();
            ASSERT_TRUE (tolvane::host::setLayout (*plugin, 2, 0));
            plugin->prepareToPlay (VstAudioThread::rate, VstAudioThread::maxBlock);
        }
        const long hitsBefore = figures.hits;
        std::thread thread ([&] { audio.run (1500, sidechainOn, withSwitches, true, figures, rng); });
        thread.join();
        EXPECT_GT (figures.hits - hitsBefore, 20) << "sidechain " << (sidechainOn ? "on" : "off");
    }

    // The session's state restored again and again from another thread while
    // the audio thread plays. (No automation meanwhile: a restore that lands
    // between the wrapper's setting of a value and the parameter tree's
    // reading of it changes whether the tree's lock is taken.)
    std::atomic<bool> playing { true };
    std::atomic<long> blocksWhileRestoring { 0 };
    std::thread thread ([&]
    {
        while (playing)
        {
            audio.run (100, false, {}, false, figures, rng);
            blocksWhileRestoring += 100;
        }
    });
    constexpr int restores = 40;
    for (int r = 0; r < restores; ++r)
    {
        plugin->setStateInformation (session.getData(), (int) session.getSize());
        juce::Thread::sleep (2);
    }
    playing = false;
    thread.join();
    EXPECT_GE (blocksWhileRestoring.load(), 100);

    // After the last restore the hits carry its note and channel.
    plugin->setStateInformation (session.getData(), (int) session.getSize());
    Figures last;
    std::thread tail ([&] { audio.run (400, false, {}, false, last, rng); });
    tail.join();
    ASSERT_FALSE (last.hitNotes.empty());
    EXPECT_EQ (last.hitNotes.back(), std::make_pair (2, 45));

    std::cout << "VST3 process calls: " << figures.processCalls << ", hits: " << figures.hits
              << ", state restores during play: " << restores << ", lock calls: " << figures.locks
              << " (the framework's own: " << figures.expectedLocks << "), allocations: " << figures.allocations
              << ", frees: " << figures.frees << std::endl;
    EXPECT_EQ (figures.allocations, 0);
    EXPECT_EQ (figures.frees, 0);
    EXPECT_EQ (figures.locks, figures.expectedLocks);
    EXPECT_EQ (last.allocations, 0);
    EXPECT_EQ (last.frees, 0);
    EXPECT_EQ (last.locks, last.expectedLocks);

    processor->release();
    plugin->releaseResources();
}

// The counter sees the bundle's own calls, not only the test's: preparing the
// plug-in allocates inside the bundle.
TEST (HostRealtimeGate, TheCounterSeesTheBundlesOwnAllocations)
{
    auto plugin = loadBuiltPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* component = componentOf (*plugin);
    ASSERT_NE (component, nullptr);
    long allocations = 0;
    {
        plugin->prepareToPlay (48000.0, 512);
        ASSERT_EQ (component->setActive (false), Steinberg::kResultOk);
        alloccount::Scope scope;
        component->setActive (true);
        allocations = scope.counts().allocations;
    }
    EXPECT_GT (allocations, 0);
    plugin->releaseResources();
}

// A host that prepares for a short block and then sends longer ones (which
// the bundle processes in slices of the prepared length) still has nothing
// allocated or freed on its audio thread, and the hits still come.
TEST (HostRealtimeGate, BlocksLongerThanPreparedNeitherAllocateNorFree)
{
    ASSERT_STREQ (alloccount::installProblem(), nullptr);

    constexpr int prepared = 64;
    auto plugin = loadBuiltPlugin (VstAudioThread::rate, prepared);
    ASSERT_NE (plugin, nullptr);
    auto* processor = audioProcessorOf (*plugin);
    ASSERT_NE (processor, nullptr);
    auto* hostBypass = dynamic_cast<juce::HostedAudioProcessorParameter*> (plugin->getBypassParameter());
    ASSERT_NE (hostBypass, nullptr);
    VstAudioThread audio (*processor, (Vst::ParamID) hostBypass->getParameterID().getLargeIntValue());

    const std::vector<Automation> automations { { hostId (ParamIds::threshold), { 0.2, 0.35 } },
                                                { hostId (ParamIds::midiIn), { 0.5, 1.0 } } };
    for (const auto& a : automations)
    {
        auto* p = hostedParameter (*plugin, a.id);
        ASSERT_NE (p, nullptr) << a.id;
        audio.startFrom (a.id, p->getValue());
    }

    Figures figures;
    std::mt19937 rng (31);
    for (const bool sidechainOn : { true, false })
    {
        plugin->releaseResources();
        ASSERT_TRUE (tolvane::host::setLayout (*plugin, 2, sidechainOn ? 2 : 0));
        plugin->prepareToPlay (VstAudioThread::rate, prepared);
        const long hitsBefore = figures.hits;
        std::thread thread ([&] { audio.run (600, sidechainOn, automations, true, figures, rng); });
        thread.join();
        EXPECT_GT (figures.hits - hitsBefore, 10) << "sidechain " << (sidechainOn ? "on" : "off");
    }

    std::cout << "VST3 process calls with blocks up to " << VstAudioThread::maxBlock << " after preparing for "
              << prepared << ": " << figures.processCalls << ", hits: " << figures.hits
              << ", allocations: " << figures.allocations << ", frees: " << figures.frees << std::endl;
    EXPECT_EQ (figures.allocations, 0);
    EXPECT_EQ (figures.frees, 0);

    processor->release();
    plugin->releaseResources();
}

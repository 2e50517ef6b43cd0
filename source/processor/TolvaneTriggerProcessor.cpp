#include "processor/TolvaneTriggerProcessor.h"

#include "editor/TolvaneTriggerEditor.h"

juce::AudioProcessor::BusesProperties TolvaneTriggerProcessor::busLayout()
{
    // LV2 has no bus negotiation: a bus that is off by default is declared as
    // optional ports, which a host may leave unconnected, and the framework's
    // LV2 client then reads the missing buffers. So in LV2 the sidechain is
    // always there; hosts feed it silence, and the main input detects until
    // the sidechain carries sound (see BlockPipeline).
    const bool sidechainOnByDefault = juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_LV2;
    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), sidechainOnByDefault)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

TolvaneTriggerProcessor::TolvaneTriggerProcessor()
    : juce::AudioProcessor (busLayout()),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    for (int i = 0; i < ParamIds::count; ++i)
    {
        const auto index = (size_t) i;
        rawParams[index] = apvts.getRawParameterValue (ParamIds::all[i]);
        auto* param = apvts.getParameter (ParamIds::all[i]);
        jassert (rawParams[index] != nullptr && param != nullptr);
        const auto& range = param->getNormalisableRange();
        paramMin[index] = range.start;
        paramMax[index] = range.end;
        paramDefault[index] = param->convertFrom0to1 (param->getDefaultValue());
    }
    processorLayoutsChanged();

    for (size_t k = 0; k < (size_t) kNumSlots; ++k)
    {
        slotVelLo[k] = 1;
        slotVelHi[k] = 127;
        slotGainDb[k] = 0.0f;
        slotTuneSemitones[k] = 0.0f;
        loadGeneration[k] = 0;
    }

    pendingNoteOffs.reserve ((size_t) maxPendingNoteOffs);
    midiScratch.reserve (midiScratchBytes);

    startTimer (100);
}

TolvaneTriggerProcessor::~TolvaneTriggerProcessor()
{
    // Hosts may free the plug-in from a thread of their own while the message
    // thread is starting loads. Stopping the message-thread work first waits
    // for such a call to end, so the loads it started are in the pool when
    // the pool is emptied below, and no load starts after that.
    shuttingDown = true;
    messageThreadWork.stop();
    stopTimer();
    loaderPool.removeAllJobs (true, 20000);
}

const juce::String TolvaneTriggerProcessor::getProgramName (int)
{
    // The framework's VST3 wrapper publishes the program list; a program without
    // a name fails the format's conformance check, so the one program has one.
    return "Default";
}

bool TolvaneTriggerProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainIn != mainOut || ! isMonoOrStereo (mainOut))
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto& side = layouts.inputBuses.getReference (1);
        if (! side.isDisabled() && ! isMonoOrStereo (side))
            return false;
    }

    return true;
}

juce::AudioProcessorEditor* TolvaneTriggerProcessor::createEditor()
{
    return new TolvaneTriggerEditor (*this);
}

void TolvaneTriggerProcessor::timerCallback()
{
    // Under the same guard as the loads: a tick already running when another
    // thread frees the plug-in ends before teardown goes on.
    messageThreadWork.runUnlessStopped ([this]
    {
        updateLatency();
        handOverCalibration();
        handOverAutoSetup();
        handOverLearnedMatch();
        releaseRetiredSamples (juce::Time::getMillisecondCounter());
    });
}

void TolvaneTriggerProcessor::handleAsyncUpdate()
{
    if (reloadSamplesPending.exchange (false))
    {
        for (int slot = 0; slot < kNumSlots; ++slot)
        {
            const auto path = getSlotInfo (slot).path;
            if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                startLoading (slot, juce::File (path));
        }
    }

    std::vector<LoadRequest> requests;
    std::vector<LoadResult> results;
    {
        const juce::ScopedLock sl (loadLock);
        requests.swap (loadRequests);
        results.swap (loadResults);
    }

    for (const auto& r : requests)
    {
        if (juce::File::isAbsolutePath (r.path))
            startLoading (r.slot, juce::File (r.path));
        else
            keepUnreachablePath (r.slot, r.path);
    }

    for (auto& r : results)
        installLoadResult (r);
}

void TolvaneTriggerProcessor::updateLatency()
{
    const int latency = alignLatencySamples (readRawParameters(), currentSampleRate);
    if (reportedLatency.exchange (latency) != latency)
        setLatencySamples (latency);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvaneTriggerProcessor();
}

#include "processor/TolvaneTriggerProcessor.h"

juce::AudioProcessor::BusesProperties TolvaneTriggerProcessor::busLayout()
{
    return juce::AudioProcessor::BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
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

    pendingNoteOffs.reserve (256);
    midiScratch.ensureSize (4096);

    startTimer (100);
}

TolvaneTriggerProcessor::~TolvaneTriggerProcessor()
{
    stopTimer();
    shuttingDown = true;
    cancelPendingUpdate();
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
    // The product's own window is not built yet; the generic editor gives a
    // user in a DAW every parameter meanwhile.
    return new juce::GenericAudioProcessorEditor (*this);
}

void TolvaneTriggerProcessor::timerCallback()
{
    updateLatency();
    handOverCalibration();
    releaseRetiredSamples();
}

void TolvaneTriggerProcessor::handleAsyncUpdate()
{
    // Slot reloads and load results are installed here once the sample slots exist.
    reloadSamplesPending.exchange (false);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TolvaneTriggerProcessor();
}

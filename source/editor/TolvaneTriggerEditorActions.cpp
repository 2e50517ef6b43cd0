#include "editor/TolvaneTriggerEditor.h"

// What the command buttons and the monitor's level lines do. Everything here
// runs on the message thread; the processor takes the commands at the start
// of its next block.

void TolvaneTriggerEditor::wireCommandButtons()
{
    modeButton.onClick = [this] { setAdvanced (! advanced); };
    showAdvancedButton.onClick = [this] { setAdvanced (true); };
    calibrateButton.onClick = [this] { toggleCalibration(); };
    autoSetupButton.onClick = [this] { toggleAutoSetup(); };
    undoAutoSetupButton.onClick = [this] { undoAutoSetup(); };
    learnButton.onClick = [this] { toggleLearning(); };
    clearFingerprintButton.onClick = [this] { processor.learnCommand = 3; };
    recordButton.onClick = [this] { processor.setRecording (! processor.captureArmed()); };
    clearAllButton.onClick = [this] { clearAllRecorded(); };
    exportMidiButton.onClick = [this] { exportRecordedMidi(); };
    createSamplesButton.onClick = [this] { createSampleSet(); };
    revealFolderButton.onClick = [this] { revealLastExport(); };
    midiOnlyButton.onClick = [this] { setParameterPlain (ParamIds::sampler, 0.0f); };
    reinforceButton.onClick = [this] { setParameterPlain (ParamIds::sampler, 1.0f); };
    replaceButton.onClick = [this] { setParameterPlain (ParamIds::sampler, 2.0f); };
    midiInButton.onClick = [this] { stepMidiIn(); };
}

void TolvaneTriggerEditor::wireScopeDrags()
{
    scope.onThresholdDrag = [this] (float db) { setParameterPlain (ParamIds::threshold, db); };
    scope.onMaxLevelDrag = [this] (float db) { setParameterPlain (ParamIds::maxLevel, db); };
}

void TolvaneTriggerEditor::toggleCalibration()
{
    // A request the audio thread has not taken yet cancels like a running one.
    const bool active = processor.calibrating.load() || processor.calibrationCommand.load() == 1;
    processor.calibrationCommand = active ? 2 : 1;
}

void TolvaneTriggerEditor::toggleAutoSetup()
{
    using Command = TolvaneTriggerProcessor::AutoCommand;
    // As CALIBRAR: a request not yet taken cancels like a listening under way,
    // and a cancel sets nothing.
    const bool active = processor.autoListening.load() || processor.autoCommand.load() == Command::start;
    processor.autoCommand = active ? Command::cancel : Command::start;
    statusOwner = StatusOwner::autoSetup;
    autoNote = active ? AutoNote::cancelled : AutoNote::none;
}

void TolvaneTriggerEditor::undoAutoSetup()
{
    // Dimmed while there is nothing to take back; a click then does nothing.
    if (! processor.canUndoAutoSetup())
        return;
    processor.undoAutoSetup();
    statusOwner = StatusOwner::autoSetup;
    autoNote = AutoNote::undone;
}

void TolvaneTriggerEditor::toggleLearning()
{
    processor.learnCommand = processor.learning.load() ? 2 : 1;
}

void TolvaneTriggerEditor::clearAllRecorded()
{
    processor.clearRecording();
    exportMessage = {};
}

void TolvaneTriggerEditor::exportRecordedMidi()
{
    const auto result = processor.exportMidi (namePrefixEditor.getText(), {});
    exportMessage = result.message;
    if (result.file.isNotEmpty())
        lastExportPath = result.file;
}

void TolvaneTriggerEditor::createSampleSet()
{
    const auto layers = juce::roundToInt (parameterValue (ParamIds::capLayers));
    const auto variations = juce::roundToInt (parameterValue (ParamIds::capRR));
    const auto result = processor.createSamples (namePrefixEditor.getText(), layers, variations, {});
    exportMessage = result.message;
    if (result.folder.isNotEmpty())
        lastExportPath = result.folder;

    // The new samples sit in the slots: let them play instead of the original.
    if (result.samplesWritten > 0)
        setParameterPlain (ParamIds::sampler, 2.0f);
}

void TolvaneTriggerEditor::revealLastExport()
{
    if (lastExportPath.isEmpty())
        return;

    const juce::File target (lastExportPath);
    if (target.exists())
        target.revealToUser();
}

void TolvaneTriggerEditor::stepMidiIn()
{
    const int current = juce::roundToInt (parameterValue (ParamIds::midiIn));
    setParameterPlain (ParamIds::midiIn, (float) ((current + 1) % 3));
}

//==============================================================================
void TolvaneTriggerEditor::setParameterPlain (const char* parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);
    if (parameter == nullptr)
        return;

    // No change gesture around it: every call is a whole change of its own,
    // so a drag that the window loses half way leaves no gesture open.
    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
}

float TolvaneTriggerEditor::parameterValue (const char* parameterId) const
{
    if (auto* raw = processor.apvts.getRawParameterValue (parameterId))
        return raw->load();
    return 0.0f;
}

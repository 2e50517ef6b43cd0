#include "processor/TolvaneTriggerProcessor.h"

void TolvaneTriggerProcessor::takeCalibrationCommand (int command) noexcept
{
    if (command == 0)
        return;

    if (command == 1)
    {
        // Also a restart from zero when a listening is already under way.
        levelHistogram.clear();
        calibrationDetector.reset();
        calibrationLoudest = 0.0f;
        calibrationHits = 0;
        calibrationCountdown = calibration::listenColumns;
        calibrating = true;
        cancelAutoListening();
        return;
    }

    // Cancel: nothing is published, the editor keeps the previous result.
    calibrating = false;
}

void TolvaneTriggerProcessor::runCalibrationDetector (float x) noexcept
{
    float peak = 0.0f;
    if (calibrationDetector.process (x, calibrationSettings, peak))
    {
        calibrationLoudest = std::max (calibrationLoudest, peak);
        ++calibrationHits;
    }
}

void TolvaneTriggerProcessor::finishCalibration() noexcept
{
    unpublishedCalibration = evaluateCalibration (levelHistogram, calibrationHits, calibrationLoudest);
    calibrating = false;
    publishCalibrationOutcome();
}

void TolvaneTriggerProcessor::publishCalibrationOutcome() noexcept
{
    // Fails only while the timer copies the previous outcome; the start of the
    // next block tries again, so the newest outcome is never lost.
    calibrationUnpublished = ! calibrationOutcome.tryPublish (unpublishedCalibration);
}

float TolvaneTriggerProcessor::calibrationProgress() const noexcept
{
    if (! calibrating.load())
        return 0.0f;
    const int left = std::max (0, calibrationCountdown.load());
    return 1.0f - (float) left / (float) calibration::listenColumns;
}

void TolvaneTriggerProcessor::handOverCalibration()
{
    CalibrationResult r;
    if (! calibrationOutcome.take (r))
        return;
    calibrationResult = r;

    if (r.succeeded)
    {
        setParameterAsGesture (ParamIds::threshold, r.thresholdDb);
        setParameterAsGesture (ParamIds::maxLevel, r.maxLevelDb);
    }
}

void TolvaneTriggerProcessor::setParameterAsGesture (const char* id, float plainValue)
{
    // One gesture per parameter, so hosts that record automation write the
    // new value as a deliberate move rather than ignore it.
    auto* p = apvts.getParameter (id);
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    p->endChangeGesture();
}

/*
 * Brings the trigger window up to date with the processor's atomics, snapshots and parameters, one
 * method per area of the window, called in turn by timerCallback(). Counters and flags remembered
 * from the previous tick turn polled state into events: a changed count starts a flash, a flag
 * that flips marks the start or end of a listening. Calibration and AUTO share one status label,
 * and statusOwner says which of them may write it. Order matters: refreshMonitor() yields the
 * calibration progress the next two calls take, and sets the slot flashes that refreshSlots()
 * later fades and draws.
 */
#include "editor/TolvaneTriggerEditor.h"

#include "editor/AutoSetupStatus.h"

#include <cmath>

// The 33 ms tick. The processor never calls the window: everything the window
// shows of the audio side is polled here, and every text is rebuilt from the
// current values, so nothing in a tick can go stale or fail.

namespace
{
// A knob means its slider and its caption.
void setKnobAlpha (KnobUnit& knob, float alpha)
{
    // Alpha changes the drawing and nothing else, so a dimmed knob still takes the mouse and keeps
    // its value.
    knob.slider.setAlpha (alpha);
    knob.caption.setAlpha (alpha);
}

// The framework's setters repaint only on a change; these keep it that way
// for the texts, which are rebuilt on every tick.
void setLabelText (juce::Label& label, const juce::String& text)
{
    // Without a notification the label's listeners do not take a refresh for an edit by the user.
    label.setText (text, juce::dontSendNotification);
}

void setButtonText (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}
} // namespace

void TolvaneTriggerEditor::timerCallback()
{
    // Negative means no calibration; 0 and up means one is requested or running. Both status
    // methods below test the sign.
    const auto progress = refreshMonitor();
    // Goes before refreshCalibration(): it settles statusOwner for this tick, and when it hands
    // the line back, the calibration text is written in the same tick.
    refreshAutoSetup (progress >= 0.0f);
    refreshCalibration (progress);
    refreshFingerprint();
    refreshRecording();
    updateCaptureStatus();
    refreshSlots();
    refreshSlotCaptions();
    refreshSamplerMode();
    updateAdvancedSummary();

    // The common split waits until neither of the first two slots is loading. In the advanced view
    // the check stays pending and runs on the first tick after the view is left.
    if (splitCheckPending && ! advanced && ! processor.getSlotInfo (0).loading && ! processor.getSlotInfo (1).loading)
    {
        // Cleared before the call, so one request leads to one split.
        splitCheckPending = false;
        applyCommonSplit();
    }

    refreshMeters();
    repaintWithoutVBlank.afterRefresh();
}

// Feeds the scope and the readout, starts the flashes, and returns the calibration progress as 0
// or more while a calibration is requested or running, -1 otherwise.
float TolvaneTriggerEditor::refreshMonitor()
{
    // Columns in reads of at most 128, oldest first; a stalled message thread
    // catches up in one tick.
    std::array<ScopeColumn, 128> columns;
    for (;;)
    {
        // A full read may have left more behind, a short one means the queue is drained: with 300
        // columns waiting the reads give 128, 128 and 44, and the third ends the loop.
        const int n = processor.readScopeColumns (columns.data(), (int) columns.size());
        for (int i = 0; i < n; ++i)
            scope.pushColumn (columns[(size_t) i].peak, columns[(size_t) i].mark);
        if (n < (int) columns.size())
            break;
    }

    scope.setThresholdDb (parameterValue (ParamIds::threshold));
    scope.setMaxLevelDb (parameterValue (ParamIds::maxLevel));

    // The filter curve stays up a while after a cut moves, so the user sees
    // what the knob did, and for as long as the detection signal is heard.
    const double now = juce::Time::getMillisecondCounterHiRes();
    const float lowCut = parameterValue (ParamIds::lowCut);
    const float highCut = parameterValue (ParamIds::highCut);
    // The remembered cuts move only when the difference passes 0.01 Hz, so a slow drift adds up
    // against the old value until it counts as a change.
    if (std::abs (lowCut - lastLowCut) > 0.01f || std::abs (highCut - lastHighCut) > 0.01f)
    {
        lastLowCut = lowCut;
        lastHighCut = highCut;
        // Each further movement pushes the end back, so the curve goes 2.5 seconds after the last
        // one.
        filterCurveUntilMs = now + 2500.0;
    }

    const bool listening = parameterValue (ParamIds::listen) > 0.5f;
    scope.setListening (listening);
    // The upper cut is drawn at least 1.3 times above the lower one, so the curve keeps a pass
    // band when the knobs cross: cuts of 1000 and 800 Hz are shown as 1000 and 1300 Hz.
    scope.setFilterDisplay (lowCut, juce::jmax (highCut, 1.3f * lowCut), listening || now < filterCurveUntilMs);

    const bool calibrating = processor.calibrating.load();
    // A start command not yet taken counts as active with progress 0, so the button and the scope
    // respond before the listening itself begins.
    const bool active = calibrating || processor.calibrationCommand.load() == 1;
    float progress = -1.0f;
    if (calibrating)
        progress = 1.0f - (float) juce::jmax (0, processor.calibrationCountdown.load()) / (float) calibration::listenColumns;
    else if (active)
        progress = 0.0f;
    scope.setCalibrationProgress (progress);

    // The history scrolls even when nothing arrives.
    scope.repaint();

    const int hits = processor.hitCount.load();
    // Several hits between two ticks make one flash; the readout still gets the full count.
    if (hits != seenHitCount)
    {
        seenHitCount = hits;
        readoutFlash = 1.0f;
    }
    // Runs in the same tick that sets the flash, so a hit is first drawn at 0.88 and is gone after
    // nine ticks, about 0.3 seconds.
    readoutFlash = juce::jmax (0.0f, readoutFlash - 0.12f);

    const int slotTriggers = processor.slotTriggerCount.load();
    if (slotTriggers != seenSlotTriggerCount)
    {
        seenSlotTriggerCount = slotTriggers;
        const int slot = processor.lastTriggeredSlot.load();
        // The range check guards the array index, as the slot comes from an atomic that is read
        // apart from the trigger count.
        if (juce::isPositiveAndBelow (slot, kNumSlots))
            slotFlash[slot] = 1.0f;
    }

    // The last argument of getMidiNoteName below is the octave of middle C, so note 60 reads "C4".
    // A number outside 0 to 127 gives an empty name.
    const int note = juce::roundToInt (parameterValue (ParamIds::note));
    ReadoutState state;
    state.lastVelocity = processor.lastVelocity.load();
    state.noteName = juce::isPositiveAndBelow (note, 128) ? juce::MidiMessage::getMidiNoteName (note, true, true, 4)
                                                          : juce::String();
    state.hitCount = hits;
    state.rejectedCount = processor.rejectedCount.load();
    state.lastSimilarity = processor.lastSimilarity.load();
    state.rejectBleed = parameterValue (ParamIds::fingerprint) > 0.5f;
    state.flash = readoutFlash;
    readout.update (state);

    // Clamped at 0 because a negative value means idle to the callers; a countdown above
    // listenColumns would otherwise look like no calibration.
    return active ? juce::jmax (0.0f, progress) : -1.0f;
}

// The button follows the calibration on every tick, whereas the shared label is written only
// during a calibration or while calibration owns the line.
void TolvaneTriggerEditor::refreshCalibration (float progress)
{
    const bool active = progress >= 0.0f;
    // Mirrors the processor's state; without a notification this cannot be taken for a click.
    calibrateButton.setToggleState (active, juce::dontSendNotification);

    if (active)
    {
        // Whole seconds left of the six-second listening.
        const int secondsLeft = (int) std::ceil ((1.0 - (double) progress) * 6.0 - 1.0e-6);
        setButtonText (calibrateButton, StatusTexts::cancelCalibration + juce::String (secondsLeft) + ")");
        setLabelText (calibrationStatusLabel, StatusTexts::calibrationListening);
        return;
    }

    setButtonText (calibrateButton, EditorTexts::calibrate);
    if (statusOwner != StatusOwner::calibration)
        return;

    // An invalid result means there is nothing to report yet; a valid one that did not succeed is
    // a calibration that heard no usable hits.
    const auto& result = processor.calibrationResult;
    if (! result.valid)
        setLabelText (calibrationStatusLabel, StatusTexts::calibrationNotYet);
    else if (! result.succeeded)
        setLabelText (calibrationStatusLabel, StatusTexts::calibrationNoHits);
    else
        setLabelText (calibrationStatusLabel, "Listo: Threshold " + juce::String (result.thresholdDb, 1) + " dB, Max Level "
                                                  + juce::String (result.maxLevelDb, 1) + " dB ("
                                                  + juce::String (result.hitsHeard) + " golpes, piso "
                                                  + juce::String (juce::roundToInt (result.floorDb)) + " dB)");
}

// Follows AUTO from request to outcome. Since AUTO stops listening before its result is ready, the
// end of the listening alone tells neither success nor cancellation; the outcome counter or the
// end of a grace period decides.
void TolvaneTriggerEditor::refreshAutoSetup (bool calibrationActive)
{
    using Command = TolvaneTriggerProcessor::AutoCommand;
    const bool listening = processor.autoListening.load();
    const bool active = listening || processor.autoCommand.load() == Command::start;

    // Whichever of the two started last, or has news, speaks on the line.
    if (calibrationActive && ! calibrationWasActive)
        statusOwner = StatusOwner::calibration;
    // Tested after the calibration's start, so if both begin within one tick AUTO takes the line.
    if (active && ! autoWasActive)
    {
        statusOwner = StatusOwner::autoSetup;
        autoNote = AutoNote::none;
    }
    const double now = juce::Time::getMillisecondCounterHiRes();
    // Starts the wait for an outcome. A note already set explains the end by itself, so no wait
    // begins.
    if (autoWasActive && ! active && autoNote == AutoNote::none)
        autoEndedWithoutOutcomeMs = now;
    // Comes after the wait is started, so an outcome found in the same tick ends it at once. One
    // that arrives after the grace period still counts and replaces the cancelled note.
    if (const int outcomes = processor.autoOutcomeCount.load(); outcomes != seenAutoOutcomeCount)
    {
        seenAutoOutcomeCount = outcomes;
        statusOwner = StatusOwner::autoSetup;
        autoNote = AutoNote::none;
        autoEndedWithoutOutcomeMs = 0.0;
    }
    if (active || calibrationActive)
        autoEndedWithoutOutcomeMs = 0.0;
    else if (autoEndedWithoutOutcomeMs > 0.0 && now - autoEndedWithoutOutcomeMs > autoOutcomeGraceMs)
    {
        // The grace period passed with no outcome, so the listening was stopped, not finished.
        autoEndedWithoutOutcomeMs = 0.0;
        autoNote = AutoNote::cancelled;
    }
    // Stored after the comparisons above, which need the previous tick's values to find a start or
    // an end.
    calibrationWasActive = calibrationActive;
    autoWasActive = active;

    autoSetupButton.setToggleState (active, juce::dontSendNotification);
    // Progress counts only while recording; a request still waiting shows 0 and therefore the full
    // time left.
    const float progress = listening ? processor.autoProgress() : 0.0f;
    scope.setAutoSetupProgress (active ? progress : -1.0f);
    if (active)
    {
        // Whole seconds left of the listening; all of them while only requested.
        const double left = (1.0 - (double) progress) * autosetup::listenSeconds;
        setButtonText (autoSetupButton,
                       StatusTexts::cancelAutoSetup + juce::String ((int) std::ceil (left - 1.0e-6)) + ")");
    }
    else
    {
        setButtonText (autoSetupButton, EditorTexts::autoSetup);
    }

    // There is something to undo only if the last applied result changed a parameter or the
    // fingerprint.
    undoAutoSetupButton.setAlpha (processor.canUndoAutoSetup() ? 1.0f : 0.5f);

    // During a calibration refreshCalibration() writes the label itself, right after this.
    if (statusOwner != StatusOwner::autoSetup || calibrationActive)
        return;

    // juce::String's plain constructor expects ASCII, so these texts are converted explicitly as
    // UTF-8.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // Until the outcome comes, the listening is what there is to tell.
    if (active || autoEndedWithoutOutcomeMs > 0.0)
        setLabelText (calibrationStatusLabel, utf8 (StatusTexts::autoListening));
    else if (autoNote == AutoNote::cancelled)
        setLabelText (calibrationStatusLabel, utf8 (StatusTexts::autoCancelled));
    else if (autoNote == AutoNote::undone)
        setLabelText (calibrationStatusLabel, utf8 (StatusTexts::autoUndone));
    else if (processor.autoResult.valid)
        setLabelText (calibrationStatusLabel, autoSetupStatusText (processor.autoResult));
    else
        // Nothing of AUTO to tell (a request CALIBRAR took over): CALIBRAR's line.
        statusOwner = StatusOwner::calibration;
}

// Values, hit count and presence of the fingerprint come from a single snapshot, so the view, the
// text and the dimming agree within the tick.
void TolvaneTriggerEditor::refreshFingerprint()
{
    // Zeroed, so the view gets defined numbers even when there is no last profile.
    FingerprintView::Profile last {};
    const auto stored = processor.getFingerprint();
    const bool lastValid = processor.getLastProfile (last.data());
    const bool hasFingerprint = stored.has;
    const bool learning = processor.learning.load();
    fingerprintView.setData (stored.values, hasFingerprint, last, lastValid, learning);

    learnButton.setToggleState (learning, juce::dontSendNotification);
    setButtonText (learnButton, learning ? StatusTexts::closeLearning + juce::String (processor.learnedHits.load()) + ")"
                                         : juce::String (EditorTexts::learn));

    if (learning)
        setLabelText (fingerprintStatusLabel, StatusTexts::learningNow);
    else if (hasFingerprint)
        // Learning sets Match when it closes: the user sees what it chose.
        setLabelText (fingerprintStatusLabel,
                      "Huella de " + juce::String (stored.hits) + " golpes, parecido "
                          + juce::String (parameterValue (ParamIds::match), 2) + " - "
                          + (parameterValue (ParamIds::fingerprint) > 0.5f ? "rechazando bleed" : "apagada"));
    else
        setLabelText (fingerprintStatusLabel, StatusTexts::noFingerprint);

    // Match has no effect without a fingerprint to compare with, hence the dimming; it depends on
    // the stored one, not on a learning under way.
    setKnobAlpha (matchKnob, hasFingerprint ? 1.0f : 0.45f);
    clearFingerprintButton.setAlpha (hasFingerprint ? 1.0f : 0.5f);
}

// MIDI hits and audio takes are counted apart, so either export can be dimmed while the other is
// not.
void TolvaneTriggerEditor::refreshRecording()
{
    const bool armed = processor.captureArmed();
    recordButton.setToggleState (armed, juce::dontSendNotification);
    setButtonText (recordButton, armed ? StatusTexts::stopRecording + juce::String (processor.recordedHitCount()) + ")"
                                       : juce::String (EditorTexts::record));

    // The disk is asked on every tick, so an export that is deleted or moved dims the button and
    // drops the drag cursor without any event.
    const bool exportExists = lastExportPath.isNotEmpty() && juce::File (lastExportPath).exists();
    revealFolderButton.setAlpha (exportExists ? 1.0f : 0.45f);
    // The hand says that the text can be dragged out of the window.
    captureStatusLabel.setMouseCursor (exportExists ? juce::MouseCursor::DraggingHandCursor
                                                    : juce::MouseCursor::NormalCursor);
    exportMidiButton.setAlpha (processor.recordedHitCount() < 1 ? 0.5f : 1.0f);
    createSamplesButton.setAlpha (processor.takeCount() < 1 ? 0.5f : 1.0f);
}

// Builds up to three parts: the recording notice, what has been captured, and the message of the
// last export. Takes and MIDI hits may each be missing; the short "nothing" text needs both to be.
void TolvaneTriggerEditor::updateCaptureStatus()
{
    juce::String text;
    if (processor.captureArmed())
        text << StatusTexts::recordingNow;

    // The scratch vector outlives the call, so its storage can serve again on the next tick.
    processor.takeVelocities (takeVelocityScratch);
    const int midiHits = processor.recordedHitCount();

    if (takeVelocityScratch.empty() && midiHits == 0)
    {
        text << StatusTexts::nothingRecorded;
    }
    else
    {
        if (takeVelocityScratch.empty())
        {
            text << StatusTexts::noAudioTakes;
        }
        else
        {
            // Dereferencing both iterators needs at least one element, which this branch
            // guarantees.
            const auto [lowest, highest] = std::minmax_element (takeVelocityScratch.begin(), takeVelocityScratch.end());
            text << (int) takeVelocityScratch.size() << " tomas de audio (velocity " << *lowest << " a " << *highest
                 << ")";
        }
        text << "\n" << midiHits << " golpes MIDI";
    }

    if (exportMessage.isNotEmpty())
        text << "\n" << exportMessage;

    setLabelText (captureStatusLabel, text);
}

void TolvaneTriggerEditor::refreshSlots()
{
    // Values that round to zero get no plus sign: 1.5 reads "+1.5", 0.03 reads "0.0".
    const auto boxText = [] (float value)
    { return (value > 0.04f ? "+" : "") + juce::String (value, 1); };

    // A box the user is typing into keeps what is typed.
    const auto setBox = [] (juce::Label& box, const juce::String& text)
    {
        // An open text editor means the user is typing; the box follows the processor again on the
        // first tick after it closes.
        if (box.getCurrentTextEditor() == nullptr)
            box.setText (text, juce::dontSendNotification);
    };

    for (int i = 0; i < kNumSlots; ++i)
    {
        // Faded before the comparison below, so a new trigger is first drawn at 0.9 and lasts
        // about ten ticks.
        slotFlash[i] = juce::jmax (0.0f, slotFlash[i] - 0.1f);

        const auto info = processor.getSlotInfo (i);
        // An old error stays hidden while a new load is running.
        const bool errorShown = info.error.isNotEmpty() && ! info.loading;
        auto& button = *slotButtons[i];
        // Repaints a button only when something it shows has changed. The 0.02 tolerance lies well
        // below the fade step of 0.1, so the visible steps of a flash are drawn.
        if (button.displayName != info.name || button.loaded != info.loaded || button.loading != info.loading
            || button.errorShown != errorShown || std::abs (button.flash - slotFlash[i]) > 0.02f)
        {
            button.displayName = info.name;
            button.loaded = info.loaded;
            button.loading = info.loading;
            button.errorShown = errorShown;
            button.flash = slotFlash[i];
            button.repaint();
        }

        const auto index = (size_t) i;
        setBox (velLoLabels[i], juce::String (processor.slotVelLo[index].load()));
        setBox (velHiLabels[i], juce::String (processor.slotVelHi[index].load()));
        setBox (gainLabels[i], boxText (processor.slotGainDb[index].load()));
        setBox (tuneLabels[i], boxText (processor.slotTuneSemitones[index].load()));
    }
}

void TolvaneTriggerEditor::refreshSlotCaptions()
{
    // The split of slots 1 and 2, the menu's full range or a typed value
    // change a range while nothing is laid out again.
    if (advanced)
        return;

    for (int slot = 0; slot < 2; ++slot)
    {
        auto text = slotCaptionText (slot);
        // The captions are painted by the editor itself, not by labels, so a change has to be
        // detected here and just its own area repainted.
        if (text != shownSlotCaptions[slot])
        {
            shownSlotCaptions[slot] = std::move (text);
            repaint (slotCaptionAreas[(size_t) slot]);
        }
    }
}

void TolvaneTriggerEditor::refreshSamplerMode()
{
    // Limited to 0 to 2 because it also indexes the hint texts below.
    const int mode = juce::jlimit (0, 2, juce::roundToInt (parameterValue (ParamIds::sampler)));
    midiOnlyButton.setToggleState (mode == 0, juce::dontSendNotification);
    reinforceButton.setToggleState (mode == 1, juce::dontSendNotification);
    replaceButton.setToggleState (mode == 2, juce::dontSendNotification);

    const int midiIn = juce::roundToInt (parameterValue (ParamIds::midiIn));
    midiInButton.setToggleState (midiIn != 0, juce::dontSendNotification);
    if (midiIn == 0)
        setButtonText (midiInButton, EditorTexts::midiInOff);
    else if (midiIn == 1)
        setButtonText (midiInButton, StatusTexts::midiInNote + juce::String (juce::roundToInt (parameterValue (ParamIds::note))));
    else
        setButtonText (midiInButton, StatusTexts::midiInAll);

    // Controls that do nothing in the current settings are dimmed, yet stay
    // operable: they take effect as soon as the setting they wait for does.
    const bool samplerOn = mode != 0;
    for (auto* knob : { &sampleLevelKnob, &velSensKnob, &sampleOffsetKnob })
        setKnobAlpha (*knob, samplerOn ? 1.0f : 0.4f);
    // The original signal's level matters only in mode 1, where the sample is added to it.
    setKnobAlpha (origLevelKnob, mode == 1 ? 1.0f : 0.4f);
    chokeButton.setAlpha (samplerOn ? 1.0f : 0.5f);
    polarityButton.setAlpha (samplerOn ? 1.0f : 0.5f);
    // Dimmed only when MIDI input is switched on while the sampler is off; in the off state it
    // keeps full strength.
    midiInButton.setAlpha (samplerOn || midiIn == 0 ? 1.0f : 0.5f);

    // A fixed velocity leaves nothing for the level-to-velocity knobs to shape.
    const bool fixedVelocity = parameterValue (ParamIds::fixedVel) > 0.5f;
    for (auto* knob : { &maxLevelKnob, &minVelKnob, &curveKnob })
        setKnobAlpha (*knob, fixedVelocity ? 0.4f : 1.0f);

    setLabelText (modeHintLabel, advanced ? juce::String (StatusTexts::modeHintAdvanced[mode])
                                          : juce::String (StatusTexts::modeHintCommon[mode])
                                                + StatusTexts::modeHintDropSamples);
}

// Names the advanced settings that differ from their defaults, so that a hidden one which alters
// the sound can be noticed from the common view.
void TolvaneTriggerEditor::updateAdvancedSummary()
{
    static constexpr std::pair<const char*, const char*> hiddenSettings[] = {
        { ParamIds::listen, "Oir deteccion" },      { ParamIds::lowCut, "Low Cut" },
        { ParamIds::highCut, "High Cut" },          { ParamIds::scan, "Scan" },
        { ParamIds::onset, "Ataque" },              { ParamIds::minVel, "Vel Min" },
        { ParamIds::maxVel, "Vel Max" },            { ParamIds::curve, "Curva" },
        { ParamIds::fixedVel, "Velocity fija" },    { ParamIds::channel, "Canal" },
        { ParamIds::noteLen, "Largo nota" },        { ParamIds::fingerprint, "Rechazar bleed" },
        { ParamIds::velSens, "Vel>Vol" },           { ParamIds::sampleOffset, "Desfase" },
        { ParamIds::polarity, "Invertir fase" },    { ParamIds::midiIn, "MIDI IN" },
        { ParamIds::align, "Alinear original" },    { ParamIds::choke, "Cortar anterior" },
    };

    juce::StringArray entries;
    // Compared in the normalised 0 to 1 range, so one tolerance, a thousandth of the range, suits
    // Hz, ms and switches alike. An id with no parameter is skipped.
    for (const auto& [id, name] : hiddenSettings)
        if (auto* parameter = processor.apvts.getParameter (id))
            if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > 0.001f)
                entries.add (name);

    int furtherSlots = 0;
    // Starts at index 2, the third slot, as the common view shows the first two. A slot still
    // loading counts, so the summary need not wait for it.
    for (int i = 2; i < kNumSlots; ++i)
    {
        const auto info = processor.getSlotInfo (i);
        if (info.loaded || info.loading)
            ++furtherSlots;
    }
    if (furtherSlots >= 1)
        entries.add (juce::String (furtherSlots) + (furtherSlots == 1 ? " muestra mas (3 a 8)" : " muestras mas (3 a 8)"));

    // One entry covers both slots, hence the break. The 0.04 limit matches the boxes, where
    // smaller values read as zero.
    for (size_t i = 0; i < 2; ++i)
        if (std::abs (processor.slotGainDb[i].load()) > 0.04f || std::abs (processor.slotTuneSemitones[i].load()) > 0.04f)
        {
            entries.add (StatusTexts::slotsGainTune);
            break;
        }

    setLabelText (advancedHintLabel,
                  StatusTexts::advancedActive + juce::String (entries.size()) + "): " + entries.joinIntoString (", "));
    // Shows or hides the hint row, and lays the window out again when the row
    // comes or goes.
    setAdvancedSummaryCount (entries.size());
}

void TolvaneTriggerEditor::refreshMeters()
{
    // Read once, so both meters show the same level in a tick.
    const float level = processor.outputLevelDb.load();
    ladderMeter.levelDb = level;
    vuArc.levelDb = level;
    ladderMeter.repaint();
    vuArc.repaint();
    bypassToggle.repaint();
}

#include "editor/TolvaneTriggerEditor.h"

// The 33 ms tick. The processor never calls the window: everything the window
// shows of the audio side is polled here.

void TolvaneTriggerEditor::timerCallback()
{
    refreshMonitor();

    // The live status refresh joins here: button texts and toggle states,
    // status messages, dimming, the slots and the summary of advanced settings.
}

void TolvaneTriggerEditor::refreshMonitor()
{
    // Columns in reads of at most 128, oldest first; a stalled message thread
    // catches up in one tick.
    std::array<ScopeColumn, 128> columns;
    for (;;)
    {
        const int n = processor.readScopeColumns (columns.data(), (int) columns.size());
        for (int i = 0; i < n; ++i)
            scope.pushColumn (columns[(size_t) i].peak, columns[(size_t) i].mark);
        if (n < (int) columns.size())
            break;
    }

    scope.setThresholdDb (parameterValue (ParamIds::threshold));
    scope.setMaxLevelDb (parameterValue (ParamIds::maxLevel));
    // The history scrolls even when nothing arrives.
    scope.repaint();

    const int hits = processor.hitCount.load();
    if (hits != seenHitCount)
    {
        seenHitCount = hits;
        readoutFlash = 1.0f;
    }
    readoutFlash = juce::jmax (0.0f, readoutFlash - 0.12f);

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

    const float level = processor.outputLevelDb.load();
    ladderMeter.levelDb = level;
    vuArc.levelDb = level;
    ladderMeter.repaint();
    vuArc.repaint();
    bypassToggle.repaint();
}

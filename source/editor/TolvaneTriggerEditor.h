#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorTexts.h"
#include "editor/ExportDragSource.h"
#include "editor/RepaintWithoutVBlank.h"
#include "editor/TolvaneTooltips.h"
#include "processor/TolvaneTriggerProcessor.h"
#include "widgets/FingerprintView.h"
#include "widgets/HitReadout.h"
#include "widgets/HitScope.h"
#include "widgets/TolvaneLadderMeter.h"
#include "widgets/TolvaneLookAndFeel.h"
#include "widgets/TolvanePillButton.h"
#include "widgets/TolvaneVuArc.h"
#include "widgets/TriggerSlotButton.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

// A rotary knob with its caption above it, bound to one parameter.
struct KnobUnit
{
    juce::Slider slider;
    juce::Label caption;
    // Last, so it is released before the slider it listens to.
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// A small caption painted above a column of slot value boxes.
struct ValueCaption
{
    juce::Rectangle<int> area;
    juce::String text;
};

// The plug-in window. Common mode shows the essentials, advanced mode every
// control; what common mode hides keeps working, since every control is bound
// to a parameter the processor reads whatever the window shows.
//
// The class is split by concern: construction and the mode switch here and in
// TolvaneTriggerEditor.cpp, the command actions in ...Actions.cpp, the
// geometry in ...Layout.cpp, the panel painting in ...Paint.cpp and the timer
// in ...Refresh.cpp.
class TolvaneTriggerEditor : public juce::AudioProcessorEditor,
                             public juce::FileDragAndDropTarget,
                             public juce::Timer
{
public:
    explicit TolvaneTriggerEditor (TolvaneTriggerProcessor&);
    ~TolvaneTriggerEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Switches the mode, remembers it in the processor (saved with the state)
    // and returns the window to that mode's default size.
    void setAdvanced (bool shouldBeAdvanced);
    bool isAdvanced() const noexcept { return advanced; }

    // Entries of the summary of advanced settings that are not at their
    // defaults. In common mode the hint row is laid out while it is above 0.
    void setAdvancedSummaryCount (int count);
    int getAdvancedSummaryCount() const noexcept { return advancedSummaryCount; }

    // The text over slot 1 or 2 (0 or 1) in common mode, with its velocity range.
    juce::String slotCaptionText (int slot) const;

    // What the layout worked out for the painting, read-only for tests and tools.
    struct LayoutAreas
    {
        juce::Rectangle<int> headerArea, brandArea, scopeArea, detectionArea, velocityArea, midiOutArea,
            playerArea, outputArea, fingerprintArea, captureArea, hintArea;
        std::array<juce::Rectangle<int>, 2> slotCaptionAreas;
    };
    LayoutAreas getLayoutAreas() const;
    const std::vector<ValueCaption>& getValueCaptions() const noexcept { return valueCaptions; }
    const std::vector<juce::Component*>& getAdvancedOnly() const noexcept { return advancedOnly; }
    const juce::String& getLastExportPath() const noexcept { return lastExportPath; }
    const juce::String& getExportMessage() const noexcept { return exportMessage; }

    const TolvaneTooltips& getTooltips() const noexcept { return tooltips; }

    // Slot interaction (TolvaneTriggerEditorSlots.cpp).
    // The file chooser for one slot, asynchronous, starting in the folder the
    // last chosen file came from.
    void openFileChooser (int slot);
    // What a finished chooser does with its result: a missing file, a folder
    // or an empty result (cancelled) changes nothing.
    void takeChosenFile (int slot, const juce::File& chosen);
    void showSlotMenu (int slot);
    // The right-click menu of a slot as it stands now, and what its items do.
    juce::PopupMenu buildSlotMenu (int slot) const;
    void slotMenuChosen (int slot, int itemId);
    void commitVelocityRange (int slot);
    void commitGain (int slot);
    void commitTune (int slot);
    // Splits slots 1 and 2 into soft and hard hits in common mode, and undoes
    // it; any range set by hand is left alone.
    void applyCommonSplit();
    static bool isSupportedAudioFile (const juce::String& path);

    // Where the language switch sits: 60 x 17, centred in the bottom 22 px.
    juce::Rectangle<int> languageSwitchArea() const noexcept;

    static constexpr int commonWidth = 980, commonHeight = 720;
    static constexpr int advancedWidth = 1180, advancedHeight = 880;

private:
    void timerCallback() override;

    // Construction steps.
    void setupKnob (KnobUnit& knob, const char* parameterId, const juce::String& caption);
    void makeSectionHeader (juce::Label& label, const juce::String& name);
    void setupButtons();
    void setupLabels();
    void setupSlots();
    void setupOutputColumn();
    void discardStaleMonitorData();
    void fillAdvancedOnly();

    // Joining point of the hover-tip registry: it adds the language switch and
    // registers the tip of every control.
    void registerTooltips();

    // Joining point of the slot interaction: the slot buttons' clicks and
    // menus, the value boxes' commits and the file drops.
    void setupSlotInteraction();

    void applyMode();

    // Command actions (TolvaneTriggerEditorActions.cpp).
    void wireCommandButtons();
    void wireScopeDrags();
    void toggleCalibration();
    void toggleAutoSetup();
    void undoAutoSetup();
    void toggleLearning();
    void clearAllRecorded();
    void exportRecordedMidi();
    void createSampleSet();
    void revealLastExport();
    void stepMidiIn();
    // A plain value into a parameter, snapped to its range, as a host-visible
    // change without a gesture.
    void setParameterPlain (const char* parameterId, float plainValue);
    float parameterValue (const char* parameterId) const;

    // Layout (TolvaneTriggerEditorLayout.cpp).
    void layoutCommon();
    void layoutAdvanced();
    juce::Rectangle<int> layoutSection (juce::Rectangle<int> area, juce::Label& header,
                                        std::initializer_list<KnobUnit*> knobs, juce::Component* toggle,
                                        int toggleWidth);
    void layoutKnob (KnobUnit& knob, juce::Rectangle<int> cell);
    // The header, the monitor (shorter by `scopeShrink`) and the output
    // column; returns the area below the monitor.
    juce::Rectangle<int> layoutFrame (int scopeShrink = 0);
    // CALIBRAR, AUTO and DESHACER side by side in a row of the detection panel.
    void layoutDetectionCommands (juce::Rectangle<int> row);
    // Advanced mode: the height of the detection's status line under its
    // commands, and a panel of that row without it.
    static constexpr int advancedStatusHeight = 28;
    static juce::Rectangle<int> withoutStatusLine (juce::Rectangle<int> panel);
    // The player's header and sampler mode row; returns the rest of its left
    // column and puts what lies right of the column in `rest`.
    juce::Rectangle<int> layoutPlayerColumn (int columnWidth, int gap, juce::Rectangle<int>& rest);
    void layoutCommonPlayer();
    void layoutAdvancedPlayer();
    void layoutSlotGrid (juce::Rectangle<int> grid);
    // Bounds kept inside the window, so that nothing is placed outside it.
    void place (juce::Component& component, juce::Rectangle<int> bounds);

    // Painting (TolvaneTriggerEditorPaint.cpp).
    void paintPanel (juce::Graphics&);
    void paintHintRow (juce::Graphics&);
    void paintBrand (juce::Graphics&);
    void paintFooter (juce::Graphics&);
    void paintCaptions (juce::Graphics&);

    // The 33 ms tick, step by step (TolvaneTriggerEditorRefresh.cpp). The
    // monitor returns the calibration progress: -1 when none is active, 0
    // while one is only requested.
    float refreshMonitor();
    void refreshCalibration (float progress);
    // AUTO's button, its undo and, while AUTO spoke last, the status line
    // shared with CALIBRAR.
    void refreshAutoSetup (bool calibrationActive);
    void refreshFingerprint();
    void refreshRecording();
    void updateCaptureStatus();
    void refreshSlots();
    void refreshSlotCaptions();
    void refreshSamplerMode();
    void updateAdvancedSummary();
    void refreshMeters();

    //==============================================================================
    // The same processor as the framework's untyped `processor`, typed, under
    // the same name: clang's field-shadowing note is about exactly that.
#if defined(__clang__)
 #pragma clang diagnostic push
 #pragma clang diagnostic ignored "-Wshadow-field"
#endif
    TolvaneTriggerProcessor& processor;
#if defined(__clang__)
 #pragma clang diagnostic pop
#endif
    TolvaneLookAndFeel lookAndFeel { TolvaneAccent::product() };

    juce::Image squareLogo, wideLogo;
    // The panel as far as the layout fixes it (background, boxes, hint row,
    // brand line, footer), drawn again only after a layout: the timer repaints
    // the monitor and the meters many times a second, and the panel behind
    // them would otherwise be drawn anew each time.
    juce::Image panelCache;
    bool panelCacheValid = false;

    juce::Rectangle<int> headerArea, scopeArea, detectionArea, velocityArea, midiOutArea, playerArea, outputArea,
        fingerprintArea, captureArea, hintArea;
    std::array<juce::Rectangle<int>, 2> slotCaptionAreas;
    juce::Rectangle<int> brandArea;
    std::vector<ValueCaption> valueCaptions;

    bool advanced = false;
    int advancedSummaryCount = 0;
    bool splitCheckPending = false;

    TolvanePillButton modeButton { EditorTexts::advancedMode };
    TolvanePillButton showAdvancedButton { EditorTexts::showAdvanced };
    juce::Label advancedHintLabel;
    std::vector<juce::Component*> advancedOnly;

    HitScope scope;
    HitReadout readout;
    FingerprintView fingerprintView;

    KnobUnit thresholdKnob, maxLevelKnob, scanKnob, retriggerKnob, lowCutKnob, highCutKnob, onsetKnob;
    KnobUnit minVelKnob, maxVelKnob, curveKnob;
    KnobUnit noteKnob, channelKnob, noteLenKnob;
    KnobUnit sampleLevelKnob, origLevelKnob, velSensKnob, sampleOffsetKnob;
    KnobUnit matchKnob, fpWindowKnob;
    KnobUnit capLengthKnob, capLayersKnob, capRRKnob;

    TolvanePillButton listenButton { EditorTexts::listen }, calibrateButton { EditorTexts::calibrate };
    TolvanePillButton autoSetupButton { EditorTexts::autoSetup }, undoAutoSetupButton { EditorTexts::undoAutoSetup };
    TolvanePillButton fixedVelButton { EditorTexts::fixedVel };
    TolvanePillButton learnButton { EditorTexts::learn }, clearFingerprintButton { EditorTexts::clearFingerprint },
        rejectBleedButton { EditorTexts::rejectBleed };
    TolvanePillButton recordButton { EditorTexts::record }, createSamplesButton { EditorTexts::createSamples },
        exportMidiButton { EditorTexts::exportMidi }, clearAllButton { EditorTexts::clearAll },
        revealFolderButton { EditorTexts::revealFolder };
    TolvanePillButton midiOnlyButton { EditorTexts::midiOnly }, reinforceButton { EditorTexts::reinforce },
        replaceButton { EditorTexts::replace };
    TolvanePillButton alignButton { EditorTexts::align }, chokeButton { EditorTexts::choke },
        polarityButton { EditorTexts::polarity }, midiInButton { EditorTexts::midiInOff };

    juce::TextEditor namePrefixEditor;

    juce::Label nameCaptionLabel, captureStatusLabel, fingerprintStatusLabel, calibrationStatusLabel;
    juce::Label detectionHeader, velocityHeader, midiOutHeader, playerHeader, fingerprintHeader, captureHeader;
    juce::Label modeHintLabel, outputLabel;

    juce::String lastExportPath, exportMessage;
    // Attached to captureStatusLabel: the last export is dragged out from there.
    ExportDragSource exportDrag;

    std::unique_ptr<TriggerSlotButton> slotButtons[kNumSlots];
    juce::Label velLoLabels[kNumSlots], velHiLabels[kNumSlots], gainLabels[kNumSlots], tuneLabels[kNumSlots];
    float slotFlash[kNumSlots] {};
    // The slot captions as last painted: the panel paints them, so a range
    // that changes without a layout must ask for their repaint itself.
    juce::String shownSlotCaptions[2];

    juce::Slider outputTrimFader;
    juce::ToggleButton bypassToggle;
    TolvaneLadderMeter ladderMeter;
    TolvaneVuArc vuArc;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputTrimAttachment;
    std::unique_ptr<ButtonAttachment> bypassAttachment, fixedVelAttachment, listenAttachment, alignAttachment,
        chokeAttachment, fingerprintAttachment, polarityAttachment;

    std::unique_ptr<juce::FileChooser> fileChooser;

    int seenHitCount = 0, seenSlotTriggerCount = 0;
    float lastLowCut = -1.0f, lastHighCut = -1.0f;
    double filterCurveUntilMs = 0.0;
    float readoutFlash = 0.0f;

    // CALIBRAR and AUTO share one status line; the one used last speaks there.
    // What the window itself did to AUTO (a cancel, an undo) is said until
    // AUTO has news of its own.
    enum class StatusOwner
    {
        calibration,
        autoSetup
    };
    enum class AutoNote
    {
        none,
        cancelled,
        undone
    };
    StatusOwner statusOwner = StatusOwner::calibration;
    AutoNote autoNote = AutoNote::none;
    int seenAutoOutcomeCount = 0;
    bool calibrationWasActive = false, autoWasActive = false;
    // When a listening ended without an outcome yet: the processor's timer
    // decides within 0.1 s; one that brings none was dropped (APRENDER took
    // over), which the line then says. 0 while nothing is awaited.
    double autoEndedWithoutOutcomeMs = 0.0;
    static constexpr double autoOutcomeGraceMs = 1000.0;
    // Reused by every tick, so the capture status allocates nothing once warm.
    std::vector<int> takeVelocityScratch;

    // Last: its entries refer to the controls above, which must outlive it.
    TolvaneTooltips tooltips { *this };
    RepaintWithoutVBlank repaintWithoutVBlank { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TolvaneTriggerEditor)
};

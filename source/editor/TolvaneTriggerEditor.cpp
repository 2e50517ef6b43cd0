/*
 * Builds the plugin window: creates and wires its controls, binds the parameter ones to the
 * processor's parameter tree, and switches between a common and an advanced layout. The
 * constructor runs the setup steps in a fixed order, because the slot buttons must exist before
 * the tips and the advanced-only list take pointers to them, and both must be ready before the
 * first layout. Sliders and switches then exchange values with the processor through attachments,
 * while counters and captions read its atomics directly. A mode change goes through setAdvanced
 * and applyMode, which set visibility, size limits and size and end in resized, where the layout
 * for the current mode is chosen.
 */
#include "editor/TolvaneTriggerEditor.h"

#include "editor/TipTexts.h"
#include "widgets/TolvaneLogo.h"

// Every control carries a component ID: its parameter ID where it is bound to
// one, otherwise the name of what it does. Tests and tools find controls by it.

TolvaneTriggerEditor::TolvaneTriggerEditor (TolvaneTriggerProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    // Comes before any child is added, since the knobs and the fader build their value boxes with
    // the look and feel they find at that moment.
    setLookAndFeel (&lookAndFeel);
    squareLogo = TolvaneLogo::squareMark();
    wideLogo = TolvaneLogo::wordMark();

    wireScopeDrags();
    scope.setComponentID ("scope");
    readout.setComponentID ("readout");
    addAndMakeVisible (scope);
    addAndMakeVisible (readout);

    // Each call also ties the knob to its parameter, so the sliders already show the processor's
    // values when the later steps run.
    setupKnob (thresholdKnob, ParamIds::threshold, EditorTexts::thresholdKnob);
    setupKnob (maxLevelKnob, ParamIds::maxLevel, EditorTexts::maxLevelKnob);
    setupKnob (scanKnob, ParamIds::scan, EditorTexts::scanKnob);
    setupKnob (retriggerKnob, ParamIds::retrigger, EditorTexts::retriggerKnob);
    setupKnob (lowCutKnob, ParamIds::lowCut, EditorTexts::lowCutKnob);
    setupKnob (highCutKnob, ParamIds::highCut, EditorTexts::highCutKnob);
    setupKnob (onsetKnob, ParamIds::onset, EditorTexts::onsetKnob);
    setupKnob (minVelKnob, ParamIds::minVel, EditorTexts::minVelKnob);
    setupKnob (maxVelKnob, ParamIds::maxVel, EditorTexts::maxVelKnob);
    setupKnob (curveKnob, ParamIds::curve, EditorTexts::curveKnob);
    setupKnob (noteKnob, ParamIds::note, EditorTexts::noteKnob);
    setupKnob (channelKnob, ParamIds::channel, EditorTexts::channelKnob);
    setupKnob (noteLenKnob, ParamIds::noteLen, EditorTexts::noteLenKnob);
    setupKnob (sampleLevelKnob, ParamIds::sampleLevel, EditorTexts::sampleLevelKnob);
    setupKnob (origLevelKnob, ParamIds::origLevel, EditorTexts::origLevelKnob);
    setupKnob (velSensKnob, ParamIds::velSens, EditorTexts::velSensKnob);
    setupKnob (sampleOffsetKnob, ParamIds::sampleOffset, EditorTexts::sampleOffsetKnob);
    setupKnob (matchKnob, ParamIds::match, EditorTexts::matchKnob);
    setupKnob (fpWindowKnob, ParamIds::fpWindow, EditorTexts::fpWindowKnob);
    setupKnob (capLengthKnob, ParamIds::capLength, EditorTexts::capLengthKnob);
    setupKnob (capLayersKnob, ParamIds::capLayers, EditorTexts::capLayersKnob);
    setupKnob (capRRKnob, ParamIds::capRR, EditorTexts::capRRKnob);

    makeSectionHeader (detectionHeader, EditorTexts::detectionSection);
    makeSectionHeader (velocityHeader, EditorTexts::velocitySection);
    makeSectionHeader (midiOutHeader, EditorTexts::midiOutSection);
    makeSectionHeader (playerHeader, EditorTexts::playerSection);
    makeSectionHeader (fingerprintHeader, EditorTexts::fingerprintSection);
    makeSectionHeader (captureHeader, EditorTexts::captureSection);

    setupButtons();
    wireCommandButtons();
    setupLabels();
    // Drawn in its on state from the start. A click does not turn it off, because setupButtons has
    // switched click toggling off for the command buttons.
    showAdvancedButton.setToggleState (true, juce::dontSendNotification);

    // The slot buttons are created here and are null until then, so this has to stay ahead of the
    // steps that use them, down to registerTooltips and fillAdvancedOnly.
    setupSlots();
    setupSlotInteraction();

    setupOutputColumn();

    // Has to be done before the timer starts, so that the first tick compares against counts taken
    // now.
    discardStaleMonitorData();

    registerTooltips();

    // Must follow setupSlots: it stores the raw slot button pointers, and applyMode calls
    // setVisible on each stored pointer without a null check.
    fillAdvancedOnly();

    // Assigned directly rather than through setAdvanced, which returns early when the value is
    // unchanged. The first applyMode has to run in either mode, as it gives the window its size.
    advanced = processor.uiAdvanced.load();
    setResizable (true, true);
    applyMode();
    // One tick every 33 ms is about 30 a second. It starts last, once the controls, the seen
    // counts and the layout are in place.
    startTimer (33);
}

TolvaneTriggerEditor::~TolvaneTriggerEditor()
{
    // The timer goes first so that no tick reaches a half-destroyed window. The label and the
    // window hold plain pointers to exportDrag and lookAndFeel, which are this object's own, so
    // both links are cut here before the members are destroyed.
    stopTimer();
    captureStatusLabel.removeMouseListener (&exportDrag);
    setLookAndFeel (nullptr);
}

//==============================================================================
void TolvaneTriggerEditor::setupKnob (KnobUnit& knob, const char* parameterId, const juce::String& caption)
{
    // In the window first: the slider makes its value box when its style is
    // set, with the colours of the look and feel it finds then (the
    // framework's own, white and unfilled, outside the window).
    addAndMakeVisible (knob.slider);
    knob.slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 70, 16);
    // The bare parameter ID belongs to the slider; the caption gets the same ID with ".caption"
    // added, so a search by ID tells the two apart.
    knob.slider.setComponentID (parameterId);

    knob.caption.setText (caption, juce::dontSendNotification);
    knob.caption.setJustificationType (juce::Justification::centred);
    knob.caption.setColour (juce::Label::textColourId, TolvaneColours::textDim);
    knob.caption.setComponentID (juce::String (parameterId) + ".caption");
    addAndMakeVisible (knob.caption);

    // Made last because it takes the range, the text conversion and the current value from the
    // parameter and puts them on the finished slider. The parameter ID must exist in the tree, and
    // the attachment must be destroyed before the slider it listens to.
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts,
                                                                                              parameterId, knob.slider);
}

// The visible text and the component ID both come from the name: "X" shows as "[ X ]" and is found
// as "header.X". Rewording a section in EditorTexts therefore changes its ID too.
void TolvaneTriggerEditor::makeSectionHeader (juce::Label& label, const juce::String& name)
{
    label.setText ("[ " + name + " ]", juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, TolvaneColours::text);
    label.setComponentID ("header." + name);
    addAndMakeVisible (label);
}

void TolvaneTriggerEditor::setupButtons()
{
    // These six are bound to on/off parameters, and their IDs are the parameter IDs. Only their
    // behaviour is set here; setupOutputColumn makes the attachments that carry the state to and
    // from the processor.
    const std::pair<TolvanePillButton*, const char*> switches[] = {
        { &listenButton, ParamIds::listen }, { &fixedVelButton, ParamIds::fixedVel },
        { &rejectBleedButton, ParamIds::fingerprint }, { &alignButton, ParamIds::align },
        { &chokeButton, ParamIds::choke }, { &polarityButton, ParamIds::polarity },
    };
    for (const auto& [button, id] : switches)
    {
        // The attachment writes the button's toggle state after a click. Without this the state
        // would stay as it was and a click would never change the parameter.
        button->setClickingTogglesState (true);
        button->setComponentID (id);
        addAndMakeVisible (*button);
    }

    // Buttons without a parameter of their own, so their IDs are plain names. A new command button
    // belongs in this table; one bound to a parameter goes in the table above and also needs an
    // attachment.
    const std::pair<TolvanePillButton*, const char*> commands[] = {
        { &modeButton, "mode" },
        { &showAdvancedButton, "showAdvanced" },
        { &calibrateButton, "calibrate" },
        { &autoSetupButton, "autoSetup" },
        { &undoAutoSetupButton, "undoAutoSetup" },
        { &learnButton, "learn" },
        { &clearFingerprintButton, "clearFingerprint" },
        { &recordButton, "record" },
        { &createSamplesButton, "createSamples" },
        { &exportMidiButton, "exportMidi" },
        { &clearAllButton, "clearAll" },
        { &revealFolderButton, "revealFolder" },
        { &midiOnlyButton, "samplerMidiOnly" },
        { &reinforceButton, "samplerReinforce" },
        { &replaceButton, "samplerReplace" },
        { &midiInButton, "midiInStep" },
    };
    for (const auto& [button, id] : commands)
    {
        // The editor sets a command button's toggle state; a click never does.
        button->setClickingTogglesState (false);
        button->setComponentID (id);
        addAndMakeVisible (*button);
    }

    // The hint row shows only while the summary of advanced settings has entries.
    showAdvancedButton.setVisible (false);
}

void TolvaneTriggerEditor::setupLabels()
{
    const auto dim = TolvaneColours::textDim;

    calibrationStatusLabel.setColour (juce::Label::textColourId, dim);
    calibrationStatusLabel.setJustificationType (juce::Justification::centredLeft);
    // The border is given as top, left, bottom, right, so only the left side gets its 4 pixels.
    calibrationStatusLabel.setBorderSize ({ 0, 4, 0, 0 });

    for (auto* label : { &fingerprintStatusLabel, &captureStatusLabel, &modeHintLabel })
    {
        label->setColour (juce::Label::textColourId, dim);
        label->setJustificationType (juce::Justification::topLeft);
        // Texts of several lines: every pixel of height is room for them.
        label->setBorderSize ({ 0, 5, 0, 5 });
    }

    nameCaptionLabel.setText (EditorTexts::nameCaption, juce::dontSendNotification);
    nameCaptionLabel.setColour (juce::Label::textColourId, dim);

    advancedHintLabel.setColour (juce::Label::textColourId, TolvaneColours::accentLight);
    advancedHintLabel.setJustificationType (juce::Justification::centredLeft);
    // A summary too long for the row is squeezed to as little as 80 percent of its width before
    // the label cuts it short.
    advancedHintLabel.setMinimumHorizontalScale (0.8f);

    namePrefixEditor.setColour (juce::TextEditor::backgroundColourId, TolvaneColours::bg);
    namePrefixEditor.setColour (juce::TextEditor::textColourId, TolvaneColours::text);
    namePrefixEditor.setColour (juce::TextEditor::outlineColourId, dim.withAlpha (0.5f));
    // The false suppresses the change message, so filling in the default does not look like typing
    // to a listener.
    namePrefixEditor.setText (EditorTexts::defaultNamePrefix, false);

    fingerprintView.setComponentID ("fingerprintView");
    namePrefixEditor.setComponentID ("namePrefix");
    nameCaptionLabel.setComponentID ("nameCaption");
    captureStatusLabel.setComponentID ("captureStatus");
    fingerprintStatusLabel.setComponentID ("fingerprintStatus");
    calibrationStatusLabel.setComponentID ("calibrationStatus");
    modeHintLabel.setComponentID ("modeHint");
    advancedHintLabel.setComponentID ("advancedHint");

    addAndMakeVisible (fingerprintView);
    addAndMakeVisible (namePrefixEditor);
    for (auto* label : { &nameCaptionLabel, &captureStatusLabel, &fingerprintStatusLabel, &calibrationStatusLabel,
                         &modeHintLabel })
        addAndMakeVisible (*label);
    // Added hidden, unlike the labels above; applyMode and setAdvancedSummaryCount decide when it
    // shows.
    addChildComponent (advancedHintLabel);

    // The path is read when the function is called, not when it is set, so a drag gets the latest
    // export. With no export yet it returns an empty File, which the drag has to treat as nothing
    // to drag.
    exportDrag.exportedFile = [this] { return lastExportPath.isNotEmpty() ? juce::File (lastExportPath) : juce::File(); };
    // The label stores only a pointer to the listener, and the destructor takes it off again. The
    // false leaves out events from child components of the label.
    captureStatusLabel.addMouseListener (&exportDrag, false);
}

void TolvaneTriggerEditor::setupSlots()
{
    // Indices count from 0 and component IDs from 1: index 0 gives "slot1" for the button and
    // "slot1.velLo", "slot1.velHi", "slot1.gain" and "slot1.tune" for its boxes.
    for (int i = 0; i < kNumSlots; ++i)
    {
        slotButtons[i] = std::make_unique<TriggerSlotButton> (i);
        slotButtons[i]->setComponentID ("slot" + juce::String (i + 1));
        addAndMakeVisible (*slotButtons[i]);

        const std::pair<juce::Label*, const char*> boxes[] = {
            { &velLoLabels[i], "velLo" }, { &velHiLabels[i], "velHi" }, { &gainLabels[i], "gain" }, { &tuneLabels[i], "tune" }
        };
        for (const auto& [box, name] : boxes)
        {
            box->setJustificationType (juce::Justification::centred);
            box->setColour (juce::Label::textColourId, TolvaneColours::text);
            box->setColour (juce::Label::backgroundColourId, TolvaneColours::bg);
            box->setColour (juce::Label::outlineColourId, TolvaneColours::textDim.withAlpha (0.5f));
            box->setComponentID ("slot" + juce::String (i + 1) + "." + name);
            addAndMakeVisible (*box);
        }
    }
}

void TolvaneTriggerEditor::setupOutputColumn()
{
    // In the window before its value box is made, as the knobs (setupKnob);
    // the box keeps its size, so no layout makes it anew.
    addAndMakeVisible (outputTrimFader);
    outputTrimFader.setSliderStyle (juce::Slider::LinearVertical);
    outputTrimFader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 18);
    outputTrimFader.setComponentID (ParamIds::outputTrim);

    outputLabel.setText (EditorTexts::outputCaption, juce::dontSendNotification);
    outputLabel.setJustificationType (juce::Justification::centred);
    outputLabel.setColour (juce::Label::textColourId, TolvaneColours::text);
    outputLabel.setComponentID ("outputCaption");
    addAndMakeVisible (outputLabel);

    ladderMeter.setComponentID ("ladderMeter");
    vuArc.setComponentID ("vuArc");
    bypassToggle.setComponentID (ParamIds::bypass);
    addAndMakeVisible (ladderMeter);
    addAndMakeVisible (vuArc);
    addAndMakeVisible (bypassToggle);

    // Besides the fader and the bypass, the six switches of setupButtons are bound here. Each
    // attachment first sets its control to the parameter's current value, so the buttons show the
    // right state before the window appears.
    auto& state = processor.apvts;
    outputTrimAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, ParamIds::outputTrim, outputTrimFader);
    bypassAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::bypass, bypassToggle);
    fixedVelAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::fixedVel, fixedVelButton);
    listenAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::listen, listenButton);
    alignAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::align, alignButton);
    chokeAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::choke, chokeButton);
    fingerprintAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::fingerprint, rejectBleedButton);
    polarityAttachment = std::make_unique<ButtonAttachment> (state, ParamIds::polarity, polarityButton);
}

void TolvaneTriggerEditor::discardStaleMonitorData()
{
    // Columns queued while no window was open belong to another moment; the
    // monitor starts empty rather than with a jump in time.
    std::array<ScopeColumn, 256> stale;
    // Reads until a call returns nothing, as one call takes at most 256 columns. With 600 waiting
    // and full reads, the calls return 256, 256, 88 and then 0, which ends the loop.
    while (processor.readScopeColumns (stale.data(), (int) stale.size()) > 0)
    {
    }

    // The first tick must not flash for hits that happened before the window.
    seenHitCount = processor.hitCount.load();
    seenSlotTriggerCount = processor.slotTriggerCount.load();
    // The cut values start from the parameters as they are now, so a later comparison shows only a
    // change made after the window opened.
    lastLowCut = parameterValue (ParamIds::lowCut);
    lastHighCut = parameterValue (ParamIds::highCut);

    // A window opened after AUTO (even one that finished while no window was
    // open) shows what AUTO did.
    seenAutoOutcomeCount = processor.autoOutcomeCount.load();
    // Any one of the three is enough: AUTO is listening, its start command is set, or a valid
    // result is held. If none holds, statusOwner keeps the value it had.
    if (processor.autoListening.load() || processor.autoCommand.load() == TolvaneTriggerProcessor::AutoCommand::start
        || processor.autoResult.valid)
        statusOwner = StatusOwner::autoSetup;
}

void TolvaneTriggerEditor::registerTooltips()
{
    // resized() places the switch by its name, "language".
    tooltips.getSwitch().setComponentID ("language");
    // Has to be a child before applyMode runs, because resized looks for the switch among the
    // window's children to place it.
    addAndMakeVisible (tooltips.getSwitch());

    // In the order of TipKey; a knob's tip goes on its slider, not its caption.
    juce::SettableTooltipClient* const named[] = {
        &scope, &readout,
        &thresholdKnob.slider, &maxLevelKnob.slider, &scanKnob.slider, &retriggerKnob.slider,
        &lowCutKnob.slider, &highCutKnob.slider, &onsetKnob.slider, &listenButton, &calibrateButton, &autoSetupButton, &undoAutoSetupButton,
        &minVelKnob.slider, &maxVelKnob.slider, &curveKnob.slider, &fixedVelButton,
        &noteKnob.slider, &channelKnob.slider, &noteLenKnob.slider,
        &learnButton, &clearFingerprintButton, &rejectBleedButton, &matchKnob.slider, &fpWindowKnob.slider,
        &fingerprintView,
        &recordButton, &createSamplesButton, &exportMidiButton, &clearAllButton, &revealFolderButton,
        &namePrefixEditor, &capLengthKnob.slider, &capLayersKnob.slider, &capRRKnob.slider,
        &midiOnlyButton, &reinforceButton, &replaceButton, &sampleLevelKnob.slider, &origLevelKnob.slider,
        &velSensKnob.slider, &sampleOffsetKnob.slider, &alignButton, &chokeButton, &polarityButton, &midiInButton,
        &modeButton, &showAdvancedButton, &outputTrimFader, &bypassToggle,
    };
    // Checks the count only. Two entries that changed places would still compile and show each
    // other's tips, so a new control must go at the same position here as its key in TipKey.
    static_assert (std::size (named) == (size_t) numTipKeys, "one control per tip, in the tips' order");

    // The key's number is the index into the table: TipKey::listen is 9, and entry 9, counted from
    // 0, is listenButton. The controls go in as their tip-client base; add finds a slider behind
    // it with a dynamic_cast and passes the tip to its value box as well.
    for (const auto key : allTipKeys)
        tooltips.add (*named[(size_t) key], tipEnglish (key), tipSpanish (key));

    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        // The tip texts take the number the user sees, so slot index 0 asks for the texts of slot
        // 1.
        const int n = slot + 1;
        const std::pair<juce::SettableTooltipClient*, SlotTipKey> controls[] = {
            { slotButtons[slot].get(), SlotTipKey::slotButton }, { &velLoLabels[slot], SlotTipKey::velLo },
            { &velHiLabels[slot], SlotTipKey::velHi }, { &gainLabels[slot], SlotTipKey::gain },
            { &tuneLabels[slot], SlotTipKey::tune },
        };
        for (const auto& [control, key] : controls)
            tooltips.add (*control, slotTipEnglish (key, n), slotTipSpanish (key, n));
    }

    // Registered apart from the table because its text has no TipKey.
    tooltips.add (captureStatusLabel, exportDragTipEnglish(), exportDragTipSpanish());
}

void TolvaneTriggerEditor::fillAdvancedOnly()
{
    // The six knobs not named here stay in both modes: threshold, maximum level, retrigger, note,
    // sample level and original level. A knob added to the window and left out of this list shows
    // in common mode too.
    for (auto* knob : { &scanKnob, &lowCutKnob, &highCutKnob, &onsetKnob, &minVelKnob, &maxVelKnob, &curveKnob,
                        &channelKnob, &noteLenKnob, &velSensKnob, &sampleOffsetKnob, &matchKnob, &fpWindowKnob,
                        &capLengthKnob, &capLayersKnob, &capRRKnob })
    {
        // Slider and caption are separate children of the window, so both are listed; otherwise
        // the caption would stay behind when its knob is hidden.
        advancedOnly.push_back (&knob->slider);
        advancedOnly.push_back (&knob->caption);
    }

    // The capture header is hidden in common mode, but the record and MIDI export buttons and the
    // capture status are left out of this list and stay visible.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &velocityHeader, &fingerprintHeader, &captureHeader, &listenButton, &fixedVelButton, &alignButton,
             &chokeButton, &polarityButton, &midiInButton, &learnButton, &clearFingerprintButton, &rejectBleedButton,
             &fingerprintView, &fingerprintStatusLabel, &createSamplesButton, &clearAllButton, &revealFolderButton,
             &namePrefixEditor, &nameCaptionLabel })
        advancedOnly.push_back (c);

    for (int i = 0; i < kNumSlots; ++i)
    {
        // Common mode keeps the buttons of slots 1 and 2, the two that slotCaptionText describes.
        // The value boxes below are hidden for all slots, those two included.
        if (i >= 2)
            advancedOnly.push_back (slotButtons[i].get());
        for (auto* box : { &velLoLabels[i], &velHiLabels[i], &gainLabels[i], &tuneLabels[i] })
            advancedOnly.push_back (box);
    }
}

//==============================================================================
void TolvaneTriggerEditor::setAdvanced (bool shouldBeAdvanced)
{
    // Without this return, asking for the mode already shown would run applyMode and throw away a
    // size the user had dragged the window to.
    if (shouldBeAdvanced == advanced)
        return;

    advanced = shouldBeAdvanced;
    // Kept in the processor, which outlives the window; the constructor reads it back, so the next
    // window opens in the same mode.
    processor.uiAdvanced = shouldBeAdvanced;
    applyMode();
}

void TolvaneTriggerEditor::applyMode()
{
    for (auto* c : advancedOnly)
        c->setVisible (advanced);

    // The button names the mode a click leads to, not the current one: in advanced mode it reads
    // as the common mode. Its lit state does follow the current mode.
    modeButton.setButtonText (advanced ? EditorTexts::commonMode : EditorTexts::advancedMode);
    modeButton.setToggleState (advanced, juce::dontSendNotification);

    // The hint tells of advanced settings that common mode hides, so it needs common mode and at
    // least one entry in the summary.
    const bool showHint = ! advanced && advancedSummaryCount > 0;
    advancedHintLabel.setVisible (showHint);
    showAdvancedButton.setVisible (showHint);

    // Every mode change returns the window to that mode's default size.
    if (advanced)
    {
        // The limits of the new mode replace the old ones before the size is set. The default size
        // of each mode has to lie within its limits, here 1100 to 1800 wide and 840 to 1200 high.
        setResizeLimits (1100, 840, 1800, 1200);
        setSize (advancedWidth, advancedHeight);
    }
    else
    {
        setResizeLimits (900, 660, 1500, 1000);
        setSize (commonWidth, commonHeight);
    }

    // setSize calls resized only when the size really changes. This call makes sure the right
    // layout is applied when the window already has the default size.
    resized();
    repaint();
}

void TolvaneTriggerEditor::setAdvancedSummaryCount (int count)
{
    count = juce::jmax (0, count);
    // Visibility is set before the early return below, so it is brought up to date even when the
    // count is the same. A negative count has become 0 and hides the row.
    const bool showHint = ! advanced && count > 0;
    advancedHintLabel.setVisible (showHint);
    showAdvancedButton.setVisible (showHint);

    if (count == advancedSummaryCount)
        return;

    // Only the row's coming or going moves other controls. From 0 to 3 and from 5 to 0 the window
    // is laid out again; from 3 to 5 it is not.
    const bool rowChanged = (count > 0) != (advancedSummaryCount > 0);
    advancedSummaryCount = count;
    if (rowChanged)
    {
        resized();
        repaint();
    }
}

void TolvaneTriggerEditor::resized()
{
    // What was cached for the old areas no longer fits once the layout moves them. Callers that
    // change the layout without a new size rely on this too, by calling resized themselves.
    panelCacheValid = false;

    // The language switch belongs to the hover-tip registry, which names it.
    for (auto* child : getChildren())
        if (child->getName() == "language")
            place (*child, languageSwitchArea());

    if (advanced)
        layoutAdvanced();
    else
        layoutCommon();
}

juce::Rectangle<int> TolvaneTriggerEditor::languageSwitchArea() const noexcept
{
    // Centres a 60 by 17 box in the bottom 22 pixels. At 1100 by 840, x is (1100 - 60) / 2 = 520
    // and y is 840 - 22 + 2 = 820; the integer division of 5 by 2 leaves two pixels above the box
    // and three below.
    const int w = getWidth(), h = getHeight();
    const int strip = juce::jmin (h, 22);
    return { (w - 60) / 2, h - strip + (strip - 17) / 2, 60, 17 };
}

juce::String TolvaneTriggerEditor::slotCaptionText (int slot) const
{
    // Only two captions exist, so a slot index below 0 counts as 0 and one above 1 counts as 1.
    // This also keeps the array reads below in range.
    const auto index = (size_t) juce::jlimit (0, 1, slot);
    // With limits of 1 and 90 the caption ends in "(velocity 1 a 90)". The two limits are separate
    // atomic loads, so a change between them can show for one call.
    return juce::String (index == 0 ? EditorTexts::softSlotCaption : EditorTexts::hardSlotCaption)
           + "   (velocity " + juce::String (processor.slotVelLo[index].load()) + " a "
           + juce::String (processor.slotVelHi[index].load()) + ")";
}

TolvaneTriggerEditor::LayoutAreas TolvaneTriggerEditor::getLayoutAreas() const
{
    // The braces fill the fields by position, so this order has to match the declaration of
    // LayoutAreas. Two areas of the same type that changed places would compile without a word.
    return { headerArea,  brandArea,       scopeArea,   detectionArea, velocityArea, midiOutArea,
             playerArea,  outputArea,      fingerprintArea, captureArea, hintArea, slotCaptionAreas };
}

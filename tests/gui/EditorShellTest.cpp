/*
 * Checks the editor as a window inside a host: its two modes with their sizes and resize limits,
 * the mode kept in the saved state, and the links between controls, parameters and host. Most
 * tests use the editor the fixture has opened. The state test closes it, replaces the processor
 * and opens a new one, and the hidden controls test builds its own processor and editor for each
 * round. Many checks follow their action directly, without a timer tick, because those updates are
 * expected to be immediate.
 */
#include "EditorTestSupport.h"
#include "MonitorTestSupport.h"

#include "plugin/SlotFixture.h"

using gui::EditorTest;

namespace
{
// Records what a host hears of the processor's parameters.
struct HostListener : public juce::AudioProcessorListener
{
    // Parameter index and value of each change, in the order in which they were reported.
    std::vector<std::pair<int, float>> changes;
    // Begins and ends are counted separately, so a gesture left open would show as a difference.
    int gesturesBegun = 0, gesturesEnded = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        changes.push_back ({ index, value });
    }
    // Pure virtual in the JUCE interface, so it needs a body even though nothing is recorded here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gesturesBegun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gesturesEnded; }
};

// Gives the index under which a listener hears of the parameter. The ID must exist, because the
// pointer is used without a check.
int parameterIndex (TolvaneTriggerProcessor& p, const char* id)
{
    return p.apvts.getParameter (id)->getParameterIndex();
}
} // namespace

// The mode lives in two places, the editor and the processor's uiAdvanced, and both have to change
// with each click, along with the size, the button text and the visible controls.
TEST_F (EditorTest, AFreshInstanceOpensInCommonModeAndTheModeButtonSwitchesBothWays)
{
    EXPECT_FALSE (editor->isAdvanced());
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 720);
    auto& mode = control<TolvanePillButton> ("mode");
    EXPECT_EQ (mode.getButtonText(), "AVANZADO");
    EXPECT_FALSE (mode.getToggleState());
    EXPECT_FALSE (find ("scan")->isVisible());

    gui::click (mode);
    EXPECT_TRUE (editor->isAdvanced());
    EXPECT_TRUE (processor->uiAdvanced.load());
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 880);
    EXPECT_EQ (mode.getButtonText(), "MODO COMUN");
    EXPECT_TRUE (mode.getToggleState());
    EXPECT_TRUE (find ("scan")->isVisible());

    gui::click (mode);
    EXPECT_FALSE (editor->isAdvanced());
    EXPECT_FALSE (processor->uiAdvanced.load());
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 720);
    EXPECT_EQ (mode.getButtonText(), "AVANZADO");

    // A size the user chose is left behind by a mode change.
    editor->setSize (1300, 900);
    // Each mode opens at its own fixed size, so after going there and back the window is 980 x 720
    // again and not 1300 x 900.
    editor->setAdvanced (true);
    editor->setAdvanced (false);
    EXPECT_EQ (editor->getWidth(), 980);
    EXPECT_EQ (editor->getHeight(), 720);
}

// Width and height are limited independently: 900 to 1500 by 660 to 1000 in common mode, 1100 to
// 1800 by 840 to 1200 in advanced mode.
TEST_F (EditorTest, HostResizingIsClampedToTheLimitsOfTheMode)
{
    struct Case
    {
        bool advanced;
        int askedW, askedH, gotW, gotH;
    };
    // 980 x 720, the opening size of common mode, is too small for advanced mode and becomes 1100
    // x 840. The other way round, 1180 x 880 fits within common mode's limits and stays. In the
    // last row only the height is cut.
    const Case cases[] = {
        { false, 1200, 800, 1200, 800 },  { false, 400, 300, 900, 660 },    { false, 3000, 3000, 1500, 1000 },
        { false, 1180, 880, 1180, 880 },  { true, 1400, 1000, 1400, 1000 }, { true, 980, 720, 1100, 840 },
        { true, 3000, 3000, 1800, 1200 }, { true, 1100, 1300, 1100, 1200 },
    };

    for (const auto& c : cases)
    {
        // Comes before the limits are fetched, since they depend on the mode.
        editor->setAdvanced (c.advanced);
        auto* limits = editor->getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_TRUE (editor->isResizable());
        // What a host's resize goes through (the plug-in wrappers ask the same object).
        limits->setBoundsForComponent (editor.get(), { 0, 0, c.askedW, c.askedH }, false, false, true, true);
        EXPECT_EQ (editor->getWidth(), c.gotW) << c.askedW << "x" << c.askedH;
        EXPECT_EQ (editor->getHeight(), c.gotH) << c.askedW << "x" << c.askedH;
    }
}

// The mode has to travel inside the processor's state, because the window that showed it no longer
// exists when the state is written.
TEST_F (EditorTest, AStateSavedInAdvancedModeReopensInAdvancedMode)
{
    editor->setAdvanced (true);
    // The editor must be gone before its processor is replaced further down; a JUCE editor refers
    // to its processor and may not outlive it.
    close();
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    processor = std::make_unique<TolvaneTriggerProcessor>();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Opened only after the state is restored, so the new window has to start out in the stored
    // mode.
    open();
    EXPECT_TRUE (editor->isAdvanced());
    EXPECT_EQ (editor->getWidth(), 1180);
    EXPECT_EQ (editor->getHeight(), 880);
    EXPECT_EQ (control<TolvanePillButton> ("mode").getButtonText(), "MODO COMUN");
}

TEST (EditorModes, ControlsHiddenInCommonModeKeepTheirParametersInForce)
{
    // The velocity of one soft hit with VEL MIN at its default and at 100, CANAL
    // at 5, and a sample in slot 3 to replace the original, all set while the
    // window was in advanced mode and then hidden by common mode.
    int softVelocity = 0;
    // The first round, at 20, measures how hard the soft hit comes out by itself. The second, at
    // 100, must lift it.
    for (const float minVel : { 20.0f, 100.0f })
    {
        testsignals::TempFolder tmp;
        // Declared before the harness, so it is in place while the processor is built and is
        // undone only after the processor is gone.
        gui::ScopedSettingsHome settingsHome;
        ProcessorHarness h;
        auto& p = *h.proc;
        // createEditorIfNeeded hands over a raw pointer that the caller has to delete, which the
        // unique_ptr does.
        std::unique_ptr<TolvaneTriggerEditor> editor (dynamic_cast<TolvaneTriggerEditor*> (p.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setAdvanced (false);
        for (const char* id : { "minVel", "channel", "slot3" })
            ASSERT_FALSE (editor->findChildWithID (id)->isVisible()) << id;

        h.set (ParamIds::minVel, minVel);
        h.set (ParamIds::channel, 5.0f);
        h.set (ParamIds::threshold, -40.0f);
        h.set (ParamIds::sampler, 2.0f);
        // Prepared with 512 samples, the size of the blocks run below.
        p.prepareToPlay (48000.0, 512);
        p.loadSample (2, writeConstantWav (tmp.dir.getChildFile ("slot3.wav"), 1, 4800, 0.25f, 48000.0));
        ASSERT_TRUE (settleLoads (p));
        ASSERT_TRUE (p.getSlotInfo (2).loaded);

        const auto input = testsignals::clickTrain (2, 9728, { 1000 }, 0.05f);
        std::vector<testsignals::MidiEvent> midi;
        // 19 blocks of 512 samples make 9728, exactly the length of the input.
        const auto out = h.run (input, std::vector<int> (19, 512), &midi);

        const auto ons = noteOnsOf (midi);
        // An ASSERT, because the lines below read the first note without checking again.
        ASSERT_EQ (ons.size(), 1u) << "VEL MIN " << minVel;
        // The low four bits of a MIDI status byte hold the channel counted from 0, so channel 5 is
        // stored as 4.
        EXPECT_EQ (ons[0].status & 0x0F, 4) << "channel 5";
        EXPECT_GE (ons[0].data2, (int) minVel);
        if (minVel < 50.0f)
            softVelocity = ons[0].data2;
        // Slot 3's constant 0.25 sounds after the hit.
        EXPECT_GT (out.getMagnitude (0, 2000, 4000), 0.05f);
        // The editor is deleted while its processor still exists, as JUCE requires.
        editor.reset();
    }
    // If the hit came out at 100 or more by itself, the check in the second round would pass even
    // if VEL MIN were ignored.
    EXPECT_LT (softVelocity, 100) << "the hit must be soft enough for VEL MIN to matter";
}

// Follows a drag on the scope through the parameter to the knob and the host's listener, for each
// of the two lines.
TEST_F (EditorTest, DraggingTheThresholdLineMovesTheKnobAndReachesTheHost)
{
    HostListener host;
    processor->addListener (&host);

    auto& scope = control<HitScope> ("scope");
    auto& knob = control<juce::Slider> ("threshold");
    // dbToY converts decibels into the scope's own coordinates, so the test does not depend on the
    // scope's height.
    const float grabY = scope.dbToY (-30.0f);
    const float dropY = scope.dbToY (-20.0f);
    scope.mouseDown (gui::pointerAt (scope, 300.0f, grabY));
    scope.mouseDrag (gui::pointerAt (scope, 300.0f, dropY));
    scope.mouseUp (gui::pointerAt (scope, 300.0f, dropY));

    const float threshold = gui::plainValue (*processor, ParamIds::threshold);
    // Half of a 0.1 dB step, plus a little for rounding: a dragged position snaps to the nearest
    // step.
    EXPECT_NEAR (threshold, -20.0f, 0.051f);
    // Snapped to the parameter's 0.1 dB steps.
    EXPECT_NEAR (threshold * 10.0f, std::round (threshold * 10.0f), 1.0e-3f);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), threshold);

    const int index = parameterIndex (*processor, ParamIds::threshold);
    // Checked first, since the loop below would pass without testing anything if the host had
    // heard nothing.
    ASSERT_FALSE (host.changes.empty());
    for (const auto& [i, v] : host.changes)
        EXPECT_EQ (i, index);
    // The drag reaches the host as plain value changes, without gesture calls around them.
    EXPECT_EQ (host.gesturesBegun, 0);
    EXPECT_EQ (host.gesturesEnded, 0);

    // The max-level line goes to its own parameter.
    scope.mouseDown (gui::pointerAt (scope, 300.0f, scope.dbToY (-6.0f)));
    scope.mouseDrag (gui::pointerAt (scope, 300.0f, scope.dbToY (-12.0f)));
    scope.mouseUp (gui::pointerAt (scope, 300.0f, scope.dbToY (-12.0f)));
    EXPECT_NEAR (gui::plainValue (*processor, ParamIds::maxLevel), -12.0f, 0.051f);
    EXPECT_NEAR ((float) control<juce::Slider> ("maxLevel").getValue(), -12.0f, 0.051f);

    // host is a local variable and the processor keeps a pointer to it, so it has to be taken off
    // before the test returns.
    processor->removeListener (&host);
}

// Both directions are read without a tick in between: the button and the parameter update each
// other immediately.
TEST_F (EditorTest, ListenButtonAndParameterFollowEachOther)
{
    editor->setAdvanced (true);
    auto& listen = control<TolvanePillButton> ("listen");
    EXPECT_FALSE (listen.getToggleState());

    gui::click (listen);
    EXPECT_GT (gui::plainValue (*processor, ParamIds::listen), 0.5f);
    EXPECT_TRUE (listen.getToggleState());
    gui::click (listen);
    EXPECT_LT (gui::plainValue (*processor, ParamIds::listen), 0.5f);

    gui::hostSets (*processor, ParamIds::listen, 1.0f);
    EXPECT_TRUE (listen.getToggleState());
    gui::hostSets (*processor, ParamIds::listen, 0.0f);
    EXPECT_FALSE (listen.getToggleState());
}

TEST_F (EditorTest, CommonModeCaptionsShowTheSlotsVelocityRanges)
{
    // Written straight into the processor's fields, which are indexed from 0. The captions count
    // from 1 and are built from these values when asked for.
    processor->slotVelLo[0] = 1;
    processor->slotVelHi[0] = 80;
    processor->slotVelLo[1] = 81;
    processor->slotVelHi[1] = 127;

    EXPECT_EQ (editor->slotCaptionText (0), "MUESTRA 1: GOLPES SUAVES   (velocity 1 a 80)");
    EXPECT_TRUE (editor->slotCaptionText (1).endsWith ("(velocity 81 a 127)")) << editor->slotCaptionText (1);

    // Painted as such, in the plain 11 font and the dim text colour: ink of that
    // colour from the left of the caption area to where that string ends.
    const auto image = snapshot();
    const auto area = editor->getLayoutAreas().slotCaptionAreas[1];
    EXPECT_LE (gui::channelDistance (gui::brightestIn (image, area), TolvaneColours::textDim), 16);
    // Sampled near the right end of the area, past the end of the text, so it gives the plain
    // background to compare against.
    const auto background = gui::brightness (image.getPixelAt (area.getRight() - 2, area.getY() + 1));
    // The scan goes column by column from the left, so the first match is the left edge of the ink
    // and the last one its right edge.
    int firstInk = -1, lastInk = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (gui::brightness (image.getPixelAt (x, y)) > background + 40)
            {
                firstInk = firstInk < 0 ? x : firstInk;
                lastInk = x;
            }
    // Measured in the font the caption is expected to use. Another font, size or string would end
    // elsewhere and miss the 3 pixel tolerance.
    const auto textWidth = juce::Font (11.0f).getStringWidthFloat (editor->slotCaptionText (1));
    EXPECT_NEAR (firstInk, area.getX(), 2);
    EXPECT_NEAR (lastInk, (float) area.getX() + textWidth, 3.0f);

    // Advanced mode has no such captions.
    editor->setAdvanced (true);
    EXPECT_TRUE (editor->getLayoutAreas().slotCaptionAreas[1].isEmpty());
}

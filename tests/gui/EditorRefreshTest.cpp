/*
 * Checks that the editor's texts, toggle states, dimming and scope follow the processor. Each test
 * changes parameters, processor fields or recorded audio, runs the editor's timer callback by hand
 * through tick(), and then reads the result back from child components found by their ID. Nothing
 * waits for a real timer, so a change counts as shown only after the next tick(). Tests that play
 * audio call prepare() before play(), because the play head and the block size are set up there.
 * The expected strings are the editor's own Spanish texts, compared in full.
 */
#include "EditorTestSupport.h"

#include "common/Signals.h"
#include "host/PluginHost.h"
#include "plugin/SlotFixture.h"

#include <cmath>

using gui::EditorTest;

namespace
{
// One tick of the window, as its timer runs it.
void tick (TolvaneTriggerEditor& editor)
{
    // Called through the juce::Timer base, where timerCallback is public, so it works whatever
    // access the editor gives its override. It runs synchronously, and the result can be read on
    // the next line.
    static_cast<juce::Timer&> (editor).timerCallback();
}

// Reads the committed text of a label. Text still being typed into an open editor is not included,
// and the slot box test relies on that.
juce::String labelText (juce::Component* c)
{
    // dynamic_cast gives null both for a null pointer and for a component of another type. Either
    // way the caller compares against "<no label>" and fails with a readable message instead of
    // crashing.
    auto* label = dynamic_cast<juce::Label*> (c);
    return label != nullptr ? label->getText() : juce::String ("<no label>");
}
// A component keeps its alpha in 8 bits.
constexpr float alphaStep = 1.0f / 255.0f;
} // namespace

// Adds the play head and short helpers to EditorTest. The helpers read the current state only;
// none of them ticks, so a test has to call tick() itself after each change it wants to see.
class EditorRefresh : public EditorTest
{
protected:
    // The leading :: is needed: inside the class the plain name would find this member, which
    // takes no argument, and hide the free function.
    void tick() { ::tick (*editor); }
    juce::String text (const char* id) const { return labelText (find (id)); }
    juce::String buttonText (const char* id) const { return control<juce::Button> (id).getButtonText(); }

    // Runs the processor over `input` in 480-sample blocks at 48 kHz.
    void play (const juce::AudioBuffer<float>& input) { gui::playThrough (*processor, head, input); }

    // Must run before play(). The 48000 Hz and 480 samples match the blocks that play() feeds.
    void prepare()
    {
        // The play head gets the same rate as the processor, so both measure time alike.
        head.sampleRate = 48000.0;
        processor->setPlayHead (&head);
        processor->prepareToPlay (48000.0, 480);
    }

    // The processor holds a raw pointer to head. As a member of the derived class, head is
    // destroyed before the members of the base fixture, so the pointer has to be cleared here.
    // Tests that never called prepare() only set null over null.
    void TearDown() override
    {
        processor->setPlayHead (nullptr);
        EditorTest::TearDown();
    }

    // One play head for the whole test, so several play() calls in a row work with the same one.
    tolvane::host::OfflinePlayHead head;
};

// Walks one processor through the stages of a calibration. The order of the cases matters: each
// set() changes only the fields that differ from the case before and inherits the rest.
TEST_F (EditorRefresh, CalibrationButtonAndStatusFollowTheProcessor)
{
    struct Case
    {
        const char* what;
        // Puts the processor into the state of the case, starting from whatever the previous case
        // left.
        std::function<void (TolvaneTriggerProcessor&)> set;
        const char* button;
        bool toggled;
        const char* status;
    };
    const Case cases[] = {
        { "never calibrated", [] (auto&) {}, "CALIBRAR", false,
          "Toca unos 6 s (suave a fuerte) y ajusta Threshold y Max Level solo." },
        { "only requested", [] (auto& p) { p.calibrationCommand = 1; }, "CANCELAR (6)", true,
          "Toca de suave a fuerte: va midiendo el piso y el golpe mas fuerte." },
        { "3.5 s before the end",
          [] (auto& p)
          {
              // The request has been taken up, so the command goes back to 0 while calibrating
              // goes up. 700 counts for 3.5 s means 200 counts a second, and the button rounds the
              // seconds up: 3.5 gives CANCELAR (4).
              p.calibrationCommand = 0;
              p.calibrating = true;
              p.calibrationCountdown = 700;
          },
          "CANCELAR (4)", true, "Toca de suave a fuerte: va midiendo el piso y el golpe mas fuerte." },
        { "heard nothing",
          [] (auto& p)
          {
              // A result that is valid but did not succeed is what separates "heard nothing" from
              // "never calibrated", where the button looks the same but the status text differs.
              p.calibrating = false;
              p.calibrationResult.valid = true;
              p.calibrationResult.succeeded = false;
          },
          "CALIBRAR", false, "No oi golpes: sube el nivel de entrada o toca mas fuerte." },
        { "succeeded",
          [] (auto& p)
          {
              // The text shows Threshold and Max Level with one decimal and the floor as a whole
              // number, so -62.4 becomes -62. The -3.0 does not appear in it.
              p.calibrationResult = { true, true, -31.3f, -4.5f, -3.0f, -62.4f, 7 };
          },
          "CALIBRAR", false, "Listo: Threshold -31.3 dB, Max Level -4.5 dB (7 golpes, piso -62 dB)" },
    };

    // There is no reset between the rounds, so a failure in one case can carry over into the next;
    // c.what names the case that failed.
    for (const auto& c : cases)
    {
        c.set (*processor);
        tick();
        EXPECT_EQ (buttonText ("calibrate"), c.button) << c.what;
        EXPECT_EQ (control<juce::Button> ("calibrate").getToggleState(), c.toggled) << c.what;
        EXPECT_EQ (text ("calibrationStatus"), c.status) << c.what;
    }

    // The scope shows the progress: 0 while requested, 1 - 700/1200 while listening.
    processor->calibrating = true;
    // 500 of the 1200 counts have gone by, so the expected progress is about 0.417.
    processor->calibrationCountdown = 700;
    tick();
    // The fallback of -2 is far from any expected progress, so a missing scope fails the
    // comparison rather than dereferencing null.
    EXPECT_NEAR (editor->findChildWithID ("scope") != nullptr
                     ? dynamic_cast<HitScope*> (find ("scope"))->getCalibrationProgress()
                     : -2.0f,
                 1.0f - 700.0f / 1200.0f, 1.0e-5f);
}

// Goes through three states in turn: no fingerprint, learning, and a stored fingerprint that is
// first switched on and then off.
TEST_F (EditorRefresh, FingerprintStatusButtonAndDimmingFollowTheProcessor)
{
    editor->setAdvanced (true);
    auto& matchSlider = control<juce::Slider> ("match");
    auto& clear = control<juce::Button> ("clearFingerprint");

    tick();
    EXPECT_EQ (text ("fingerprintStatus"), "Sin huella.");
    EXPECT_EQ (buttonText ("learn"), "APRENDER");
    // An alpha of 0.45 is 114.75 in 8 bits and comes back as 114/255 or 115/255, so the check
    // allows one step of difference.
    EXPECT_NEAR (matchSlider.getAlpha(), 0.45f, alphaStep);
    EXPECT_NEAR (find ("match.caption")->getAlpha(), 0.45f, alphaStep);
    EXPECT_NEAR (clear.getAlpha(), 0.5f, alphaStep);

    // The fields are written directly, without any audio. The running count appears on the button,
    // as CERRAR (5), while the status names only the limit of 24.
    processor->learning = true;
    processor->learnedHits = 5;
    tick();
    EXPECT_EQ (text ("fingerprintStatus"), "Aprendiendo: toca solo este instrumento (cierra sola a los 24).");
    EXPECT_EQ (buttonText ("learn"), "CERRAR (5)");
    EXPECT_TRUE (control<juce::Button> ("learn").getToggleState());

    processor->learning = false;
    // Only has and hits are filled in. The similarity in the status does not come from this
    // snapshot: the last step of the test changes it through the Match parameter.
    FingerprintSnapshot f;
    f.has = true;
    f.hits = 10;
    processor->setFingerprint (f);
    // With a fingerprint stored, this switch decides the end of the status line: "rechazando
    // bleed" when on, "apagada" when off.
    gui::hostSets (*processor, ParamIds::fingerprint, 1.0f);
    tick();
    EXPECT_EQ (text ("fingerprintStatus"), "Huella de 10 golpes, parecido 0.80 - rechazando bleed");
    EXPECT_EQ (buttonText ("learn"), "APRENDER");
    EXPECT_NEAR (matchSlider.getAlpha(), 1.0f, alphaStep);
    EXPECT_NEAR (clear.getAlpha(), 1.0f, alphaStep);

    // The Match a closing learning sets (0.97 here) shows with the count.
    gui::hostSets (*processor, ParamIds::fingerprint, 0.0f);
    gui::hostSets (*processor, ParamIds::match, (0.97f - 0.3f) / 0.69f);
    tick();
    EXPECT_EQ (text ("fingerprintStatus"), "Huella de 10 golpes, parecido 0.97 - apagada");
}

// Follows a recording from the empty state through arming, a first hit, closed takes and stopping
// to the MIDI export, and checks the status line and the buttons after each stage.
TEST_F (EditorRefresh, CaptureStatusFollowsTheRecording)
{
    testsignals::TempFolder tmp;
    // Takes its folder from tmp, so tmp has to be declared first. Locals are destroyed in reverse
    // order, so home is also gone before the folder is.
    gui::ScratchHome home (tmp.dir);
    prepare();

    tick();
    EXPECT_EQ (text ("captureStatus"), "Sin golpes grabados. Apreta GRABAR GOLPES y toca (o pasa tu pista).");
    EXPECT_EQ (buttonText ("record"), "GRABAR GOLPES");
    // With nothing recorded, the export buttons are dimmed to 0.5 and the folder button to 0.45.
    // Each brightens at a different stage: MIDI export with the first hit, sample creation with
    // the takes, the folder after an export.
    EXPECT_NEAR (find ("exportMidi")->getAlpha(), 0.5f, alphaStep);
    EXPECT_NEAR (find ("createSamples")->getAlpha(), 0.5f, alphaStep);
    EXPECT_NEAR (find ("revealFolder")->getAlpha(), 0.45f, alphaStep);

    gui::click (control<TolvanePillButton> ("record"));
    ASSERT_TRUE (processor->captureArmed());

    // A hit whose one-second take has not ended yet: MIDI only.
    play (testsignals::snareHits (7200, { { 4800, 0.9f } }, 3));
    // The input is 7200 samples long and the hit sits at 4800, so only 2400 samples, or 50 ms,
    // follow it. That is far less than the one second a take needs, while the MIDI hit is counted
    // at once.
    ASSERT_EQ (processor->recordedHitCount(), 1);
    ASSERT_EQ (processor->takeCount(), 0);
    tick();
    EXPECT_EQ (text ("captureStatus"), "GRABANDO...\nSin tomas de audio\n1 golpes MIDI");
    EXPECT_EQ (buttonText ("record"), "PARAR (1)");
    EXPECT_TRUE (control<juce::Button> ("record").getToggleState());
    EXPECT_NEAR (find ("exportMidi")->getAlpha(), 1.0f, alphaStep);

    // Two more hits far apart: their takes close.
    play (testsignals::snareHits (48000 * 3, { { 9600, 0.3f }, { 67200, 0.7f } }, 3));
    // The hits at 9600 and 67200 are 57600 samples apart, 1.2 s at 48 kHz, and the second has
    // another 1.6 s after it. Both leave room for a full one-second take before this click stops
    // the recording.
    gui::click (control<TolvanePillButton> ("record"));
    ASSERT_FALSE (processor->captureArmed());
    std::vector<int> velocities;
    processor->takeVelocities (velocities);
    // Has to be an ASSERT: on an empty vector minmax_element returns the end iterator, and lo and
    // hi are dereferenced below.
    ASSERT_GE (velocities.size(), 2u);
    const auto [lo, hi] = std::minmax_element (velocities.begin(), velocities.end());
    tick();
    // The expected text is built from the processor's own counts and velocities, since the test
    // does not fix which velocity a detected hit gets. What is checked is that the status reports
    // the same numbers.
    const auto takes = juce::String ((int) velocities.size()) + " tomas de audio (velocity " + juce::String (*lo) + " a "
                       + juce::String (*hi) + ")\n" + juce::String (processor->recordedHitCount()) + " golpes MIDI";
    EXPECT_EQ (text ("captureStatus"), takes);
    EXPECT_EQ (buttonText ("record"), "GRABAR GOLPES");
    EXPECT_NEAR (find ("createSamples")->getAlpha(), 1.0f, alphaStep);

    gui::click (control<TolvanePillButton> ("exportMidi"));
    ASSERT_TRUE (editor->getExportMessage().isNotEmpty());
    tick();
    // The export message is added as one more line below the recording's text, which itself stays
    // unchanged.
    EXPECT_EQ (text ("captureStatus"), takes + "\n" + editor->getExportMessage());
    EXPECT_NEAR (find ("revealFolder")->getAlpha(), 1.0f, alphaStep);
}

// Counts the columns that reach the scope at a tick, first without audio and then after a full
// second of it.
TEST_F (EditorRefresh, MonitorColumnsMoveInReadsOf128AndStandStillWithoutAudio)
{
    auto& scope = control<HitScope> ("scope");
    prepare();

    // No audio: nothing arrives, yet the scope is repainted every tick.
    tick();
    // Taken after a first tick, so anything already waiting is not counted as new.
    const auto before = scope.getColumns().size();
    tick();
    EXPECT_EQ (scope.getColumns().size(), before);

    // One second of audio without ticks: about 200 columns wait, all arrive
    // at the next tick in their order.
    play (testsignals::snareHits (48000, { { 9600, 0.9f } }, 3));
    tick();
    // About 200 columns for 48000 samples is one for every 240 samples. A tick that stopped after
    // a single read of 128 would fall well short of this number.
    const auto arrived = scope.getColumns().size() - before;
    EXPECT_NEAR ((double) arrived, 200.0, 2.0);
    int marks = 0;
    for (const auto& column : scope.getColumns())
        marks += column.mark != 0 ? 1 : 0;
    // The input holds one hit, so exactly one column may carry a mark. A second one would mean
    // that a column was read twice or a hit was reported twice.
    EXPECT_EQ (marks, 1);
}

// Runs through combinations of sampler mode and MIDI input and checks that the buttons, the text
// and the dimming agree with both parameters.
TEST_F (EditorRefresh, SamplerModeButtonsMidiInTextsAndDimming)
{
    editor->setAdvanced (true);
    struct Case
    {
        float sampler, midiIn;
        const char* midiInText;
        // The expected alphas. The sample knobs are lit in modes 1 and 2, the original's level
        // only in mode 1, and choke and polarity drop to 0.5 in mode 0. The MIDI input button is
        // dimmed only when MIDI input is on while the sampler is off.
        float samplerKnobs, original, switches, midiInAlpha;
    };
    const Case cases[] = {
        { 0, 0, "MIDI IN: NO", 0.4f, 0.4f, 0.5f, 1.0f },
        { 0, 1, "MIDI IN: NOTA 38", 0.4f, 0.4f, 0.5f, 0.5f },
        { 1, 2, "MIDI IN: TODAS", 1.0f, 1.0f, 1.0f, 1.0f },
        { 2, 1, "MIDI IN: NOTA 38", 1.0f, 0.4f, 1.0f, 1.0f },
    };
    // The button text contains the note number, so it is fixed once here for the rows that expect
    // NOTA 38.
    gui::hostSets (*processor, ParamIds::note, 38.0f);
    for (const auto& c : cases)
    {
        gui::hostSets (*processor, ParamIds::sampler, c.sampler);
        gui::hostSets (*processor, ParamIds::midiIn, c.midiIn);
        tick();
        // The three mode buttons act as one choice: for each value exactly one of the comparisons
        // below is true.
        const auto m = (int) c.sampler;
        EXPECT_EQ (control<juce::Button> ("samplerMidiOnly").getToggleState(), m == 0);
        EXPECT_EQ (control<juce::Button> ("samplerReinforce").getToggleState(), m == 1);
        EXPECT_EQ (control<juce::Button> ("samplerReplace").getToggleState(), m == 2);
        EXPECT_EQ (buttonText ("midiInStep"), c.midiInText);
        EXPECT_EQ (control<juce::Button> ("midiInStep").getToggleState(), c.midiIn != 0.0f);
        for (const char* id : { "sampleLevel", "velSens", "sampleOffset", "sampleLevel.caption" })
            EXPECT_NEAR (find (id)->getAlpha(), c.samplerKnobs, alphaStep) << id << " sampler " << m;
        EXPECT_NEAR (find ("origLevel")->getAlpha(), c.original, alphaStep);
        EXPECT_NEAR (find ("choke")->getAlpha(), c.switches, alphaStep);
        EXPECT_NEAR (find ("polarity")->getAlpha(), c.switches, alphaStep);
        EXPECT_NEAR (find ("midiInStep")->getAlpha(), c.midiInAlpha, alphaStep);
    }
}

// Both text tables are indexed by the value of the sampler parameter, so their order has to match
// 0, 1, 2.
TEST_F (EditorRefresh, ModeHintTextsInBothModes)
{
    const char* advancedTexts[] = {
        "Solo MIDI: manda notas con velocity a lo que sigue en la cadena (un sampler). Para sonar sin otro plugin, "
        "elegi Reforzar o Reemplazar y carga muestras.",
        "Reforzar: el audio original suena junto con la muestra de la capa que corresponde a la fuerza del golpe. "
        "Con ALINEAR ORIGINAL coinciden en tiempo.",
        "Reemplazar: se silencia el original y suena solo la muestra. Varias muestras con el mismo rango de velocity "
        "se turnan (round-robin).",
    };
    const char* commonTexts[] = {
        "Solo MIDI: manda notas con velocity a lo que sigue en la cadena.",
        "Reforzar: suena el original junto con la muestra.",
        "Reemplazar: suena solo la muestra.",
    };
    // Expected after each of the common mode texts and after none of the advanced ones.
    const juce::String dropLine =
        "\nArrastra un archivo a cada muestra: la 1 suena con los golpes suaves y la 2 con los fuertes.";

    for (int m = 0; m < 3; ++m)
    {
        // Set once for both modes: switching the mode alone has to change the hint.
        gui::hostSets (*processor, ParamIds::sampler, (float) m);
        editor->setAdvanced (false);
        tick();
        EXPECT_EQ (text ("modeHint"), juce::String (commonTexts[m]) + dropLine);
        editor->setAdvanced (true);
        tick();
        EXPECT_EQ (text ("modeHint"), advancedTexts[m]);
    }
}

// Dimming is about looks only. The knobs fade while fixed velocity is on, but a value set on them
// still arrives at the parameter.
TEST_F (EditorRefresh, FixedVelocityDimsItsKnobsYetTheyStillWork)
{
    editor->setAdvanced (true);
    gui::hostSets (*processor, ParamIds::fixedVel, 1.0f);
    tick();
    for (const char* id : { "maxLevel", "maxLevel.caption", "minVel", "minVel.caption", "curve", "curve.caption" })
        EXPECT_NEAR (find (id)->getAlpha(), 0.4f, alphaStep) << id;

    auto& minVel = control<juce::Slider> ("minVel");
    // sendNotificationSync calls the slider's listeners before setValue returns, so the parameter
    // can be read right away.
    minVel.setValue (77.0, juce::sendNotificationSync);
    EXPECT_EQ (gui::plainValue (*processor, ParamIds::minVel), 77.0f);

    gui::hostSets (*processor, ParamIds::fixedVel, 0.0f);
    tick();
    EXPECT_NEAR (find ("curve")->getAlpha(), 1.0f, alphaStep);
}

// Checks how the stored values are written into the boxes of slot 3, and that a refresh leaves a
// box alone while it is being edited.
TEST_F (EditorRefresh, SlotValueBoxesShowTheStoredValuesButNotOverATypedOne)
{
    editor->setAdvanced (true);
    struct Case
    {
        float value;
        const char* shown;
    };
    // One decimal, with a plus sign for positive values. 0.03 rounds to zero and is shown as 0.0,
    // without a sign.
    for (const auto& c : { Case { 0.03f, "0.0" }, Case { 2.0f, "+2.0" }, Case { -2.5f, "-2.5" } })
    {
        // The processor counts slots from 0 and the component IDs from 1, so index 2 is slot3.
        processor->setSlotGainDb (2, c.value);
        processor->setSlotTuneSemitones (2, c.value);
        tick();
        EXPECT_EQ (text ("slot3.gain"), c.shown);
        EXPECT_EQ (text ("slot3.tune"), c.shown);
    }

    processor->setSlotVelocityRange (2, 20, 90);
    tick();
    EXPECT_EQ (text ("slot3.velLo"), "20");
    EXPECT_EQ (text ("slot3.velHi"), "90");

    auto& box = control<juce::Label> ("slot3.velHi");
    box.showEditor();
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    box.getCurrentTextEditor()->setText ("1", false);
    // The stored value moves from 90 to 100 while the box is open. The tick must neither overwrite
    // the typed 1 nor change the label's text behind it.
    processor->setSlotVelocityRange (2, 20, 100);
    tick();
    EXPECT_EQ (box.getCurrentTextEditor()->getText(), "1");
    EXPECT_EQ (text ("slot3.velHi"), "90") << "a box being typed into keeps its text";
    // true discards what was typed. The box then shows the old 90 again until the next tick brings
    // in the stored 100.
    box.hideEditor (true);
    tick();
    EXPECT_EQ (text ("slot3.velHi"), "100");
}

// The row names settings that common mode hides but that still differ from their defaults. Showing
// it changes the layout, so the areas are compared before, during and after.
TEST_F (EditorRefresh, SummaryRowComesAndGoesWithTheHiddenSettings)
{
    testsignals::TempFolder tmp;
    editor->setAdvanced (false);
    tick();
    EXPECT_FALSE (find ("advancedHint")->isVisible());
    EXPECT_TRUE (editor->getLayoutAreas().hintArea.isEmpty());
    const auto playerBefore = editor->getLayoutAreas().playerArea;

    gui::hostSets (*processor, ParamIds::lowCut, 200.0f);
    tick();
    EXPECT_EQ (text ("advancedHint"), "AVANZADO ACTIVO (1): Low Cut");
    EXPECT_TRUE (find ("advancedHint")->isVisible());
    EXPECT_TRUE (find ("showAdvanced")->isVisible());
    EXPECT_EQ (editor->getLayoutAreas().hintArea.getHeight(), 30);
    EXPECT_NE (editor->getLayoutAreas().playerArea, playerBefore);

    auto* lowCut = processor->apvts.getParameter (ParamIds::lowCut);
    // getDefaultValue returns the normalised 0 to 1 value, the form setValueNotifyingHost expects,
    // so no conversion is needed.
    lowCut->setValueNotifyingHost (lowCut->getDefaultValue());
    tick();
    EXPECT_FALSE (find ("advancedHint")->isVisible());
    EXPECT_TRUE (editor->getLayoutAreas().hintArea.isEmpty());
    // The layout has to return to exactly where it was, not just lose the row.
    EXPECT_EQ (editor->getLayoutAreas().playerArea, playerBefore);

    // Further samples, singular and plural, and the gain of slot 1.
    processor->prepareToPlay (48000.0, 480);
    // Index 2 is sample 3, the first of the samples 3 to 8 that the text speaks of. Loading runs
    // in the background, so the test waits for settleLoads before it ticks.
    processor->loadSample (2, writeConstantWav (tmp.dir.getChildFile ("a.wav"), 1, 480, 0.25f, 48000.0));
    ASSERT_TRUE (settleLoads (*processor));
    tick();
    EXPECT_EQ (text ("advancedHint"), "AVANZADO ACTIVO (1): 1 muestra mas (3 a 8)");
    processor->loadSample (3, writeConstantWav (tmp.dir.getChildFile ("b.wav"), 1, 480, 0.25f, 48000.0));
    ASSERT_TRUE (settleLoads (*processor));
    processor->setSlotGainDb (0, -3.0f);
    gui::hostSets (*processor, ParamIds::choke, 1.0f);
    gui::hostSets (*processor, ParamIds::listen, 1.0f);
    // The two extra samples count as one entry, which makes four with listen, choke and the gain
    // of slot 1. The list has an order of its own, not the order in which the test set things.
    tick();
    EXPECT_EQ (text ("advancedHint"),
               "AVANZADO ACTIVO (4): Oir deteccion, Cortar anterior, 2 muestras mas (3 a 8), Gain / afinacion de muestras");

    // Advanced mode shows the settings themselves: no row.
    editor->setAdvanced (true);
    tick();
    EXPECT_FALSE (find ("advancedHint")->isVisible());
}

// Covers the parts of the refresh that react to a change rather than a state: the filter curve
// after a cut moves, and the flash of a slot after a sample played.
TEST_F (EditorRefresh, FlashesAndFilterCurve)
{
    auto& scope = control<HitScope> ("scope");
    tick();
    EXPECT_FALSE (scope.isFilterShown());

    // The cuts are crossed on purpose, low at 2000 Hz and high at 1000 Hz. The scope then draws
    // the high cut at 1.3 x 2000 = 2600 Hz instead of its real value.
    gui::hostSets (*processor, ParamIds::lowCut, 2000.0f);
    gui::hostSets (*processor, ParamIds::highCut, 1000.0f);
    tick();
    EXPECT_TRUE (scope.isFilterShown()) << "for 2.5 s after a cut moved";
    EXPECT_FLOAT_EQ (scope.getHighCutHz(), 2600.0f) << "shown at least 1.3 x the low cut";

    gui::hostSets (*processor, ParamIds::listen, 1.0f);
    tick();
    EXPECT_TRUE (scope.isListening());

    // A sample played in slot 2 flashes that slot, fading by 0.1 a tick.
    processor->lastTriggeredSlot = 1;
    // The changed count is what announces a new trigger; the slot index alone could not, since the
    // same slot may play twice in a row. Index 1 is slot2.
    processor->slotTriggerCount = processor->slotTriggerCount.load() + 1;
    tick();
    auto& slot2 = control<TriggerSlotButton> ("slot2");
    // 0.9 and not 1: the tick that starts the flash already takes off the first 0.1.
    EXPECT_NEAR (slot2.flash, 0.9f, 1.0e-5f);
    EXPECT_FLOAT_EQ (control<TriggerSlotButton> ("slot1").flash, 0.0f);
    // Nine ticks would bring 0.9 down to zero. Twelve also show that the fade stops there and does
    // not go negative.
    for (int i = 0; i < 12; ++i)
        tick();
    EXPECT_FLOAT_EQ (slot2.flash, 0.0f);

    // A slot outside 0..7 flashes nothing.
    processor->lastTriggeredSlot = 9;
    // The count goes up here too, so the tick does see a trigger and has to reject it because of
    // its index.
    processor->slotTriggerCount = processor->slotTriggerCount.load() + 1;
    tick();
    for (int i = 1; i <= 8; ++i)
        EXPECT_FLOAT_EQ (control<TriggerSlotButton> ("slot" + juce::String (i)).flash, 0.0f);
}

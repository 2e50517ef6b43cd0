// Bleed rejection as a user meets it in a DAW: the fingerprint learned with
// the window's own button, Reject Bleed switched on, and nothing else touched.
// Everything goes through the built bundle and the host's side of it.

#include "host/EditorWindow.h"
#include "host/HostFixture.h"

#include "demo/DemoTrack.h"
#include "editor/TolvaneTriggerEditor.h"
#include "processor/TolvaneTriggerProcessor.h"

using namespace tolvane::host;

namespace
{
constexpr double rate = 48000.0;
constexpr int window = 576; // the note comes the 12 ms fingerprint window after its onset

// Where the window shows a control in its advanced mode: the same editor,
// built here, laid out at the size the host's window takes.
juce::Point<int> advancedCentreOf (const juce::String& componentId)
{
    TolvaneTriggerProcessor processor;
    TolvaneTriggerEditor editor (processor);
    editor.setAdvanced (true);
    auto* c = editor.findChildWithID (componentId);
    EXPECT_NE (c, nullptr) << componentId;
    EXPECT_EQ (editor.getWidth(), 1180);
    return c == nullptr ? juce::Point<int>() : c->getBounds().getCentre();
}

juce::Point<int> modeButtonCentre() { return { 980 - 22 - 10 - 110 - 96 - 10 - 65, 45 }; }

float matchOf (juce::AudioProcessor& plugin)
{
    return findParameter (plugin, "match")->getCurrentValueAsText().getFloatValue();
}
} // namespace

TEST (HostLearn, LearningWithTheButtonSetsMatchAndRejectsTheBleedKeepingSoftHits)
{
    const auto learnAt = advancedCentreOf ("learn");

    auto plugin = loadBuiltPlugin (rate, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 512);
    juce::String error;
    ASSERT_TRUE (setParameterFromText (*plugin, "threshold", "-24", error)) << error;
    const float defaultMatch = matchOf (*plugin);
    EXPECT_FLOAT_EQ (defaultMatch, 0.8f);

    {
        juce::String openError;
        auto editorWindow = EditorWindow::open (*plugin, openError);
        ASSERT_NE (editorWindow, nullptr) << openError;
        editorWindow->clickAt (modeButtonCentre().x, modeButtonCentre().y);
        ASSERT_TRUE (pumpUntil ([&] { return editorWindow->getSize() == juce::Rectangle<int> (1180, 880); }, 3000));
        editorWindow->clickAt (learnAt.x, learnAt.y);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    // The clean snare, soft and loud hits alone, long enough for the learning
    // to close itself at 24 hits.
    const auto clean = makeDemoTrack (rate, "clean", 12);
    ASSERT_GT (clean.onsets.size(), 24u);
    render (*plugin, clean.audio, nullptr, rate, BlockPolicy { 512, 1, 1024, 5 });

    // The host hears of the new Match from the plug-in, and its state holds it.
    ASSERT_TRUE (pumpUntil ([&] { return matchOf (*plugin) != defaultMatch; }, 5000))
        << "Match stayed at " << matchOf (*plugin);
    const float learned = matchOf (*plugin);
    EXPECT_GE (learned, 0.9f);
    EXPECT_LT (learned, 0.99f);
    const auto state = readPluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    ASSERT_NE (state->getChildByName ("TRIGGER_FINGERPRINT"), nullptr);
    EXPECT_EQ (state->getChildByName ("TRIGGER_FINGERPRINT")->getIntAttribute ("hits"), 24);
    EXPECT_NEAR (state->getChildByAttribute ("id", "match")->getDoubleAttribute ("value"), learned, 1.0e-6);

    // The snare with hi-hat and kick bleed loud enough to trigger, Reject
    // Bleed on and Match as learning left it: the backbeats and the ghost
    // notes come out, nothing else.
    ASSERT_TRUE (setParameterFromText (*plugin, "fingerprint", "On", error)) << error;
    const auto bleed = makeDemoTrack (rate, "bleed");
    const auto ons = noteOns (render (*plugin, bleed.audio, nullptr, rate, BlockPolicy { 512 }).midi);
    ASSERT_EQ (ons.size(), bleed.onsets.size()) << listedNotes (ons);
    for (size_t k = 0; k < ons.size(); ++k)
    {
        EXPECT_GE (ons[k].sample, bleed.onsets[k] + window) << k;
        EXPECT_LE (ons[k].sample, bleed.onsets[k] + window + 96) << k;
    }
    EXPECT_FLOAT_EQ (matchOf (*plugin), learned);

    // Without the fingerprint the same take triggers on its bleed: the test
    // above had something to reject.
    ASSERT_TRUE (setParameterFromText (*plugin, "fingerprint", "Off", error)) << error;
    EXPECT_GT (noteOns (render (*plugin, bleed.audio, nullptr, rate, BlockPolicy { 512 }).midi).size(),
               bleed.onsets.size() + 4);
}

TEST (HostLearn, ASavedProjectWithMatchSetByHandRestoresThatMatch)
{
    juce::MemoryBlock saved;
    {
        auto plugin = loadBuiltPlugin (rate, 512);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 512);
        ASSERT_TRUE (giveFingerprint (*plugin, "0.45,0.52,0.41,0.30,0.25,0.22,0.18,0.15,0.12,0.10,0.08,0.05", 24));
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "match", "0.62", error)) << error;
        ASSERT_TRUE (setParameterFromText (*plugin, "fingerprint", "On", error)) << error;
        plugin->getStateInformation (saved);
    }

    auto plugin = loadBuiltPlugin (rate, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, 512);
    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    render (*plugin, makeDemoTrack (rate, "snare").audio, nullptr, rate, BlockPolicy { 512 });
    pumpMessages (300); // the plug-in's timer gets its turns
    EXPECT_FLOAT_EQ (matchOf (*plugin), 0.62f);
    const auto state = readPluginStateXml (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getChildByName ("TRIGGER_FINGERPRINT")->getIntAttribute ("hits"), 24);
}

/*
 * Checks how closing a learning moves the Match parameter. The audio thread only works out the new
 * value and leaves it pending; the message thread later sets it, as one gesture that a listener
 * records the way a host would see it. The tests therefore have to run the message loop before
 * they can expect Match to change, and they run it on for a while to show that nothing else
 * follows. Restoring a state must win over a value still pending and must not produce one itself.
 */
#include "common/WaitFor.h"
#include "dsp/FingerprintMatch.h"
#include "plugin/DrumSignals.h"
#include "plugin/ProcessorFixture.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int spacing = 9600; // 200 ms at 48 kHz
// The Match value a user is taken to have chosen; a restore has to bring back this one and not a
// learned one.
constexpr float byHand = 0.42f;

// A command is taken only when a block runs. The block is silent, so it adds no hit to the
// learning.
void takeCommands (ProcessorHarness& h) { h.run (silence (2, 64), { 64 }); }

// One snare hit, in uneven blocks; returns the profile the processor measured.
std::array<float, 12> playOneSnare (ProcessorHarness& h, uint32_t seed)
{
    // One hit per run, because the processor hands out only the profile of its latest hit.
    const auto audio = drums::track ({ { drums::Kind::snare, 1000 } }, spacing, seed);
    h.run (audio, testsignals::randomBlockSizes (spacing, 64, 1500, seed));
    std::array<float, 12> profile {};
    h.proc->getLastProfile (profile.data());
    return profile;
}

// The parameter calls a host receives, in order; only those of Match.
struct MatchLog : juce::AudioProcessorListener
{
    std::vector<std::string> events;
    // Parameter indices start at 0, so nothing is logged until a test has set this.
    int matchIndex = -1;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { note (index, "set"); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { note (index, "begin"); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { note (index, "end"); }
    void note (int index, const char* what)
    {
        if (index == matchIndex)
            events.push_back (what);
    }
};

// Listener callbacks name a parameter by its index, not by its ID, so the ID has to be looked up
// first. The cast is needed because the base parameter class has no ID. Returns -1 if there is no
// such parameter.
int indexOf (juce::AudioProcessor& p, const char* id)
{
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]); withId != nullptr && withId->paramID == id)
            return i;
    return -1;
}

// This state holds a Match value but no fingerprint, as nothing was learned before the save.
juce::MemoryBlock stateWithMatchByHand()
{
    ProcessorHarness h;
    h.set (ParamIds::match, byHand);
    juce::MemoryBlock state;
    h.proc->getStateInformation (state);
    return state;
}
} // namespace

TEST (LearnedMatch, ClosingALearningSetsMatchAsAHostSeesIt)
{
    struct Case
    {
        const char* what;
        int hits;
        bool closeByHand, restoreBeforeHandOver, clearAfterwards;
        bool expectSet;
    };
    const Case cases[] = {
        { "closes itself at the 24th hit", 24, false, false, false, true },
        { "closed by hand after five hits", 5, true, false, false, true },
        { "closed by hand with no hit measured: nothing learned, nothing set", 0, true, false, false, false },
        { "clearing the fingerprint afterwards leaves Match as learning set it", 24, false, false, true, true },
        { "a restore before the hand-over keeps the saved Match", 24, false, true, false, false },
    };
    const auto saved = stateWithMatchByHand();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        const float before = h.get (ParamIds::match);

        h.proc->learnCommand = 1;
        takeCommands (h);
        std::vector<std::array<float, 12>> profiles;
        // The profiles are kept so that the expected Match can be worked out again below from the
        // same measurements.
        for (int k = 0; k < c.hits; ++k)
            profiles.push_back (playOneSnare (h, 100 + (uint32_t) k));
        if (c.closeByHand)
        {
            h.proc->learnCommand = 2;
            takeCommands (h);
        }
        ASSERT_FALSE (h.proc->learning.load());
        ASSERT_EQ (h.proc->getFingerprint().has, c.hits > 0);

        // The audio thread only works it out; the parameter moves on the message thread.
        EXPECT_EQ (h.get (ParamIds::match), before);
        EXPECT_EQ (h.proc->learnedMatchPending(), c.hits > 0);

        // No message has been dispatched since the learning closed, so the learned value is still
        // pending at this point. The restore has to drop it, or the next timer tick would
        // overwrite the saved 0.42.
        if (c.restoreBeforeHandOver)
            h.proc->setStateInformation (saved.getData(), (int) saved.getSize());

        MatchLog log;
        // The listener is attached after the learning and the restore, so the log holds only what
        // the hand-over sends. The index must be set before that, or the first events would be
        // missed.
        log.matchIndex = indexOf (*h.proc, ParamIds::match);
        h.proc->addListener (&log);
        ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return ! h.proc->learnedMatchPending(); }));
        // A second hand-over, or one in a row where nothing was to be set, would show up in the
        // log during this time.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (250); // two more timer ticks
        h.proc->removeListener (&log);

        if (c.expectSet)
        {
            // The least alike learned hit, from what the processor measured, through the one function.
            const auto fp = h.proc->getFingerprint();
            std::vector<float> similarities;
            for (const auto& p : profiles)
                similarities.push_back (fingerprint::similarity (p.data(), fp.values.data()));
            const float expected = fingerprint::matchFromLearning (similarities.data(), (int) similarities.size());
            const float leastAlike = *std::min_element (similarities.begin(), similarities.end());
            EXPECT_FLOAT_EQ (h.get (ParamIds::match), expected);
            // The learned Match must lie about 0.015 to 0.025 below the least alike hit, with
            // 0.0001 to spare for rounding. If that hit scored 0.995, Match has to fall between
            // 0.9699 and 0.9801, so every learned hit would pass again.
            EXPECT_LT (expected, leastAlike - 0.0149f);
            EXPECT_GT (expected, leastAlike - 0.0251f);
            EXPECT_EQ (log.events, (std::vector<std::string> { "begin", "set", "end" }));
        }
        else
        {
            EXPECT_FLOAT_EQ (h.get (ParamIds::match), c.restoreBeforeHandOver ? byHand : before);
            EXPECT_TRUE (log.events.empty());
        }

        if (c.clearAfterwards)
        {
            // Clearing removes the fingerprint but must not touch Match. The message loop runs
            // again so that a late change would be noticed.
            const float learned = h.get (ParamIds::match);
            h.proc->learnCommand = 3;
            takeCommands (h);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
            EXPECT_FALSE (h.proc->getFingerprint().has);
            EXPECT_EQ (h.get (ParamIds::match), learned);
        }
    }
}

TEST (LearnedMatch, RestoringAFingerprintSetsNoMatch)
{
    // A saved project with Match set by hand and a fingerprint: the restore
    // brings both back as they were, and no learning has closed to move Match.
    ProcessorHarness source;
    source.proc->prepareToPlay (48000.0, 512);
    source.proc->learnCommand = 1;
    takeCommands (source);
    for (uint32_t k = 0; k < 24; ++k)
        playOneSnare (source, 300 + k);
    // The learned value has to be handed over before Match is set by hand; if it were still
    // pending, it could replace the 0.42 before the save.
    ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return ! source.proc->learnedMatchPending(); }));
    source.set (ParamIds::match, byHand);
    juce::MemoryBlock state;
    source.proc->getStateInformation (state);

    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.proc->setStateInformation (state.getData(), (int) state.getSize());
    // Running both a block and the message loop gives either thread the chance to move Match
    // wrongly after the restore.
    takeCommands (h);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    EXPECT_TRUE (h.proc->getFingerprint().has);
    EXPECT_FALSE (h.proc->learnedMatchPending());
    EXPECT_FLOAT_EQ (h.get (ParamIds::match), byHand);
}

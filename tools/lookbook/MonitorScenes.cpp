#include "lookbook/MonitorScenes.h"

#include "demo/DemoTrack.h"
#include "processor/ParameterIds.h"
#include "processor/TolvaneTriggerProcessor.h"

#include <deque>
#include <functional>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

int samplesAt (double seconds)
{
    return (int) std::lround (seconds * sampleRate);
}

// One processor run block by block as a host runs it, with the editor's side
// of the monitoring feed: after every block the published columns are moved
// into a history of 800, as the editor's timer does.
class EngineRun
{
public:
    EngineRun() { processor.prepareToPlay (sampleRate, blockSize); }

    void set (const char* id, float plainValue)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float get (const char* id) const { return processor.apvts.getRawParameterValue (id)->load(); }

    // Plays the track from `from` up to `to` (or its end), calling `afterBlock`
    // after each block; stops early when that returns true.
    void play (const juce::AudioBuffer<float>& track, int from, int to,
               const std::function<bool()>& afterBlock = nullptr)
    {
        const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        to = juce::jmin (to, track.getNumSamples());
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int pos = from; pos < to; pos += blockSize)
        {
            const int n = juce::jmin (blockSize, to - pos);
            block.setSize (channels, n, false, false, true);
            block.clear();
            for (int ch = 0; ch < juce::jmin (2, channels); ++ch)
                block.copyFrom (ch, 0, track, ch, pos, n);
            midi.clear();
            processor.processBlock (block, midi);
            takeColumns();
            if (afterBlock && afterBlock())
                return;
        }
    }

    // A silent block, so that a command written by the editor is taken.
    void takeCommands()
    {
        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        play (silence, 0, blockSize);
    }

    // The values the editor's timer reads, as it hands them to the widgets.
    MonitorScene scene() const
    {
        MonitorScene s;
        s.columns.assign (history.begin(), history.end());
        s.thresholdDb = get (ParamIds::threshold);
        s.maxLevelDb = get (ParamIds::maxLevel);
        s.listening = get (ParamIds::listen) > 0.5f;
        s.lowCutHz = get (ParamIds::lowCut);
        s.shownHighCutHz = juce::jmax (get (ParamIds::highCut), 1.3f * s.lowCutHz);

        if (processor.calibrating)
            s.calibrationProgress = 1.0f - (float) juce::jmax (0, processor.calibrationCountdown.load()) / 1200.0f;
        else if (processor.calibrationCommand == 1)
            s.calibrationProgress = 0.0f;

        auto& r = s.readout;
        r.lastVelocity = processor.lastVelocity;
        r.noteName = juce::MidiMessage::getMidiNoteName (juce::roundToInt (get (ParamIds::note)), true, true, 4);
        r.hitCount = processor.hitCount;
        r.rejectedCount = processor.rejectedCount;
        r.lastSimilarity = processor.lastSimilarity;
        r.rejectBleed = get (ParamIds::fingerprint) > 0.5f;

        const auto fingerprint = processor.getFingerprint();
        s.storedFingerprint = fingerprint.values;
        for (size_t i = 0; i < s.lastProfile.size(); ++i)
            s.lastProfile[i] = processor.lastProfile[i];
        s.hasFingerprint = fingerprint.has;
        s.lastProfileValid = processor.lastProfileValid;
        s.learning = processor.learning;
        return s;
    }

    TolvaneTriggerProcessor processor;

private:
    std::deque<ScopeColumn> history;

    void takeColumns()
    {
        ScopeColumn read[128];
        for (;;)
        {
            const int n = processor.readScopeColumns (read, 128);
            for (int i = 0; i < n; ++i)
            {
                history.push_back (read[i]);
                if (history.size() > 800)
                    history.pop_front();
            }
            if (n < 128)
                return;
        }
    }
};

// A scene taken right after a new hit, with the readout's flash at full.
MonitorScene flashing (const EngineRun& run)
{
    auto s = run.scene();
    s.readout.flash = 1.0f;
    return s;
}
} // namespace

MonitorScenes runMonitorScenes()
{
    const auto clean = makeDemoTrack (sampleRate, "clean");
    const auto bleed = makeDemoTrack (sampleRate, "bleed");
    const auto& snares = bleed.onsets;
    MonitorScenes scenes;

    // The snare learned alone, then the track with loud hi-hat and kick bleed
    // against that fingerprint: the snares pass, the bleed is rejected.
    {
        EngineRun run;
        scenes.fresh = run.scene();
        run.set (ParamIds::threshold, -24.0f);
        run.processor.learnCommand = 1;
        run.play (clean.audio, 0, clean.audio.getNumSamples(),
                  [&]
                  {
                      if (run.processor.learnedHits == 5 && ! scenes.learning.learning)
                          scenes.learning = run.scene();
                      return false;
                  });
        run.processor.learnCommand = 2;
        run.takeCommands();

        run.set (ParamIds::fingerprint, 1.0f);
        run.set (ParamIds::match, 0.98f);
        int hits = run.processor.hitCount, rejected = run.processor.rejectedCount;
        // Four seconds that end just after the last backbeat.
        run.play (bleed.audio, 0, snares.back() + samplesAt (0.3),
                  [&]
                  {
                      if (run.processor.hitCount != hits)
                          scenes.acceptedHit = flashing (run);
                      else if (run.processor.rejectedCount != rejected)
                          scenes.rejectedHit = flashing (run);
                      hits = run.processor.hitCount;
                      rejected = run.processor.rejectedCount;
                      return false;
                  });
        scenes.bleedRejected = run.scene();
    }

    // Calibration started three seconds into the bleed track, taken at 40 %.
    {
        EngineRun run;
        int hits = 0;
        run.play (bleed.audio, 0, bleed.audio.getNumSamples(),
                  [&]
                  {
                      if (run.processor.hitCount != hits && run.processor.lastVelocity == 127)
                          scenes.loudestHit = flashing (run);
                      hits = run.processor.hitCount;
                      if (run.processor.blockCounter == samplesAt (3.0) / blockSize)
                          run.processor.calibrationCommand = 1;
                      return run.scene().calibrationProgress >= 0.4f;
                  });
        scenes.calibrating = run.scene();
    }

    // Listening to the detection signal through a narrowed band, with Reject
    // Bleed switched on before any fingerprint was learned.
    {
        EngineRun run;
        run.set (ParamIds::listen, 1.0f);
        run.set (ParamIds::lowCut, 120.0f);
        run.set (ParamIds::highCut, 6000.0f);
        run.set (ParamIds::fingerprint, 1.0f);
        run.play (bleed.audio, 0, snares[7] + samplesAt (0.3));
        scenes.listening = run.scene();
    }

    // Low Cut turned above High Cut: the band left is what lies between them.
    {
        EngineRun run;
        run.set (ParamIds::lowCut, 2500.0f);
        run.set (ParamIds::highCut, 1500.0f);
        run.play (bleed.audio, 0, snares[7] + samplesAt (0.3));
        scenes.crossedCuts = run.scene();
    }

    return scenes;
}

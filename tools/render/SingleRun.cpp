#include "SingleRun.h"

#include "host/EditorScreenshot.h"
#include "host/Lv2Loading.h"

#include "AutoSummary.h"
#include "LearnSummary.h"
#include "OutputFiles.h"
#include "PluginListing.h"
#include "RunReport.h"
#include "SafeFile.h"
#include "TrackRun.h"

#include "dsp/FingerprintMatch.h"

#include <iostream>

namespace tolvane::render
{
namespace
{
void print (const juce::StringArray& lines)
{
    for (const auto& l : lines)
        std::cout << l << "\n";
}

// Learning closes by itself at 24 hits; a shorter file closes it here.
void closeLearning (TolvaneTriggerProcessor& p, int channels)
{
    // Already closed when the file held enough hits; a second close command is not sent.
    if (! p.learning.load())
        return;
    p.learnCommand = 2; // taken at the start of the next block
    // One silent sample is enough to have the command taken, and it adds no sound that could count
    // as a hit.
    juce::AudioBuffer<float> silence (channels, 1);
    silence.clear();
    juce::MidiBuffer none;
    p.processBlock (silence, none);
}

// The bleed-only track through the learned fingerprint, every hit measured.
bool measureBleed (const Options& o, TolvaneTriggerProcessor& learnt, std::vector<float>& similarities, juce::String& error)
{
    // A copy of the real track's settings, so the bleed is measured under the same conditions.
    // What belongs to the real input is cleared: its sidechain, its slots and the state file,
    // since this run starts from the learned state instead.
    TrackSettings t = o.tracks.front();
    t.in = o.bleed;
    t.sidechain = juce::File();
    t.loadState = juce::File();
    t.slots.clear();
    host::ParameterSetting on;
    if (! host::parseParameterText (ParamIds::fingerprint, "On", on, error))
        return false;
    // Measuring needs the fingerprint on, whatever the user's own parameters say; it is added
    // after them.
    t.params.push_back (on);

    // Carries the learned fingerprint over to the second run; it must be handed in before setUp.
    juce::MemoryBlock state;
    learnt.getStateInformation (state);
    TrackRun bleed (t, o);
    bleed.startFrom (state);
    if (! bleed.readInput (error) || ! bleed.setUp (error))
        return false;
    bleed.prepare();
    bleed.process();
    if (! bleed.finish (error))
        return false;

    // Rejected and accepted hits are both needed: the Match in force during this run splits them,
    // and the highest similarity may lie on either side. Accepted hits with a negative similarity
    // were not measured and are left out.
    similarities = bleed.rejectedSimilarities();
    for (const auto& h : bleed.hits())
        if (h.similarity >= 0.0f)
            similarities.push_back (h.similarity);
    return true;
}

juce::String two (float v) { return juce::String (v, 2); }
juce::String three (float v) { return juce::String (v, 3); }

void printLearning (const LearnSummary& s, const juce::File& bleed)
{
    std::cout << "similarity of the " << s.learnedHits << " learned hits to their fingerprint: lowest " << three (s.lowest)
              << ", median " << three (s.median) << "\n";
    // A suggestion below the lowest learned hit keeps them all. Otherwise it sits at the bottom of
    // the range: with a suggestion of 0.50 and a lowest hit of 0.42, that hit is still rejected.
    if (s.suggestedMatch < s.lowest)
        std::cout << "suggested Match: " << two (s.suggestedMatch) << " (the lowest learned hit less a margin of "
                  << fingerprint::learnedMatchMargin << "; the plug-in sets it when learning closes)\n";
    else
        std::cout << "suggested Match: " << two (s.suggestedMatch) << ", the lowest setting (it still rejects the learned hits below it)\n";

    if (bleed == juce::File())
        return;
    // Without a measured hit the highest similarity means nothing, so it is not printed.
    if (s.bleedHits == 0)
    {
        std::cout << "bleed " << bleed.getFileName() << ": no hit measured; nothing to separate\n";
        return;
    }
    std::cout << "bleed " << bleed.getFileName() << ": " << s.bleedHits << " hits measured, highest similarity "
              << three (s.bleedHighest) << "\n";
    if (s.separatingFrom)
        std::cout << "a Match from " << two (*s.separatingFrom) << " to " << two (*s.separatingTo)
                  << " keeps every learned hit and rejects every bleed hit\n";
    else
        std::cout << "no Match keeps every learned hit and rejects every bleed hit: the bleed's highest similarity ("
                  << three (s.bleedHighest) << ") is not below the lowest learned one (" << three (s.lowest) << ")\n";
}

// Runs the message loop until `done` holds, or the deadline has passed (false).
bool awaitHandOver (const std::function<bool()>& done, int deadlineMs = host::timerHandOverDeadlineMs)
{
    // The condition is tested before the clock, so an outcome already there returns at once, and
    // one that arrives during the last pump still counts.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + deadlineMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        // The plug-in's timer runs on this message loop; sleeping here instead would keep the
        // awaited hand-over from happening.
        host::pumpMessages (5);
    }
    return true;
}

// Whole seconds only: 2500 ms reads "2 s".
juce::String seconds (int ms) { return juce::String (ms / 1000) + " s"; }

// Empty, with `learnFailed` set, when the learning heard no hit or its result
// did not arrive: an older fingerprint (from --load-state) must not pass for
// this one.
std::optional<LearnSummary> learn (const Options& o, TrackRun& run, int& status, bool& learnFailed)
{
    // Not tested for null: the caller must have an in-process run.
    auto& p = *run.inProcess();
    // Must come before the hit count and the fingerprint are read, since a short file leaves the
    // learning open until here.
    closeLearning (p, run.channels());
    if (p.learnedHits.load() == 0)
    {
        learnFailed = true;
        status = failWith ("learning: no hit was measured, nothing learned");
        return std::nullopt;
    }
    // The plug-in's timer sets the Match the learning worked out, as a host
    // sees it; a saved state then holds it.
    if (! awaitHandOver ([&p] { return ! p.learnedMatchPending(); }))
    {
        learnFailed = true;
        status = failWith ("learning: the plug-in did not set the Match its learning worked out within "
                           + seconds (host::timerHandOverDeadlineMs));
        return std::nullopt;
    }
    const auto fp = p.getFingerprint();

    std::cout << "fingerprint learned from " << fp.hits << " hits:";
    for (const auto v : fp.values)
        std::cout << " " << juce::String (v, 3);
    std::cout << "\n";

    std::vector<float> learned, bleed;
    // Each learned hit is compared with the finished fingerprint, which shows how far the hits
    // stray from what they produced together.
    for (const auto& profile : run.learnedProfiles())
        learned.push_back (fingerprint::similarity (profile.data(), fp.values.data()));

    juce::String error;
    if (o.bleed != juce::File() && ! measureBleed (o, p, bleed, error))
    {
        // learnFailed stays false here: the learning itself worked and only the bleed could not be
        // measured, so the state may still be saved while the exit status reports the failure.
        status = failWith (error);
        return std::nullopt;
    }

    auto summary = summariseLearning (learned, bleed);
    if (summary)
        printLearning (*summary, o.bleed);
    return summary;
}

// The processor finishes listening on the audio thread and hands the outcome
// over on its timer, which also sets Threshold and Max Level from it: the run
// waits for that, so a saved state holds them. False with the reason when
// the calibration did not succeed.
bool calibrate (TolvaneTriggerProcessor& p, juce::String& error)
{
    const auto db = [] (float v) { return juce::String (v, 1) + " dB"; };
    // Still listening after the last block means the audio ran out first, and no result would come
    // however long the wait.
    if (p.calibrating.load())
    {
        error = "calibration: the file is shorter than the six seconds it listens for";
        return false;
    }
    // "valid" says that a result has arrived, not that it is a good one; "succeeded" is looked at
    // afterwards.
    if (! awaitHandOver ([&p] { return p.calibrationResult.valid; }))
    {
        error = "calibration: the plug-in handed over no result within " + seconds (host::timerHandOverDeadlineMs);
        return false;
    }

    const auto& c = p.calibrationResult;
    const auto heard = juce::String (c.hitsHeard) + " hits, floor " + db (c.floorDb) + ", loudest " + db (c.loudestDb);
    if (c.succeeded)
    {
        std::cout << "calibration: threshold " << db (c.thresholdDb) << ", max level " << db (c.maxLevelDb) << " ("
                  << heard << ")\n";
        return true;
    }
    // The order picks the message: the loudest level is judged only once a hit was heard. With 3
    // hits, a loudest of -63 dB gives the second message; a loudest of -20 dB over a floor of -28
    // dB gives the last.
    if (c.hitsHeard == 0)
        error = "calibration failed: it heard no hit (floor " + db (c.floorDb) + ")";
    else if (c.loudestDb <= -60.0f)
        error = "calibration failed: the hits are quieter than -60 dB (" + heard + ")";
    else
        error = "calibration failed: hits and floor are less than 12 dB apart (" + heard + ")";
    return false;
}

// AUTO listened to the start of the input (only that was processed); the
// timer decides and sets the parameters, as in a host. False with the reason
// when it set nothing.
bool awaitAutoSetup (const Options& o, TolvaneTriggerProcessor& p, AutoSetupResult& r, juce::String& error)
{
    if (p.autoListening.load() || p.autoCommand.load() != 0)
    {
        error = "AUTO: the file is shorter than the " + juce::String (o.autoSeconds, 1)
                + " s it listens to (--auto-seconds sets that)";
        return false;
    }
    if (! awaitHandOver ([&p] { return p.autoOutcomeCount.load() > 0; }))
    {
        error = "AUTO: the plug-in handed over no result within " + seconds (host::timerHandOverDeadlineMs);
        return false;
    }
    r = p.autoResult;
    if (! r.succeeded)
    {
        error = "AUTO set nothing: " + autoFailureReason (r);
        return false;
    }
    std::cout << "AUTO: " << describeAutoSetup (r) << "\n";
    return true;
}

// The whole input again, from its start, starting from what AUTO left: the
// settings it started from (preset, state, --set) and what it set.
std::unique_ptr<TrackRun> renderWithAutoSetup (const Options& o, TolvaneTriggerProcessor& listened, juce::String& error)
{
    juce::MemoryBlock state;
    listened.getStateInformation (state);
    TrackSettings t = o.tracks.front();
    t.params.clear();
    t.preset = juce::File();
    t.loadState = juce::File();
    // The state's samples load again (startFrom leaves them out); a --slot stands.
    for (const auto& s : host::slotsNamedInState (state))
        if (t.slots.count (s.slot) == 0)
            t.slots[s.slot] = s;

    auto run = std::make_unique<TrackRun> (t, o);
    run->startFrom (state);
    if (! run->readInput (error) || ! run->setUp (error))
        return nullptr;
    if (o.recording())
        run->inProcess()->setRecording (true);
    run->prepare();
    run->process();
    if (! run->finish (error))
        return nullptr;
    return run;
}

// The plug-in's own file operations on what it recorded.
bool exportRecording (const Options& o, TolvaneTriggerProcessor& p, juce::StringArray& written)
{
    // Gathers both exports with &=, so a failed MIDI export does not keep the samples from being
    // made.
    bool ok = true;
    // Recording stops first, so the counts printed and the exports below describe the same
    // finished recording.
    p.setRecording (false);
    std::cout << "recorded: " << p.getCaptureStore().recordedHitCount.load() << " hits, "
              << p.getCaptureStore().takeCount.load() << " takes\n";
    if (o.exportMidiDir.isNotEmpty())
    {
        const auto r = p.exportMidi (o.name, o.exportMidiDir);
        std::cout << "export: " << r.message << "\n";
        ok &= r.file.isNotEmpty();
        // Only what was really produced is listed, as this list goes into the report.
        if (r.file.isNotEmpty())
            written.add (r.file);
    }
    if (o.createSamplesDir.isNotEmpty())
    {
        const auto r = p.createSamples (o.name, o.layers, o.variations, o.createSamplesDir);
        std::cout << "samples: " << r.message << "\n";
        ok &= r.samplesWritten > 0;
        if (r.samplesWritten > 0)
            written.add (r.folder);
        // The new samples load into the slots in the background; a saved state names them either way.
        juce::String error;
        if (! host::waitForLoads (p, error))
        {
            // Called for its message only; the caller turns the false result into the exit status.
            failWith (error);
            ok = false;
        }
    }
    return ok;
}
} // namespace

int runSingle (const Options& o)
{
    juce::String error;
    for (const auto& f : { o.out, o.midi, o.events, o.saveState, o.report, o.screenshot })
        if (f != juce::File() && ! checkWritable (f, error))
            return failWith (error);

    TrackRun firstRun (o.tracks.front(), o);
    if (! firstRun.readInput (error) || ! firstRun.setUp (error))
        return failWith (error);
    print (firstRun.setupLines);
    if (o.autoSetup)
        firstRun.keepFirst (o.autoSeconds);

    if (o.list)
    {
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance*> (&firstRun.plugin()))
            listPlugin (*hosted);
        else
            std::cout << "no listing: with samples to load the processor runs in-process, not in a host\n";
    }

    auto* local = firstRun.inProcess();
    if (local != nullptr && o.recording() && ! o.autoSetup)
        local->setRecording (true);
    if (local != nullptr && o.learn)
        local->learnCommand = 1;
    if (local != nullptr && o.calibrate)
        local->calibrationCommand = 1;
    if (local != nullptr && o.autoSetup)
    {
        local->setAutoListenSeconds (o.autoSeconds);
        local->autoCommand = TolvaneTriggerProcessor::AutoCommand::start;
    }

    if (o.screenshot != juce::File() && local != nullptr)
        return failWith ("--screenshot pictures the window a host opens; with samples to load the processor runs "
                         "in-process, not in a host");

    firstRun.prepare();

    // Opened once the plug-in is prepared: the framework's LV2 hosting makes a
    // new instance of the plug-in when it prepares it, and a window opened
    // before would show the old one.
    host::WindowDuringRender window;
    if (o.screenshot != juce::File() && ! window.open (firstRun.plugin(), o.advanced, firstRun.rate(), error))
        return failWith ("screenshot: " + error);
    firstRun.process (window.observer());
    if (! firstRun.finish (error))
        return failWith (error);

    // With AUTO, what it listened to was only the start: the run that counts
    // renders the whole input with what it set. When it set nothing, nothing
    // is written.
    std::optional<AutoSetupResult> autoOutcome;
    std::unique_ptr<TrackRun> autoRun;
    if (local != nullptr && o.autoSetup)
    {
        AutoSetupResult r;
        if (! awaitAutoSetup (o, *local, r, error))
            return failWith (error);
        autoOutcome = r;
        autoRun = renderWithAutoSetup (o, *local, error);
        if (autoRun == nullptr)
            return failWith (error);
        local = autoRun->inProcess();
    }
    TrackRun& run = autoRun != nullptr ? *autoRun : firstRun;

    int status = exitDone;
    // A state from a learning or calibration that failed would pass for a tuned one.
    bool stateHoldsTheRun = true;
    std::optional<LearnSummary> learning;
    if (local != nullptr && o.learn)
    {
        bool learnFailed = false;
        learning = learn (o, run, status, learnFailed);
        stateHoldsTheRun = ! learnFailed;
    }
    if (local != nullptr && o.calibrate && ! calibrate (*local, error))
    {
        status = failWith (error);
        stateHoldsTheRun = false;
    }

    print (run.resultLines (! o.quiet));

    juce::StringArray written;
    if (local != nullptr && o.recording() && ! exportRecording (o, *local, written))
        status = exitFailed;

    auto output = [&] (const juce::File& f, const std::function<bool (juce::String&)>& write)
    {
        if (f == juce::File())
            return;
        juce::String e;
        if (write (e))
        {
            written.add (f.getFullPathName());
            std::cout << "wrote " << f.getFullPathName() << "\n";
        }
        else
            status = failWith (e);
    };

    const auto& result = run.result();
    output (o.out, [&] (juce::String& e) { return writeAudioFile (result.audio, run.rate(), o.out, e); });
    output (o.midi, [&] (juce::String& e)
    {
        return writeMidiFile ({ { run.settings().name(), &result.midi, run.rate() } }, o.transport, o.midi, e);
    });
    output (o.events, [&] (juce::String& e) { return writeEventList (result.midi, o.events, e); });
    if (! stateHoldsTheRun && o.saveState != juce::File())
        std::cerr << "tolvane-render: no state saved to " << o.saveState.getFullPathName() << "\n";
    output (stateHoldsTheRun ? o.saveState : juce::File(), [&] (juce::String& e)
    {
        juce::MemoryBlock state;
        run.plugin().getStateInformation (state);
        return writeSafely (o.saveState, host::toHostState (state), e);
    });
    output (o.screenshot, [&] (juce::String& e)
    {
        const auto image = window.capture (e);
        return image.isValid()
               && writeSafely (o.screenshot, [&] (const juce::File& temporary) { return host::writePng (image, temporary, e); }, e);
    });
    output (o.report, [&] (juce::String& e) { return writeReport (o.report, { { &run, written, learning, o.bleed, autoOutcome } }, {}, e); });
    return status;
}

int printVersions (const Options& o, const char* rendererVersion)
{
    // Printed before the plug-in is loaded, so the renderer's own version appears even when
    // loading fails.
    std::cout << "tolvane-render " << rendererVersion << "\n";
    juce::String error;
    // No audio is processed here; the rate and block size are just what loading asks for.
    auto hosted = host::loadPlugin (o.plugin, 48000.0, o.block.largest(), error);
    if (hosted == nullptr)
        return failWith (error);
    const auto d = hosted->getPluginDescription();
    // The framework's LV2 hosting reads no version; an LV2 host reads it from the Turtle.
    const auto version = d.pluginFormatName == "LV2" ? host::lv2PluginVersion (o.plugin) : d.version;
    std::cout << d.name << " " << (version.isNotEmpty() ? version : juce::String ("(no version declared)")) << " ("
              << d.pluginFormatName << ": " << o.plugin << ")\n";
    return exitDone;
}

int listBundle (const Options& o)
{
    juce::String error;
    // Needs no input file, unlike the listing in runSingle, which comes after the audio has been
    // read and the plug-in set up.
    auto hosted = host::loadPlugin (o.plugin, 48000.0, o.block.largest(), error);
    if (hosted == nullptr)
        return failWith (error);
    listPlugin (*hosted);
    return exitDone;
}
} // namespace tolvane::render

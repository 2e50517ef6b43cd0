/*
 * Takes several inputs through the same stages together: check the outputs, read, set up, prepare,
 * process, finish, write. Reading, processing and audio writing are spread over a thread pool,
 * while setting up, preparing and finishing go one run at a time on the calling thread. Slot i of
 * the runs, errors and report entries belongs to the same track throughout. A failure before
 * writing begins ends the session; a later one is kept in the exit status while the remaining
 * outputs are still tried.
 */
#include "Session.h"

#include "OutputFiles.h"
#include "RunReport.h"
#include "SafeFile.h"
#include "TrackRun.h"

#include <atomic>
#include <iostream>

namespace tolvane::render
{
namespace
{
// Runs work(0) .. work(count - 1) on `threads` threads while this, the message
// thread, keeps the message loop going: the plug-ins' timers and background
// loads need it while they process.
void inParallel (int threads, size_t count, const std::function<void (size_t)>& work)
{
    // Declared before the pool, so it is destroyed after it: the jobs hold references to it.
    std::atomic<size_t> done { 0 };
    // No more threads than jobs, and at least one even for an empty list: 8 threads for 3 inputs
    // make a pool of 3.
    juce::ThreadPool pool (juce::jmax (1, juce::jmin (threads, (int) count)));
    for (size_t i = 0; i < count; ++i)
        pool.addJob ([&work, &done, i]
        {
            work (i);
            ++done;
        });
    // Returning earlier would leave jobs using the caller's variables after they are gone.
    while (done.load() < count)
        host::pumpMessages (2);
}

juce::File audioFileFor (const Options& o, const TrackSettings& t)
{
    return o.outDir.getChildFile (t.name() + ".wav");
}

double secondsSince (double startMs)
{
    return (juce::Time::getMillisecondCounterHiRes() - startMs) * 0.001;
}
} // namespace

int runSession (const Options& o)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const size_t count = o.tracks.size();
    const int threads = o.jobs > 0 ? o.jobs : juce::SystemStats::getNumCpus();

    // Every output is checked before any processing; a folder that does not
    // exist yet must be one that can be made.
    juce::String error;
    const bool outDirExists = o.outDir.isDirectory();
    if (o.outDir.existsAsFile())
        return failWith ("cannot write into " + o.outDir.getFullPathName() + ": it is a file, not a folder");
    // For a folder still to be made, this tests its parent, so just one missing level is accepted:
    // with "a" missing, "a/b" is refused.
    if (o.outDir != juce::File() && ! outDirExists && ! checkWritable (o.outDir, error))
        return failWith (error);
    // In a folder that does not exist yet there is no file to collide with, so the single files
    // are checked only when it is there.
    for (const auto& t : o.tracks)
        if (o.outDir != juce::File() && outDirExists && ! checkWritable (audioFileFor (o, t), error))
            return failWith (error);
    for (const auto& f : { o.midi, o.report })
        if (f != juce::File() && ! checkWritable (f, error))
            return failWith (error);

    std::vector<std::unique_ptr<TrackRun>> runs;
    for (const auto& t : o.tracks)
        runs.push_back (std::make_unique<TrackRun> (t, o));

    // One string per input lets the jobs report errors without a lock. All are empty once reading
    // has passed, so the audio writing can use them again.
    std::vector<juce::String> errors (count);
    inParallel (threads, count, [&] (size_t i) { runs[i]->readInput (errors[i]); });
    for (const auto& e : errors)
        if (e.isNotEmpty())
            return failWith (e);

    for (auto& run : runs)
    {
        std::cout << "== " << run->settings().in.getFileName() << "\n";
        if (! run->setUp (error))
            return failWith (error);
        for (const auto& l : run->setupLines)
            std::cout << l << "\n";
    }

    for (auto& run : runs)
        run->prepare();

    const auto processing = juce::Time::getMillisecondCounterHiRes();
    inParallel (threads, count, [&] (size_t i) { runs[i]->process(); });
    const double processingSeconds = secondsSince (processing);

    // Every run must finish before the first output is written, so a run that fails here leaves no
    // files from the others.
    for (auto& run : runs)
    {
        if (! run->finish (error))
            return failWith (error);
        std::cout << "== " << run->settings().in.getFileName() << "\n";
        for (const auto& l : run->resultLines (! o.quiet))
            std::cout << l << "\n";
    }

    int status = exitDone;
    // Sized in advance: the parallel jobs each fill their own entry, and growing the vector
    // meanwhile would move them.
    std::vector<ReportEntry> entries (count);
    if (o.outDir != juce::File())
    {
        if (! o.outDir.isDirectory() && ! o.outDir.createDirectory())
            return failWith ("cannot create the folder " + o.outDir.getFullPathName());
        inParallel (threads, count, [&] (size_t i)
        {
            const auto file = audioFileFor (o, runs[i]->settings());
            if (writeAudioFile (runs[i]->result().audio, runs[i]->rate(), file, errors[i]))
                entries[i].outputs.add (file.getFullPathName());
        });
    }
    for (size_t i = 0; i < count; ++i)
    {
        // The entry only points to the run; the runs vector keeps it alive until the report is
        // written.
        entries[i].run = runs[i].get();
        if (errors[i].isNotEmpty())
            status = failWith (errors[i]);
        for (const auto& f : entries[i].outputs)
            std::cout << "wrote " << f << "\n";
    }

    juce::StringArray shared;
    if (o.midi != juce::File())
    {
        // The tracks point into the results of the runs, so those must stay unchanged until the
        // MIDI file is written.
        std::vector<MidiTrack> tracks;
        for (const auto& run : runs)
            tracks.push_back ({ run->settings().name(), &run->result().midi, run->rate() });
        if (writeMidiFile (tracks, o.transport, o.midi, error))
        {
            shared.add (o.midi.getFullPathName());
            std::cout << "wrote " << o.midi.getFullPathName() << ": " << count << " tracks at "
                      << juce::String (o.transport.tempo, 1) << " bpm, " << o.transport.numerator << "/"
                      << o.transport.denominator << " (drop it on bar " << o.transport.startBar << ")\n";
        }
        else
            status = failWith (error);
    }

    if (o.report != juce::File())
    {
        if (writeReport (o.report, entries, shared, error))
            std::cout << "wrote " << o.report.getFullPathName() << "\n";
        else
            status = failWith (error);
    }

    std::cout << "session: " << count << " inputs, " << juce::jmin (threads, (int) count) << " at a time; processing "
              << juce::String (processingSeconds, 3) << " s, whole run " << juce::String (secondsSince (started), 3)
              << " s\n";
    return status;
}
} // namespace tolvane::render

// tolvane-make-demo: writes a synthetic drum track (a snare with quiet hi-hat
// and kick bleed, or a kick, a tom, or bleed alone) and the list of its hits'
// onsets, so the demo and the tests have drum tracks whose truth is known.

#include <juce_audio_formats/juce_audio_formats.h>

#include "demo/DemoTrack.h"

#include <iostream>

// Renders the named track in memory and writes it as a 24-bit stereo WAV, then, when a second path
// is given, the onsets as text with one sample index per line. The arguments are positional, so
// setting a later one means giving those before it. The exit code is 1 for a bad command line and
// 2 when no WAV writer could be made.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tolvane-make-demo OUT.wav [ONSETS.txt] [rate] [TRACK] [BARS]\n"
                     "  TRACK: snare (default, quiet bleed), clean (the snare alone), bleed (the snare with\n"
                     "  hi-hat and kick bleed loud enough to trigger), kick, tom1, tom2, tom3 (with quiet\n"
                     "  bleed), bleed-only (the kit without a drum of its own), hihat (a closed hi-hat with\n"
                     "  kick and snare bleed), ghost (a snare with many ghost notes and louder bleed);\n"
                     "  BARS at 100 bpm (default 4)\n";
        return 1;
    }

    const double sr = argc > 3 ? juce::String (argv[3]).getDoubleValue() : 48000.0;
    const juce::String mode = argc > 4 ? juce::String (argv[4]) : juce::String();
    // Text that is no number reads as 0 and is raised to 1 bar; the default of 4 applies only when
    // the argument is absent.
    const int bars = argc > 5 ? juce::jlimit (1, 2000, juce::String (argv[5]).getIntValue()) : 4;
    if (! isDemoTrackName (mode))
    {
        std::cerr << "unknown track " << mode << "\n";
        return 1;
    }
    const bool snareTrack = mode.isEmpty() || mode == "snare" || mode == "clean" || mode == "bleed" || mode == "ghost";
    const auto track = makeDemoTrack (sr, mode, bars);
    const auto& audio = track.audio;
    const int length = audio.getNumSamples();

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so an old file left in place would stay
    // in front of the new data.
    out.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (out);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sr, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 2;
    }
    // The writer owns the stream only once it exists, so the release waits until after the null
    // check; on failure the unique_ptr still frees the stream.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    // Destroying the writer completes the WAV header and closes the file.
    writer.reset();

    if (argc > 2)
    {
        juce::String list;
        for (const int onset : track.onsets)
            list << onset << "\n";
        juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).replaceWithText (list);
    }

    std::cout << "wrote " << out.getFullPathName() << ": " << track.onsets.size() << " " << (snareTrack ? "snare" : mode) << " hits over "
              << juce::String (length / sr, 2) << " s at " << sr << " Hz\n";
    return 0;
}

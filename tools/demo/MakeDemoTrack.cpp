// tolvane-make-demo: writes a synthetic snare track (with quiet hi-hat and kick
// bleed) and the list of its snare onsets, so the demo and the tests have a
// drum track whose truth is known.

#include <juce_audio_formats/juce_audio_formats.h>

#include "demo/DemoTrack.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: tolvane-make-demo OUT.wav [ONSETS.txt] [rate] [clean|bleed]\n"
                     "  clean: the snare alone; bleed: hi-hat and kick bleed loud enough to trigger\n";
        return 1;
    }

    const double sr = argc > 3 ? juce::String (argv[3]).getDoubleValue() : 48000.0;
    const juce::String mode = argc > 4 ? juce::String (argv[4]) : juce::String();
    const float bleed = mode == "clean" ? 0.0f : mode == "bleed" ? 12.0f : 1.0f;
    const auto track = makeDemoTrack (sr, bleed);
    const auto& audio = track.audio;
    const int length = audio.getNumSamples();

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (out);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sr, 2, 24, {}, 0));
    if (writer == nullptr)
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 2;
    }
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, length);
    writer.reset();

    if (argc > 2)
    {
        juce::String list;
        for (const auto onset : track.snareOnsets)
            list << onset << "\n";
        juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]).replaceWithText (list);
    }

    std::cout << "wrote " << out.getFullPathName() << ": " << track.snareOnsets.size() << " snare hits over "
              << juce::String (length / sr, 2) << " s at " << sr << " Hz\n";
    return 0;
}

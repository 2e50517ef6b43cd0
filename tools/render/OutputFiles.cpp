/*
 * Turns a run's results into a 24-bit WAV, a Standard MIDI File or a plain text list. Each writer
 * hands its content to writeSafely: the audio through a callback that fills a temporary file, the
 * MIDI and the text as a block already built in memory. buildMidiFile touches no file, so
 * writeMidiFile adds the choice of format and the message for a failed build.
 */
#include "OutputFiles.h"

#include "SafeFile.h"

namespace tolvane::render
{
bool writeAudioFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file, juce::String& error)
{
    return writeSafely (file, [&] (const juce::File& tmp)
    {
        juce::WavAudioFormat wav;
        {
            // The inner scope ends the writer, and with it the stream, before the read-back below
            // opens the same file.
            auto stream = std::make_unique<juce::FileOutputStream> (tmp);
            if (! stream->openedOk())
                return false;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 24, {}, 0));
            // Until the release below the unique_ptr owns the stream, so a refused format frees it
            // on return.
            if (writer == nullptr)
                return false;
            stream.release(); // the writer owns it now
            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
                return false;
        }
        // The header is written as the writer closes, where a failure goes
        // unreported: read the file back to know it is whole.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (tmp), true));
        // Compares the length and the channel count, not the sample values.
        return reader != nullptr && reader->lengthInSamples == audio.getNumSamples()
               && (int) reader->numChannels == audio.getNumChannels();
    }, error);
}

juce::MidiFile buildMidiFile (const std::vector<MidiTrack>& tracks, const Transport& transport)
{
    constexpr int ppq = 960;
    const auto tempo = juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / transport.tempo));
    const auto metre = juce::MidiMessage::timeSignatureMetaEvent (transport.numerator, transport.denominator);

    juce::MidiFile smf;
    smf.setTicksPerQuarterNote (ppq);

    const bool single = tracks.size() == 1;
    if (! single)
    {
        juce::MidiMessageSequence conductor;
        conductor.addEvent (juce::MidiMessage::textMetaEvent (3, "Tolvane Trigger"), 0.0);
        conductor.addEvent (metre, 0.0);
        conductor.addEvent (tempo, 0.0);
        smf.addTrack (conductor);
    }

    for (const auto& t : tracks)
    {
        // At 120 bpm and 48000 Hz this is 0.04, so an event at sample 24000 lands on tick 960, one
        // quarter note in. Each track uses its own rate.
        const double ticksPerSample = transport.tempo / 60.0 * ppq / t.sampleRate;
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::textMetaEvent (3, t.name), 0.0);
        if (single)
        {
            seq.addEvent (metre, 0.0);
            seq.addEvent (tempo, 0.0);
        }
        for (const auto& e : *t.events)
            if (! e.bytes.empty())
                seq.addEvent (juce::MidiMessage (e.bytes.data(), (int) e.bytes.size()),
                              std::round ((double) e.sample * ticksPerSample));
        // Comes after the last event, since it pairs note-ons with the note-offs that follow them.
        seq.updateMatchedPairs();
        smf.addTrack (seq);
    }
    return smf;
}

bool writeMidiFile (const std::vector<MidiTrack>& tracks, const Transport& transport, const juce::File& file,
                    juce::String& error)
{
    const auto smf = buildMidiFile (tracks, transport);
    juce::MemoryOutputStream bytes;
    // Has to agree with the single test in buildMidiFile: a lone track carries its own tempo and
    // metre.
    if (! smf.writeTo (bytes, tracks.size() == 1 ? 0 : 1))
    {
        error = "cannot write " + file.getFullPathName() + ": the MIDI file could not be built";
        return false;
    }
    return writeSafely (file, bytes.getMemoryBlock(), error);
}

bool writeEventList (const std::vector<host::MidiEventRecord>& midi, const juce::File& file, juce::String& error)
{
    juce::MemoryOutputStream text;
    for (const auto& e : midi)
    {
        // The bytes 90 24 64 at sample 4800 give the line "4800 90 24 64".
        text << juce::String (e.sample);
        for (auto b : e.bytes)
            text << " " << juce::String::toHexString ((int) b).paddedLeft ('0', 2);
        text << "\n";
    }
    return writeSafely (file, text.getMemoryBlock(), error);
}
} // namespace tolvane::render

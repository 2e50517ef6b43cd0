/*
 * Synthesizes stereo drum tracks whose hit positions are known exactly. makeDemoTrack turns a
 * track name into a pattern of bars at 100 bpm, the helpers add one drum sound each into the
 * shared buffer, and the result carries the audio with the ascending sample positions of the
 * featured drum; bleed from other drums is heard but not listed. Each pattern seeds its own random
 * generator and hands it from sound to sound, so the order of the calls decides which noise each
 * hit gets. Adding, dropping or moving a call that draws noise changes the hits after it.
 */
#include "demo/DemoTrack.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
struct Hit
{
    int onset;
    float gain;
};

// Adds to what the buffer already holds and stops at its end. Only the end is checked, so the
// start must not be negative; the patterns begin at 0.25 s. The same holds for the other sounds.
void addSnare (juce::AudioBuffer<float>& out, int at, float gain, std::mt19937& rng, double sr)
{
    std::normal_distribution<float> noise (0.0f, 0.35f);
    const int len = (int) (0.25 * sr);
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        const float body = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 190.0 * t) * std::exp (-t * 30.0));
        // The noise fades more slowly than the 190 Hz body (rate 18 against 30), so the tail is
        // mostly noise. At 0.25 s it is down to about 1 %, where the sound is cut off.
        const float wires = noise (rng) * (float) std::exp (-t * 18.0);
        const float s = gain * (0.6f * body + 0.5f * wires);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s * (ch == 0 ? 1.0f : 0.93f));
    }
}

void addKick (juce::AudioBuffer<float>& out, int at, float gain, double sr)
{
    const int len = (int) (0.3 * sr);
    double phase = 0.0;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        // The frequency falls from 125 Hz towards 45 Hz, so the phase is summed step by step;
        // sin(2 pi f t) with a changing f would give the wrong pitch.
        phase += 2.0 * juce::MathConstants<double>::pi * (45.0 + 80.0 * std::exp (-t * 40.0)) / sr;
        const float s = gain * (float) (std::sin (phase) * std::exp (-t * 9.0));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s);
    }
}

void addHatBleed (juce::AudioBuffer<float>& out, int at, float gain, std::mt19937& rng, double sr)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int len = (int) (0.05 * sr);
    float previous = 0.0f;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const float n = noise (rng);
        const float bright = n - previous; // crude high-pass
        previous = n;
        const float s = gain * bright * (float) std::exp (-(i / sr) * 70.0);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s);
    }
}
// A tom: a pitched body that falls a little after the strike, and a short click.
void addTom (juce::AudioBuffer<float>& out, int at, float gain, double pitch, std::mt19937& rng, double sr)
{
    std::normal_distribution<float> noise (0.0f, 0.3f);
    const int len = (int) (0.4 * sr);
    double phase = 0.0;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        // Starts at 1.4 times the pitch and settles on it: 210 Hz begins at 294 Hz.
        phase += 2.0 * juce::MathConstants<double>::pi * pitch * (1.0 + 0.4 * std::exp (-t * 30.0)) / sr;
        const float body = (float) (std::sin (phase) * std::exp (-t * 7.0));
        const float click = noise (rng) * (float) std::exp (-t * 120.0);
        const float s = gain * (0.8f * body + 0.3f * click);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s * (ch == 0 ? 0.95f : 1.0f));
    }
}

// A closed hi-hat: six detuned square waves (the metallic ring) and noise,
// through a high-pass at about 6 kHz, dying away within 0.15 s.
void addHat (juce::AudioBuffer<float>& out, int at, float gain, std::mt19937& rng, double sr)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double partials[] = { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
    const int len = (int) (0.15 * sr);
    // A second-order high-pass (bilinear, Q 0.7) written out here: the demo
    // maker keeps to plain arithmetic.
    const double w = std::tan (juce::MathConstants<double>::pi * 6000.0 / sr), q = 0.7;
    const double norm = 1.0 / (1.0 + w / q + w * w);
    // The three b values add up to 0, so a constant input is removed completely, while the gain at
    // half the sample rate is 1.
    const double b0 = norm, b1 = -2.0 * norm, b2 = norm;
    const double a1 = 2.0 * (w * w - 1.0) * norm, a2 = (1.0 - w / q + w * w) * norm;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        double metal = 0.0;
        // The tripled frequencies run from about 616 Hz to 2.4 kHz, all below the corner, so what
        // is heard is mainly the upper harmonics of the squares.
        for (const double f : partials)
            metal += std::sin (2.0 * juce::MathConstants<double>::pi * f * 3.0 * t) >= 0.0 ? 1.0 : -1.0;
        const double x = (metal / 6.0 + noise (rng)) * std::exp (-t * 45.0);
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value is moved on first; the other way round, both would hold the newest one.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        const float s = gain * (float) y;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s * (ch == 0 ? 1.0f : 0.97f));
    }
}

// The hi-hat's own track: eighths with accents and a sixteenth pair at the
// end of each bar, with the kick and the snare bleeding in, some of them
// where no hi-hat plays (a kick on the "a" of three, a snare drag before two).
std::vector<Hit> makeHatTrack (juce::AudioBuffer<float>& audio, int bars, double beat, double sr)
{
    std::mt19937 rng (20261215);
    std::vector<Hit> hats;
    const float accents[] = { 1.0f, 0.5f, 0.8f, 0.5f, 0.9f, 0.5f, 0.8f, 0.6f };
    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = 0.25 + bar * 4 * beat;
        // Turns a beat of this bar into a sample position. With a beat of 0.6 s at 48 kHz, beat
        // 0.5 of bar 1 lies at 0.25 + 2.4 + 0.3 = 2.95 s, sample 141600.
        auto at = [&] (double b) { return (int) std::lround ((barStart + b * beat) * sr); };
        for (int e = 0; e < 8; ++e)
            hats.push_back ({ at (e * 0.5), accents[e] });
        hats.push_back ({ at (3.75), 0.45f });
        addKick (audio, at (0.0), 0.08f, sr);
        addKick (audio, at (2.0), 0.08f, sr);
        addKick (audio, at (2.75), 0.06f, sr);
        addSnare (audio, at (1.0), 0.12f, rng, sr);
        addSnare (audio, at (3.0), 0.12f, rng, sr);
        addSnare (audio, at (0.75), 0.04f, rng, sr);
    }
    std::sort (hats.begin(), hats.end(), [] (auto& a, auto& b) { return a.onset < b.onset; });
    for (const auto& h : hats)
        addHat (audio, h.onset, 0.5f * h.gain, rng, sr);
    return hats;
}

// A snare played with many ghost notes between the backbeats, with the
// hi-hat and the kick bleeding in louder than on the plain snare track.
std::vector<Hit> makeGhostTrack (juce::AudioBuffer<float>& audio, int bars, double beat, double sr)
{
    // The generator's number sequence is fixed by the C++ standard, but the distributions are left
    // to each standard library, so a track repeats exactly only with the same library.
    std::mt19937 rng (20261216);
    std::vector<Hit> snares;
    const double ghostBeats[] = { 0.75, 1.75, 2.25, 2.75, 3.5 };
    const float ghostGains[] = { 0.12f, 0.16f, 0.1f, 0.2f, 0.14f };
    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = 0.25 + bar * 4 * beat;
        auto at = [&] (double b) { return (int) std::lround ((barStart + b * beat) * sr); };
        for (int e = 0; e < 8; ++e)
            addHatBleed (audio, at (e * 0.5), e % 2 == 0 ? 0.03f : 0.018f, rng, sr);
        addKick (audio, at (0.0), 0.08f, sr);
        addKick (audio, at (2.0), 0.08f, sr);
        snares.push_back ({ at (1.0), bar % 2 == 0 ? 0.9f : 0.8f });
        snares.push_back ({ at (3.0), 1.0f });
        // The gains move one place per bar: the ghost at 0.75 gets 0.12 in bar 0 and 0.16 in bar
        // 1, and the pattern repeats after five bars.
        for (int g = 0; g < 5; ++g)
            snares.push_back ({ at (ghostBeats[g]), ghostGains[(g + bar) % 5] });
    }
    // The backbeats were listed before the ghosts, so the list is out of order here. Sorting first
    // gives ascending onsets and hands out the noise in playing order.
    std::sort (snares.begin(), snares.end(), [] (auto& a, auto& b) { return a.onset < b.onset; });
    for (const auto& h : snares)
        addSnare (audio, h.onset, h.gain, rng, sr);
    return snares;
}

// A pitch of 0 makes makeKitTrack play the kick sound instead of a tom.
struct Piece
{
    const char* mode;
    double pitch;         // of a tom
    const double beats[3]; // in the bar, from 0; negative: unused
};

// The kick and the toms of a session: where each plays in a bar.
const Piece pieces[] = {
    { "kick", 0.0, { 0.0, 2.0, 2.5 } },
    { "tom1", 210.0, { 3.0, 3.25, -1.0 } },
    { "tom2", 150.0, { 3.5, -1.0, -1.0 } },
    { "tom3", 100.0, { 3.75, 1.5, -1.0 } },
};

// Any track but the snare's: one drum (or none, for "bleed-only") with the
// rest of the kit bleeding in quietly.
std::vector<Hit> makeKitTrack (juce::AudioBuffer<float>& audio, const juce::String& mode, int bars, double beat, double sr)
{
    std::mt19937 rng (20270101);
    // Stays null for a name not in the table. No hits are collected then, so the loop at the end,
    // which reads the piece, does not run.
    const Piece* piece = nullptr;
    for (const auto& p : pieces)
        if (mode == p.mode)
            piece = &p;

    const float accents[] = { 1.0f, 0.75f, 0.9f, 0.6f };
    std::vector<Hit> hits;
    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = 0.25 + bar * 4 * beat;
        auto at = [&] (double b) { return (int) std::lround ((barStart + b * beat) * sr); };
        for (int b = 0; b < 4; ++b)
        {
            addHatBleed (audio, at (b), 0.02f, rng, sr);
            addHatBleed (audio, at (b + 0.5), 0.012f, rng, sr);
            // On the kick's own track the quiet kick is left out, as the real one plays on those
            // beats.
            if (mode != "kick" && (b == 0 || b == 2))
                addKick (audio, at (b), 0.05f, sr);
            if (b == 1 || b == 3)
                addSnare (audio, at (b), 0.05f, rng, sr);
        }
        if (piece != nullptr)
            for (const double b : piece->beats)
                if (b >= 0.0)
                    hits.push_back ({ at (b), accents[(bar + (int) (b * 4)) % 4] });
    }

    std::sort (hits.begin(), hits.end(), [] (auto& a, auto& b) { return a.onset < b.onset; });
    for (const auto& h : hits)
    {
        if (piece->pitch > 0.0)
            addTom (audio, h.onset, 0.8f * h.gain, piece->pitch, rng, sr);
        else
            addKick (audio, h.onset, 0.9f * h.gain, sr);
    }
    return hits;
}
} // namespace

// Has to accept the same names makeDemoTrack handles. That function does not refuse an unknown
// name: it would return a track of bleed with no onsets.
bool isDemoTrackName (const juce::String& mode)
{
    return mode.isEmpty() || mode == "snare" || mode == "clean" || mode == "bleed" || mode == "bleed-only"
           || mode == "hihat" || mode == "ghost"
           || std::any_of (std::begin (pieces), std::end (pieces), [&] (auto& p) { return mode == p.mode; });
}

DemoTrack makeDemoTrack (double sr, const juce::String& mode, int bars)
{
    // Scales the bleed of the snare tracks only; the other patterns have fixed levels.
    const float bleed = mode == "clean" ? 0.0f : mode == "bleed" ? 12.0f : 1.0f;
    const double bpm = 100.0;
    const bool snareTrack = mode.isEmpty() || mode == "snare" || mode == "clean" || mode == "bleed";
    const double beat = 60.0 / bpm;
    // The extra second covers the 0.25 s before the first bar and leaves 0.75 s for the last hits
    // to ring out: 4 bars take 9.6 + 1 = 10.6 s.
    const int length = (int) ((bars * 4 * beat + 1.0) * sr);

    juce::AudioBuffer<float> audio (2, length);
    // A new buffer's contents are undefined, and the sounds only add to it.
    audio.clear();
    if (mode == "hihat" || mode == "ghost")
    {
        const auto hits = mode == "hihat" ? makeHatTrack (audio, bars, beat, sr) : makeGhostTrack (audio, bars, beat, sr);
        DemoTrack track { std::move (audio), {} };
        for (const auto& h : hits)
            track.onsets.push_back (h.onset);
        return track;
    }
    std::mt19937 rng (20261214);

    std::vector<Hit> snares;
    const float accents[] = { 0.9f, 0.7f, 1.0f, 0.55f };
    // Does not run for the kit names, which leaves the buffer silent for makeKitTrack below.
    for (int bar = 0; bar < (snareTrack ? bars : 0); ++bar)
    {
        const double barStart = 0.25 + bar * 4 * beat;
        for (int b = 0; b < 4; ++b)
        {
            const int at = (int) std::lround ((barStart + b * beat) * sr);
            // Called even when the bleed is 0, because it still draws its noise. That way "snare",
            // "clean" and "bleed" have identical snare hits and differ only in the bleed.
            addHatBleed (audio, at, 0.02f * bleed, rng, sr);
            addHatBleed (audio, (int) std::lround ((barStart + (b + 0.5) * beat) * sr), 0.012f * bleed, rng, sr);
            if (b == 0 || b == 2)
                addKick (audio, at, 0.05f * bleed, sr);
            // The accents repeat every two bars: 0.9 and 0.7, then 1.0 and 0.55.
            if (b == 1 || b == 3)
                snares.push_back ({ at, accents[(bar * 2 + b / 2) % 4] });
        }
        // a ghost note before the last backbeat of every other bar
        if (bar % 2 == 1)
            snares.push_back ({ (int) std::lround ((barStart + 2.75 * beat) * sr), 0.18f });
    }

    // Needed because the ghost on 2.75 was added after the backbeat on 3.
    std::sort (snares.begin(), snares.end(), [] (auto& a, auto& b) { return a.onset < b.onset; });
    for (const auto& h : snares)
        addSnare (audio, h.onset, h.gain, rng, sr);
    if (! snareTrack)
        snares = makeKitTrack (audio, mode, bars, beat, sr);

    DemoTrack track { std::move (audio), {} };
    for (const auto& h : snares)
        track.onsets.push_back (h.onset);
    return track;
}

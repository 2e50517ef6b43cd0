#pragma once

// Mixes the two detection channels to the mono signal the detector hears.
//
// A plain average would put a mono track on one side of a stereo bus 6 dB
// below itself: hosts run a stereo plug-in on a mono track with the other
// input fed exact zeros (Ardour does). So a channel that has held nothing but
// exact zeros since the last reset is left out, and the other one is heard at
// its own level; from its first non-zero sample on, a channel joins the
// average for good. With both channels silent, or both carrying signal, the
// mix is the plain average, to the bit. Audio thread only.
class DetectionMix
{
public:
    // Forgets what the channels carried (prepareToPlay, or a new source).
    void reset() noexcept { carried[0] = carried[1] = false; }

    // Writes the mono mix of n samples into `out`; a non-finite value becomes
    // 0, so a host that feeds NaN or infinity does not poison the filters.
    // `right` may be `left` itself (a mono source).
    void mix (const float* left, const float* right, int n, float* out) noexcept;

    bool hasCarried (int channel) const noexcept { return carried[channel != 0 ? 1 : 0]; }

    // Mix with the code every x86-64 runs, whatever the machine offers, so
    // tests can hold the faster code to it.
    void usePortableCodeForTesting (bool portable) noexcept { portableOnly = portable; }

private:
    void mixScaled (const float* left, const float* right, int from, int to, float scale, float* out) const noexcept;

    bool carried[2] { false, false };
    bool portableOnly = false;
};

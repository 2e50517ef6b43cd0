#pragma once

enum class BiquadType
{
    LowPass = 0,
    HighPass = 1,
    BandPass = 2
};

// One second-order section, transposed direct form II, double precision.
// A fresh section passes its input unchanged.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    // Each stage's output is rounded to single precision before it is handed on,
    // so the detection chain is reproducible bit for bit whatever the build.
    inline float process (double x) noexcept
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return static_cast<float> (y);
    }

    void resetState() noexcept { z1 = z2 = 0.0; }
};

// RBJ cookbook design; leaves the state words alone so a parameter move takes
// effect on the next sample without a click from a reset.
void designBiquad (Biquad& section, double sampleRate, double frequency, double q, BiquadType type);

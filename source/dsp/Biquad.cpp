/*
 * Turns a frequency, a Q and a type into the five coefficients of one section, all divided by a0
 * so that Biquad::process needs no division.
 */
#include "dsp/Biquad.h"

#include <cmath>

void designBiquad (Biquad& section, double sampleRate, double frequency, double q, BiquadType type)
{
    // At 48 kHz the ceiling is 21600 Hz. A NaN passes the first test unchanged and the second
    // turns it into 1 Hz.
    const double nyquistGuard = 0.45 * sampleRate;
    if (frequency > nyquistGuard) frequency = nyquistGuard;
    if (! (frequency >= 1.0)) frequency = 1.0; // also catches NaN

    constexpr double twoPi = 6.283185307179586476925286766559;
    const double w = twoPi * frequency / sampleRate;
    const double c = std::cos (w);
    const double s = std::sin (w);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;

    switch (type)
    {
        case BiquadType::LowPass:
            section.b0 = section.b2 = (1.0 - c) / 2.0 / a0;
            section.b1 = (1.0 - c) / a0;
            break;
        case BiquadType::HighPass:
            section.b0 = section.b2 = (1.0 + c) / 2.0 / a0;
            section.b1 = -(1.0 + c) / a0;
            break;
        case BiquadType::BandPass:
            section.b0 = alpha / a0;
            section.b1 = 0.0;
            section.b2 = -alpha / a0;
            break;
    }

    // The feedback terms depend only on frequency and Q, so all three types share them.
    section.a1 = -2.0 * c / a0;
    section.a2 = (1.0 - alpha) / a0;
}

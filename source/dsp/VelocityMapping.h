#pragma once

struct VelocitySettings
{
    float thresholdDb = -30.0f;
    float maxLevelDb = -6.0f;
    float curve = 0.0f;
    int velMin = 20;
    int velMax = 127;
    bool fixedVelocity = false;
};

// Peak (linear) to MIDI velocity 1..127. A hit at the threshold gets the
// smaller of Min/Max Velocity, one at or above Max Level the larger; a Max
// Level below the threshold acts as threshold + 1 dB.
int velocityForPeak (float peak, const VelocitySettings& settings) noexcept;

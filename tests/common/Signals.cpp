#include "common/Signals.h"

#include <random>

namespace testsignals
{
juce::AudioBuffer<float> clickTrain (int channels, int length, const std::vector<int>& positions, float amplitude)
{
    juce::AudioBuffer<float> b (channels, length);
    b.clear();
    for (int p : positions)
        for (int ch = 0; ch < channels; ++ch)
            b.setSample (ch, p, amplitude);
    return b;
}

std::vector<int> randomBlockSizes (int total, int lo, int hi, uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> d (lo, hi);
    std::vector<int> sizes;
    int covered = 0;
    while (covered < total)
    {
        const int n = std::min (d (rng), total - covered);
        sizes.push_back (n);
        covered += n;
    }
    return sizes;
}
} // namespace testsignals

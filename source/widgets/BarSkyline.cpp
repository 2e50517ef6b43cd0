#include "widgets/BarSkyline.h"

#include <limits>

juce::Path barSkyline (const std::vector<float>& tops, float x0, float step, float barWidth, float baseline)
{
    juce::Path outline;
    const auto n = (int) tops.size();
    if (n == 0 || barWidth <= 0.0f)
        return outline;

    const auto left = [&] (int i) { return x0 + (float) i * step; };
    const auto right = [&] (int i) { return left (i) + barWidth; };

    // Sweep the bars' edges from left to right. Starts and ends both grow
    // with the index, so the bars over any x are a run of indices; `window`
    // keeps those that may still be the highest (tops increasing from its
    // front), so the highest of the run is always at its front.
    std::vector<int> window ((size_t) n);
    int front = 0, back = 0, nextStart = 0;
    float x = left (0);
    float level = baseline;
    outline.preallocateSpace (6 * n + 8);
    outline.startNewSubPath (x, baseline);

    while (true)
    {
        while (nextStart < n && left (nextStart) <= x)
        {
            while (back > front && tops[(size_t) window[(size_t) back - 1]] >= tops[(size_t) nextStart])
                --back;
            window[(size_t) back++] = nextStart++;
        }
        while (back > front && right (window[(size_t) front]) <= x)
            ++front;

        const auto top = back > front ? juce::jmin (baseline, tops[(size_t) window[(size_t) front]]) : baseline;
        if (top != level)
        {
            outline.lineTo (x, level);
            outline.lineTo (x, top);
            level = top;
        }

        if (nextStart >= n && back == front)
            break;

        // The next edge where the highest bar can change: a bar starting, or
        // the highest one ending. Both lie beyond x.
        auto next = std::numeric_limits<float>::max();
        if (nextStart < n)
            next = left (nextStart);
        if (back > front)
            next = juce::jmin (next, right (window[(size_t) front]));
        x = next;
    }

    outline.closeSubPath();
    return outline;
}

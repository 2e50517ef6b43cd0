#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The outline of a row of bars that stand on one baseline and may overlap
// their neighbours: bar i spans x from x0 + i * step to that plus barWidth
// (barWidth >= step) and y from tops[i] down to the baseline. Filled once,
// the shape tints every covered pixel the same, where bars filled one by one
// would darken each overlap.
juce::Path barSkyline (const std::vector<float>& tops, float x0, float step, float barWidth, float baseline);

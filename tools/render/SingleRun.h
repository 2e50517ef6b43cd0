#pragma once

#include "RenderOptions.h"

namespace tolvane::render
{
// One input (--in), with everything that goes with one: learning and the
// bleed check, calibration, recording, the state. Returns the exit status.
int runSingle (const Options& options);

// --list alone: what a host sees of the bundle.
int listBundle (const Options& options);
} // namespace tolvane::render

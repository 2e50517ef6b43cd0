#pragma once

#include "RenderOptions.h"

namespace tolvane::render
{
// One input (--in), with everything that goes with one: learning and the
// bleed check, calibration, recording, the state. Returns the exit status.
int runSingle (const Options& options);

// --version: the renderer's version and the plug-in's, as a host sees it in
// the bundle the options name.
int printVersions (const Options& options, const char* rendererVersion);

// --list alone: what a host sees of the bundle.
int listBundle (const Options& options);
} // namespace tolvane::render

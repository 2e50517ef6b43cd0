#pragma once

#include "RenderOptions.h"

namespace tolvane::render
{
// A drum session: every --track input by its own instance of the plug-in,
// processed side by side; the processed audio of each into --out-dir, one
// multi-track MIDI file, one report. Returns the exit status.
int runSession (const Options& options);
} // namespace tolvane::render

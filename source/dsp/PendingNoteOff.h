#pragma once

#include <cstdint>

// A note-off waiting for its sample; `dueSample` counts processed samples.
struct PendingNoteOff
{
    int64_t dueSample = 0;
    int note = 0;
    int channel = 1; // 1-based, as the parameter gives it
};

// Each key of each channel has at most one note sounding, so this many entries
// hold every note-off that can be pending and the queue never grows on the
// audio thread.
inline constexpr int maxPendingNoteOffs = 128 * 16;

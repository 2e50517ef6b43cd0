#pragma once

#include <cstdint>

// A note-off waiting for its sample; `dueSample` counts processed samples.
struct PendingNoteOff
{
    int64_t dueSample = 0;
    int note = 0;
    int channel = 1; // 1-based, as the parameter gives it
};

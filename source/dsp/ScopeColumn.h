#pragma once

#include <algorithm>
#include <cmath>

// One 5 ms slice of the hit monitor: the detection level and the hits in it.
struct ScopeColumn
{
    float peak = 0.0f; // largest |x| of the filtered detection signal, linear
    int mark = 0;      // 0 none; +v highest accepted velocity; -v first rejected one when none passed
};

// Builds the columns sample by sample. Audio thread only.
class ScopeColumnBuilder
{
public:
    static int lengthForRate (double sampleRate) noexcept
    {
        return std::max (1, (int) std::lround (sampleRate / 200.0));
    }

    // Starts a fresh column of the given length.
    void restart (int length) noexcept
    {
        columnLength = std::max (1, length);
        columnRemaining = columnLength;
        columnPeak = 0.0f;
        columnMark = 0;
    }

    // An accepted hit outranks any rejected one and the softer accepted ones.
    void markAccepted (int velocity) noexcept { columnMark = std::max (columnMark, velocity); }

    // A rejected hit shows only in a column with nothing else in it.
    void markRejected (int velocity) noexcept
    {
        if (columnMark == 0)
            columnMark = -velocity;
    }

    // Adds one detection sample; true when that closed the column, which is
    // then in `finished` and a new one has begun.
    bool push (float x) noexcept
    {
        columnPeak = std::max (columnPeak, std::fabs (x));
        if (columnRemaining-- > 1)
            return false;

        finished = { columnPeak, columnMark };
        columnRemaining = columnLength;
        columnPeak = 0.0f;
        columnMark = 0;
        return true;
    }

    // How many samples push can take before one of them closes the column.
    int samplesBeforeClose() const noexcept { return columnRemaining - 1; }

    // A sample known not to close the column: what push does then.
    inline void addQuiet (float x) noexcept
    {
        columnPeak = std::max (columnPeak, std::fabs (x));
        --columnRemaining;
    }

    // n samples known not to close the column, the largest |x| among them
    // already found (it is the same maximum in any order).
    inline void addQuietRun (float runPeak, int n) noexcept
    {
        columnPeak = std::max (columnPeak, runPeak);
        columnRemaining -= n;
    }

    int getLength() const noexcept { return columnLength; }

    ScopeColumn finished;

private:
    int columnLength = 240, columnRemaining = 240;
    float columnPeak = 0.0f;
    int columnMark = 0;
};

#include "processor/TolvaneTriggerProcessor.h"

void TolvaneTriggerProcessor::finishMonitorColumn() noexcept
{
    const ScopeColumn& column = scopeColumn.finished;
    {
        // With the editor closed the queue fills up in about twenty seconds;
        // from then on new columns are simply dropped.
        const auto w = scopeFifo.write (1);
        if (w.blockSize1 > 0)
            scopeColumns[(size_t) w.startIndex1] = column;
    }

    if (calibrating.load (std::memory_order_relaxed))
    {
        levelHistogram.addColumn (column.peak);
        if (calibrationCountdown.fetch_sub (1) < 2)
            finishCalibration();
    }
}

int TolvaneTriggerProcessor::readScopeColumns (ScopeColumn* dest, int maxColumns) noexcept
{
    if (dest == nullptr || maxColumns <= 0)
        return 0;

    const auto r = scopeFifo.read (maxColumns);
    for (int i = 0; i < r.blockSize1; ++i)
        dest[i] = scopeColumns[(size_t) (r.startIndex1 + i)];
    for (int i = 0; i < r.blockSize2; ++i)
        dest[r.blockSize1 + i] = scopeColumns[(size_t) (r.startIndex2 + i)];
    return r.blockSize1 + r.blockSize2;
}

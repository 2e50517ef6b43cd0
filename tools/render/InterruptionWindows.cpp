#include "Interruption.h"

#include <windows.h>

namespace tolvane::render
{
namespace
{
// The console runs this on a thread of its own; the other threads carry on
// until ExitProcess, so the table's own ordering keeps the paths whole.
BOOL WINAPI endOnConsoleEvent (DWORD event)
{
    watchedFiles().removeAll ([] (const char* path)
    {
        wchar_t wide[WatchedFiles::maxPathBytes];
        if (MultiByteToWideChar (CP_UTF8, 0, path, -1, wide, WatchedFiles::maxPathBytes) > 0)
            DeleteFileW (wide);
    });
    ExitProcess ((UINT) (event == CTRL_C_EVENT ? exitInterrupted : exitTerminated));
    return TRUE;
}
} // namespace

void endRunOnInterruption()
{
    SetConsoleCtrlHandler (endOnConsoleEvent, TRUE);
}
} // namespace tolvane::render

// The bundle's window under Windows' own window manager (Wine's, in the test
// command): opened and closed many times in both modes, it must neither crash
// nor leave windows behind.

#include "host/EditorScreenshot.h"
#include "host/EditorWindow.h"
#include "host/HostFixture.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

using namespace tolvane::host;

namespace
{
// Every top-level window this process owns, hidden ones included (the
// framework keeps a hidden message window and, once used, a tooltip window).
int windowsOfThisProcess()
{
    struct Count
    {
        DWORD process = GetCurrentProcessId();
        int windows = 0;
    } count;
    EnumWindows ([] (HWND w, LPARAM data) -> BOOL
                 {
                     auto& c = *reinterpret_cast<Count*> (data);
                     DWORD owner = 0;
                     GetWindowThreadProcessId (w, &owner);
                     c.windows += owner == c.process ? 1 : 0;
                     return TRUE;
                 },
                 reinterpret_cast<LPARAM> (&count));
    return count.windows;
}
} // namespace

TEST (WindowsWindow, OpensAndClosesManyTimesInBothModesAndLeavesNoWindowBehind)
{
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    struct Mode
    {
        bool advanced;
        int width, height;
    };
    const Mode modes[] = { { false, 980, 720 }, { true, 1180, 880 } };

    // One round first: what the framework creates once and keeps is not a leak.
    for (const auto& m : modes)
    {
        ASSERT_TRUE (setEditorMode (*plugin, m.advanced));
        juce::String error;
        auto window = EditorWindow::open (*plugin, error);
        ASSERT_NE (window, nullptr) << error;
    }
    drainMessages();
    const int before = windowsOfThisProcess();

    constexpr int rounds = 12;
    for (int round = 0; round < rounds; ++round)
        for (const auto& m : modes)
        {
            SCOPED_TRACE ((m.advanced ? "advanced, round " : "common, round ") + std::to_string (round));
            ASSERT_TRUE (setEditorMode (*plugin, m.advanced));
            juce::String error;
            auto window = EditorWindow::open (*plugin, error);
            ASSERT_NE (window, nullptr) << error;
            EXPECT_EQ (window->getSize(), juce::Rectangle<int> (m.width, m.height));
            EXPECT_GT (windowsOfThisProcess(), before); // the window is really on the desktop
        }

    drainMessages();
    EXPECT_EQ (windowsOfThisProcess(), before);
    plugin->releaseResources();
}

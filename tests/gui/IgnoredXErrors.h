#pragma once

namespace gui
{
// While it lives, X errors are ignored instead of ending the process. Without
// a window manager (plain Xvfb) the framework asks the server about atoms that
// do not exist there when a window goes on the desktop, and Xlib's default
// handler exits on the BadAtom reply; with a window manager nothing fails.
class IgnoredXErrors
{
public:
    IgnoredXErrors();
    ~IgnoredXErrors();

    IgnoredXErrors (const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator= (const IgnoredXErrors&) = delete;

private:
    void* previous = nullptr;
};
} // namespace gui

#include "IgnoredXErrors.h"

// Xlib's macros (None, Bool, Status...) clash with the framework's names, so
// Xlib is included here alone.
#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace gui
{
IgnoredXErrors::IgnoredXErrors()
    : previous (reinterpret_cast<void*> (XSetErrorHandler (ignoreError)))
{
}

IgnoredXErrors::~IgnoredXErrors()
{
    XSetErrorHandler (reinterpret_cast<XErrorHandler> (previous));
}
} // namespace gui

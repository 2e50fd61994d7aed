#include "support/XErrorHandling.h"

// Windows has no X server to answer; there the function does nothing.
#ifndef _WIN32

// Kept apart from everything else: Xlib's macros (None, Bool, Status) clash
// with GoogleTest and JUCE.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

void installTestXErrorHandlers()
{
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}

#else

void installTestXErrorHandlers() {}

#endif

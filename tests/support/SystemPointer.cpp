#include "support/SystemPointer.h"

#ifndef _WIN32

// Kept apart from everything else: Xlib's macros (None, Bool, Status) clash
// with GoogleTest and JUCE.
#include <X11/Xlib.h>

void moveSystemPointer (int x, int y)
{
    static Display* const display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XFlush (display);
}

#else

#include <JuceHeader.h>

void moveSystemPointer (int x, int y)
{
    juce::Desktop::setMousePosition ({ x, y });
}

#endif

#include "support/WindowSystemEvents.h"

#ifndef _WIN32

// JUCE's X11 declarations, for its own connection; kept out of the
// precompiled header, as Xlib's macros (None, Bool, Status) clash with
// GoogleTest.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <JuceHeader.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

void deliverWindowSystemEvents()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    {
        // Only what Xlib has already read: whatever is still on the socket
        // makes it readable, and JUCE handles that by itself.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (XEventsQueued (display, QueuedAlready) == 0)
            return;
    }

    // What the socket turning readable would have run: JUCE's handler for its
    // connection, which handles events until none is left.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}

#else

void deliverWindowSystemEvents() {}

#endif

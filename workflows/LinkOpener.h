#pragma once

#include <JuceHeader.h>

// Opens a web address in the user's default browser. The real one asks the
// system; tests install their own, so that no browser ever starts.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;

    // Whether the browser could be started is not reported: nobody acts on it.
    virtual void openLink (const juce::URL& url) = 0;

    // The installed opener, else the system's.
    static LinkOpener& getCurrent();
    // Not owned; nullptr goes back to the system's. Message thread only.
    static void install (LinkOpener* replacement);
};

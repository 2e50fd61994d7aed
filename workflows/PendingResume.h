#pragma once

#include <JuceHeader.h>

#include <functional>

// An interrupted download or upload that can be offered again once its
// device is back. A record counts as stored exactly while resume is set.
struct PendingResume
{
    std::function<void()> resume;
    int remaining = 0;
    juce::String kind;      // "Download" or "Upload"
    juce::String deviceKey; // of the interrupted job's device, whatever device is current when it is stored
};

#pragma once

#include <JuceHeader.h>

// Consecutive failures to open one device's ports. Each device keeps its own
// record, so two broken devices cannot keep resetting each other's count and
// both are passed over once they have failed often enough.
struct FailedConnection
{
    juce::String deviceKey;
    juce::String outputIdentifier;
    int count = 0;
};

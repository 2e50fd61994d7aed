#pragma once

#include <JuceHeader.h>

#include <optional>

// What the user told us about one physical device, keyed by its deviceKey.
struct DeviceLabel
{
    juce::String id;
    juce::String label;
    // The SysEx model id that answered when this port was connected by hand.
    std::optional<juce::uint8> productId;
};

#pragma once

#include <JuceHeader.h>

// One preset slot of the device, 1-based; an empty name means a free slot.
struct DeviceSlot
{
    int32_t slot = 0;
    juce::String name;
    int32_t category = -1;
};

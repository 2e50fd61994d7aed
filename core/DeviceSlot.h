#pragma once

#include <JuceHeader.h>

// One preset slot of the device, 1-based. The device's name list gives a free
// slot an empty name and every preset a name of at least one character: a
// preset named in blanks alone keeps its blanks. So an empty name means a
// free slot, and nothing else does.
struct DeviceSlot
{
    int32_t slot = 0;
    juce::String name;
    int32_t category = -1;

    bool isUsed() const noexcept { return name.isNotEmpty(); }

    // The name a slot takes once a preset has been stored in it: a library
    // preset whose name is blank reads as empty, but the slot now holds it,
    // and the device lists it by the blanks of its name field.
    static juce::String nameOfStoredPreset (const juce::String& presetName, int nameLength)
    {
        return presetName.isNotEmpty() ? presetName : juce::String::repeatedString (" ", juce::jmax (1, nameLength));
    }
};

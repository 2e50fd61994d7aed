#pragma once

#include <JuceHeader.h>

// The constants of one supported model, plus the fields that tie a copy of it
// to one physical device once the device has been found.
struct ModelDescriptor
{
    juce::String name;
    juce::String modelName;
    int32_t slotCount = 360;
    int32_t nameLength = 24;
    int32_t nameOffset = 10;
    juce::StringArray categories;
    juce::uint8 manufacturerId = 0;
    juce::uint8 modelId = 0;
    juce::uint16 usbVendorId = 0;
    juce::uint16 usbProductId = 0;
    int32_t modelIndex = 0;
    juce::uint32 colour = 0;
    juce::uint8 deviceId = 0;
    juce::String outputIdentifier;
    juce::String inputIdentifier;
    juce::String deviceKey;
};

// The preset categories in index order; a dump's category byte indexes it.
extern const juce::StringArray CategoryNames;

// Empty for -1 and for every index past the descriptor's categories.
juce::String getCategoryName (const ModelDescriptor& model, int index);
bool isValidCategory (const ModelDescriptor& model, int index);

#pragma once

#include "core/PresetFile.h"

// The file names of presets in list order, for asserting library order.
inline juce::StringArray fileNamesOf (const juce::Array<LibraryPreset>& presets)
{
    juce::StringArray names;
    for (const auto& p : presets)
        names.add (p.file.getFileName());
    return names;
}

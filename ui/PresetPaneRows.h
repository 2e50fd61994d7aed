#pragma once

#include "core/PresetFile.h"

#include <JuceHeader.h>

class PresetPane;
class PresetPaneSelection;

// A preset pane's rows: the full lists edited one entry at a time as the
// workflows report changes, and the visible rows that the filter rebuilds
// from them. The lists themselves stay the pane's fields, where the
// workflows read them.
class PresetPaneRows
{
public:
    PresetPaneRows (PresetPane& pane, PresetPaneSelection& selection);

    // A search text of only spaces filters nothing.
    bool isFilterActive() const;

    // Rebuilds the visible rows and selects again the rows whose keys were selected.
    void applyFilter();

    void updateDeviceSlot (int slot, const juce::String& name, int category);
    void addLibraryPreset (LibraryPreset preset);
    void removeLibraryPresets (const juce::Array<int>& ids);

private:
    PresetPane& pane;
    PresetPaneSelection& selection;

    JUCE_DECLARE_NON_COPYABLE (PresetPaneRows)
};

#pragma once

#include "core/DeviceSlot.h"
#include "core/ModelDescriptor.h"
#include "core/PresetFile.h"
#include "ui/PresetPane.h"

#include <initializer_list>

// Small inputs for the preset pane tests: models, slot lists, library rows.

ModelDescriptor getTolvane();
ModelDescriptor getLusko();

// Slots 1 to count, all empty.
juce::Array<DeviceSlot> makeEmptySlots (int count);

// Slots 1 to count; slot s holds "Preset s" with category (s - 1) % 19 when
// isUsed (s) says so, else is empty.
juce::Array<DeviceSlot> makeSlots (int count, const std::function<bool (int slot)>& isUsed);

// A library row for a file that need not exist; no extension gets ".syx".
LibraryPreset makePreset (const juce::String& fileName, const juce::String& name, int category = -1);

// "/lib/<n>.syx" rows named "Preset <n>" for n = 1 to count, in that order.
juce::Array<LibraryPreset> makeLibrary (int count);

// Gives the pane its model and size; a device pane is also connected.
void preparePane (PresetPane& pane, const ModelDescriptor& model, int width = 460, int height = 600);

// Puts the text in the search field and filters by it. (The field reports
// typed text asynchronously; this does not wait for that.)
void filterBy (PresetPane& pane, const juce::String& text);

// The keys of the selected rows of a pane, as the pane reports them.
juce::Array<int> selectedKeys (const PresetPane& pane);

// The name each visible row shows.
juce::StringArray visibleNames (const PresetPane& pane);

// Text of an int array for failure messages and comparisons: "1, 2, 3".
juce::String describe (const juce::Array<int>& values);

#pragma once

#include "core/DeviceSlot.h"
#include "core/PresetFile.h"

// Where each preset of an upload goes: presets[i] to slots[i]. Presets past
// the end of slots are not uploaded.
struct UploadPlan
{
    juce::Array<LibraryPreset> presets;
    juce::Array<int> slots;
    juce::Array<int> emptySlots; // offered instead of slots as "Use empty slots"
};

// The tables below are the device's complete slot list: slot s at position s - 1.
// A table without every slot of the model means the device's names are not
// known; no plan targets a slot then, since any of them may hold a preset.
bool isCompleteSlotTable (const juce::Array<DeviceSlot>& table, int slotCount);
juce::Array<int> emptySlotsFrom (const juce::Array<DeviceSlot>& table, int start);
juce::Array<int> consecutiveSlots (int start, int count, int lastSlot);
bool isSlotUsed (const juce::Array<DeviceSlot>& table, int slot);
// How many of the first n target slots hold a preset.
int countOccupiedSlots (const juce::Array<DeviceSlot>& table, const juce::Array<int>& slots, int n);

// No device row selected.
UploadPlan planUploadSlots (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                            bool anyPrefix, int slotCount);
// One or more device rows selected, targets in row order.
UploadPlan planUploadSlotsAt (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                              const juce::Array<int>& targets, bool anyPrefix, int slotCount);
// Presets go back to the slots of their "%03d_" prefixes; unprefixed ones fill
// the free slots no prefix claimed; a repeated prefix is not uploaded.
UploadPlan planUploadSlotsByPrefix (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                                    int slotCount);

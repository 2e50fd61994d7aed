#pragma once

#include "core/DeviceSlot.h"
#include "core/ModelDescriptor.h"

// The names and categories of a device's slots, 1 to slotCount. Read on the
// message thread and filled from the MIDI input thread, so every operation
// holds the table's lock for its whole duration.
class DeviceSlotTable
{
public:
    // Keeps a pointer to the owner's descriptor, which must outlive the table.
    explicit DeviceSlotTable (const ModelDescriptor& model);

    juce::Array<DeviceSlot> getSlots() const;

    void clearAll();
    // Numbers outside 1 to slotCount are ignored.
    void clearSlots (const juce::Array<int>& slotNumbers);
    void setSlot (int slot, const juce::String& name, int category);
    // Categories stay as they are.
    void setNames (const juce::Array<int>& slotNumbers, const juce::StringArray& names);

    // A complete name list replaces the whole table: a slot no entry names ends up empty.
    void applyNameList (const juce::Array<DeviceSlot>& entries);

private:
    bool isInRange (int slot) const noexcept { return slot >= 1 && slot <= slots.size(); }
    void assign (int slot, const juce::String& name, int category);

    const ModelDescriptor* model;
    juce::Array<DeviceSlot> slots;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (DeviceSlotTable)
};

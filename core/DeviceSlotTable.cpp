/*
 * Holds one DeviceSlot per slot, where slot n sits at index n minus 1, and every call after
 * construction takes the lock for its whole work. Writers check the number with isInRange and then
 * go through assign, which alone decides whether a category is kept; setNames writes names only.
 */
#include "core/DeviceSlotTable.h"

DeviceSlotTable::DeviceSlotTable (const ModelDescriptor& descriptor) : model (&descriptor)
{
    // A negative slotCount gives an empty table, in which no slot number is in range.
    const int count = juce::jmax (0, model->slotCount);
    slots.ensureStorageAllocated (count);
    for (int i = 0; i < count; ++i)
        slots.add ({ i + 1, {}, -1 });
}

juce::Array<DeviceSlot> DeviceSlotTable::getSlots() const
{
    const juce::ScopedLock sl (lock);
    return slots;
}

void DeviceSlotTable::clearAll()
{
    const juce::ScopedLock sl (lock);
    for (auto& s : slots)
    {
        s.name = {};
        s.category = -1;
    }
}

void DeviceSlotTable::clearSlots (const juce::Array<int>& slotNumbers)
{
    const juce::ScopedLock sl (lock);
    for (auto slot : slotNumbers)
        if (isInRange (slot))
            assign (slot, {}, -1);
}

void DeviceSlotTable::setSlot (int slot, const juce::String& name, int category)
{
    const juce::ScopedLock sl (lock);
    if (isInRange (slot))
        assign (slot, name, category);
}

void DeviceSlotTable::setNames (const juce::Array<int>& slotNumbers, const juce::StringArray& names)
{
    const juce::ScopedLock sl (lock);
    const int count = juce::jmin (slotNumbers.size(), names.size());
    for (int i = 0; i < count; ++i)
        if (isInRange (slotNumbers[i]))
            slots.getReference (slotNumbers[i] - 1).name = names[i];
}

void DeviceSlotTable::applyNameList (const juce::Array<DeviceSlot>& entries)
{
    const juce::ScopedLock sl (lock);
    for (auto& s : slots)
    {
        s.name = {};
        s.category = -1;
    }
    for (const auto& e : entries)
        if (isInRange (e.slot))
            assign (e.slot, e.name, e.category);
}

void DeviceSlotTable::assign (int slot, const juce::String& name, int category)
{
    auto& s = slots.getReference (slot - 1);
    s.name = name;
    // An empty name marks a free slot, so it never keeps a category, and a category the model
    // rejects also becomes -1: setSlot (3, "", 5) leaves slot 3 with category -1.
    s.category = name.isEmpty() || ! isValidCategory (*model, category) ? -1 : category;
}

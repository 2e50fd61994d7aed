/*
 * Chooses which device slots receive which library presets. In each UploadPlan presets and slots
 * pair by position; presets past the last slot get none. Without a complete slot table every
 * planner returns the presets with no slots. isSlotUsed reads entry slot-1 as that slot, so the
 * table is expected in slot order.
 */
#include "core/UploadPlanning.h"

bool isCompleteSlotTable (const juce::Array<DeviceSlot>& table, int slotCount)
{
    // Complete means one entry for each slot.
    return slotCount > 0 && table.size() == slotCount;
}

juce::Array<int> emptySlotsFrom (const juce::Array<DeviceSlot>& table, int start)
{
    juce::Array<int> slots;
    for (const auto& entry : table)
        if (entry.slot >= start && ! entry.isUsed())
            slots.add (entry.slot);
    return slots;
}

juce::Array<int> consecutiveSlots (int start, int count, int lastSlot)
{
    juce::Array<int> slots;
    for (int i = 0; i < count && start + i <= lastSlot; ++i)
        slots.add (start + i);
    return slots;
}

bool isSlotUsed (const juce::Array<DeviceSlot>& table, int slot)
{
    // A slot outside the table counts as free.
    return slot >= 1 && slot <= table.size() && table.getReference (slot - 1).isUsed();
}

int countOccupiedSlots (const juce::Array<DeviceSlot>& table, const juce::Array<int>& slots, int n)
{
    int used = 0;
    // Only the first n slots of the list are counted.
    for (int i = 0; i < juce::jmin (n, slots.size()); ++i)
        if (isSlotUsed (table, slots[i]))
            ++used;
    return used;
}

UploadPlan planUploadSlots (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                            bool anyPrefix, int slotCount)
{
    UploadPlan plan;
    plan.presets = presets;
    if (! isCompleteSlotTable (table, slotCount))
        return plan;

    // Prefix mode replaces the whole plan, presets reordered to match their slots.
    if (anyPrefix)
        plan = planUploadSlotsByPrefix (table, presets, slotCount);
    else
        plan.slots = emptySlotsFrom (table, 1);
    plan.emptySlots = emptySlotsFrom (table, 1);
    return plan;
}

UploadPlan planUploadSlotsAt (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                              const juce::Array<int>& selectedTargets, bool anyPrefix, int slotCount)
{
    UploadPlan plan;
    plan.presets = presets;

    // A target named twice would receive two presets, the second overwriting the first.
    juce::Array<int> targets;
    for (const auto t : selectedTargets)
        targets.addIfNotAlreadyThere (t);
    if (targets.isEmpty() || ! isCompleteSlotTable (table, slotCount))
        return plan; // nothing chosen or nothing known, nothing to upload

    if (targets.size() == 1)
    {
        const auto t = targets.getFirst();
        // A used target, or any prefix, fills consecutive slots from the target, overwriting:
        // target 10 with 3 presets gives 10, 11, 12, and target 359 of 360 gives only 359 and 360.
        // A free target takes free slots from it on.
        if (anyPrefix || isSlotUsed (table, t))
            plan.slots = consecutiveSlots (t, presets.size(), slotCount);
        else
            plan.slots = emptySlotsFrom (table, t);
    }
    else
    {
        // Targets keep the order given; presets beyond them go to free slots after the last target
        // listed.
        plan.slots = targets;
        // Likewise a free slot that is also a target; that happens only when targets are not ascending.
        for (const auto slot : emptySlotsFrom (table, targets.getLast() + 1))
            if (! targets.contains (slot))
                plan.slots.add (slot);
    }

    // Free slots are reported from the first target on.
    plan.emptySlots = emptySlotsFrom (table, targets.getFirst());
    return plan;
}

UploadPlan planUploadSlotsByPrefix (const juce::Array<DeviceSlot>& table, const juce::Array<LibraryPreset>& presets,
                                    int slotCount)
{
    UploadPlan plan;
    if (! isCompleteSlotTable (table, slotCount))
    {
        plan.presets = presets;
        return plan;
    }

    juce::Array<int> claimed;
    juce::Array<LibraryPreset> unprefixed;
    juce::Array<LibraryPreset> duplicates;

    for (const auto& preset : presets)
    {
        // -1 is taken as no prefix.
        const auto p = parseSlotPrefix (preset.file, slotCount);
        if (p == -1)
            unprefixed.add (preset);
        else if (claimed.contains (p))
            duplicates.add (preset);
        else
        {
            // The first preset naming a slot takes it; later ones become duplicates.
            claimed.add (p);
            plan.presets.add (preset);
            plan.slots.add (p);
        }
    }

    auto free = emptySlotsFrom (table, 1);
    free.removeValuesIn (claimed);

    for (int j = 0; j < unprefixed.size(); ++j)
    {
        plan.presets.add (unprefixed.getReference (j));
        // Unprefixed presets beyond the free slots get no slot.
        if (j < free.size())
            plan.slots.add (free[j]);
    }

    // Duplicates come last and never get a slot: the slots number at most the prefixed and
    // unprefixed presets before them.
    plan.presets.addArray (duplicates);
    return plan;
}

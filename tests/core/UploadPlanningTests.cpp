/*
 * Tests the upload planners against synthetic 360-slot device tables, where slot s sits at index
 * s-1 and an empty name marks a free slot. The helpers build full tables, preset lists and int
 * arrays. Each test then runs a planner and checks three things in its plan: the slots the presets
 * go to, the empty slots, and the order of the presets. It also checks whether any planned slot is
 * occupied, which decides whether the overwrite prompt shows. The last test checks that a table
 * missing any slot yields no slots at all while the presets stay in the plan.
 */
#include "core/UploadPlanning.h"
#include "support/PresetFileNames.h"
#include "support/PresetPaneFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace
{
// Every table built here has this many slots, and every planner gets it as the upper bound. For
// example, a target of 359 with three presets only reaches 360.
constexpr int slotCount = 360;

// A full table in which only the listed slots are free, or only the listed slots are used.
juce::Array<DeviceSlot> tableWithFree (std::initializer_list<int> free)
{
    juce::Array<DeviceSlot> table;
    for (int s = 1; s <= slotCount; ++s)
        table.add ({ s, "Used " + juce::String (s), 1 });
    for (const auto s : free)
        table.getReference (s - 1).name = {};
    return table;
}

// This is the mirror of tableWithFree: every slot starts with an empty name and only the listed
// slots get a name.
juce::Array<DeviceSlot> tableWithUsed (std::initializer_list<int> used)
{
    juce::Array<DeviceSlot> table;
    for (int s = 1; s <= slotCount; ++s)
        table.add ({ s, {}, -1 });
    for (const auto s : used)
        table.getReference (s - 1).name = "Used";
    return table;
}

juce::Array<LibraryPreset> presetsNamed (std::initializer_list<const char*> fileNames)
{
    juce::Array<LibraryPreset> presets;
    for (const auto* f : fileNames)
        presets.add ({ 0, juce::File ("/library").getChildFile (f), juce::File (juce::String ("/") + f).getFileNameWithoutExtension(), -1 });
    return presets;
}


// This wraps the braces in a juce::Array so that EXPECT_EQ compares like types with the planners'
// results.
juce::Array<int> ints (std::initializer_list<int> values) { return juce::Array<int> (values); }

// The slots the presets actually go to: a plan may list more than there are presets.
juce::Array<int> firstN (const juce::Array<int>& slots, int n)
{
    juce::Array<int> head;
    // If n exceeds the size, the whole list is returned. For example, slots {10, 11, 12, 14} with
    // n = 3 give {10, 11, 12}.
    for (int i = 0; i < juce::jmin (n, slots.size()); ++i)
        head.add (slots[i]);
    return head;
}

int occupiedOf (const juce::Array<DeviceSlot>& table, const UploadPlan& plan)
{
    // Only the slots the presets actually reach are counted, so a nonzero result means the
    // overwrite prompt would show.
    return countOccupiedSlots (table, plan.slots, juce::jmin (plan.presets.size(), plan.slots.size()));
}
} // namespace

TEST (UploadPlanning, SlotHelpers)
{
    const auto table = tableWithUsed ({ 1, 2, 5 });

    // Used slots 1 and 2 are skipped, so the list starts at 3 and holds 360 - 3 free slots.
    EXPECT_EQ (emptySlotsFrom (table, 1).getFirst(), 3);
    EXPECT_EQ (emptySlotsFrom (table, 1).size(), slotCount - 3);
    // The start slot itself is included when it is free, but skipped when used, as 5 is in the
    // next check.
    EXPECT_EQ (emptySlotsFrom (table, 4).getFirst(), 4);
    EXPECT_EQ (emptySlotsFrom (table, 5).getFirst(), 6);
    EXPECT_TRUE (emptySlotsFrom (table, 361).isEmpty());

    // The run is cut at the slot count, so 359 with three slots gives only 359 and 360, and a
    // count of 0 gives nothing.
    EXPECT_EQ (consecutiveSlots (10, 3, slotCount), ints ({ 10, 11, 12 }));
    EXPECT_EQ (consecutiveSlots (359, 3, slotCount), ints ({ 359, 360 }));
    EXPECT_TRUE (consecutiveSlots (10, 0, slotCount).isEmpty());

    EXPECT_TRUE (isSlotUsed (table, 1));
    EXPECT_FALSE (isSlotUsed (table, 3));
    // Slot numbers outside 1..360, and any slot of an empty table, count as unused.
    EXPECT_FALSE (isSlotUsed (table, 0));
    EXPECT_FALSE (isSlotUsed (table, -1));
    EXPECT_FALSE (isSlotUsed (table, 361));
    EXPECT_FALSE (isSlotUsed ({}, 1));

    // Only the first n entries are examined: 1, 3 and 5 give two used slots. With n beyond the
    // list's size, all four entries count, and 1, 5 and 2 give three.
    EXPECT_EQ (countOccupiedSlots (table, ints ({ 1, 3, 5, 2 }), 3), 2);
    EXPECT_EQ (countOccupiedSlots (table, ints ({ 1, 3, 5, 2 }), 10), 3);
    EXPECT_EQ (countOccupiedSlots (table, ints ({ 1, 2 }), 0), 0);
    EXPECT_EQ (countOccupiedSlots (table, {}, 5), 0);
}

TEST (UploadPlanning, Plans)
{
    struct Case
    {
        const char* what;
        juce::Array<DeviceSlot> table;
        juce::Array<LibraryPreset> presets;
        juce::Array<int> targets; // empty: no device row selected
        juce::Array<int> slots;      // the first of them, one per preset at most
        juce::Array<int> emptySlots; // likewise
        juce::StringArray order;  // upload order of the presets' files
        bool asks;                // the occupied-slot prompt is shown
    };

    const auto abcd = presetsNamed ({ "a.syx", "b.syx", "c.syx", "d.syx" });
    const auto abc = presetsNamed ({ "a.syx", "b.syx", "c.syx" });
    const auto prefixed = presetsNamed ({ "005_a.syx", "005_b.syx", "007_c.syx", "x.syx" });
    const auto prefixedThree = presetsNamed ({ "001_a.syx", "002_b.syx", "003_c.syx" });

    // In the prefix case, 005_a takes slot 5 and 007_c takes slot 7, and x falls to free slot 1.
    // 005_b repeats the prefix 005 and is ordered last with no slot. Slot 5 is used, so the prompt
    // shows.
    const Case cases[] = {
        { "no target fills free slots from 1", tableWithFree ({ 3, 4, 9 }), abcd, {}, ints ({ 3, 4, 9 }), ints ({ 3, 4, 9 }),
          { "a.syx", "b.syx", "c.syx", "d.syx" }, false },
        { "no target on a full device", tableWithFree ({}), abc, {}, {}, {}, { "a.syx", "b.syx", "c.syx" }, false },
        { "no target, prefixes honoured first", tableWithFree ({ 1, 7 }), prefixed, {}, ints ({ 5, 7, 1 }), ints ({ 1, 7 }),
          { "005_a.syx", "007_c.syx", "x.syx", "005_b.syx" }, true },
        { "one free target takes free slots from it", tableWithUsed ({ 11 }), abc, ints ({ 10 }), ints ({ 10, 12, 13 }),
          ints ({ 10, 12, 13 }), { "a.syx", "b.syx", "c.syx" }, false },
        { "one used target goes on consecutively", tableWithUsed ({ 10 }), abc, ints ({ 10 }), ints ({ 10, 11, 12 }),
          ints ({ 11, 12, 13 }), { "a.syx", "b.syx", "c.syx" }, true },
        { "one used target overwrites what follows", tableWithUsed ({ 10, 11, 12 }), abc, ints ({ 10 }), ints ({ 10, 11, 12 }),
          ints ({ 13, 14, 15 }), { "a.syx", "b.syx", "c.syx" }, true },
        { "one target with prefixes stops at the last slot", tableWithUsed ({}), prefixedThree, ints ({ 359 }), ints ({ 359, 360 }),
          ints ({ 359, 360 }), { "001_a.syx", "002_b.syx", "003_c.syx" }, false },
        { "two targets then free slots after the last", tableWithUsed ({ 13 }), abcd, ints ({ 10, 11 }), ints ({ 10, 11, 12, 14 }),
          ints ({ 10, 11, 12, 14 }), { "a.syx", "b.syx", "c.syx", "d.syx" }, false },
        { "used targets are taken as chosen", tableWithUsed ({ 20, 30 }), abc, ints ({ 20, 30 }), ints ({ 20, 30, 31 }),
          ints ({ 21, 22, 23 }), { "a.syx", "b.syx", "c.syx" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A preset counts as prefixed when parseSlotPrefix finds a slot number in its file name,
        // meaning a result other than -1.
        const bool anyPrefix = std::any_of (c.presets.begin(), c.presets.end(),
                                            [] (const LibraryPreset& p) { return parseSlotPrefix (p.file, slotCount) != -1; });
        // An empty target list stands for no selected row, so the whole-device planner runs
        // instead of the targeted one.
        const auto plan = c.targets.isEmpty() ? planUploadSlots (c.table, c.presets, anyPrefix, slotCount)
                                              : planUploadSlotsAt (c.table, c.presets, c.targets, anyPrefix, slotCount);

        // Plans may list more slots than there are presets, so only the slots actually filled are
        // compared.
        EXPECT_EQ (firstN (plan.slots, plan.presets.size()), c.slots);
        EXPECT_EQ (firstN (plan.emptySlots, plan.presets.size()), c.emptySlots);
        EXPECT_EQ (fileNamesOf (plan.presets), c.order);
        EXPECT_EQ (occupiedOf (c.table, plan) > 0, c.asks);
    }
}

// Free slots 2 and 5 lie below target 10 and are ignored. The targets come first, 11 even though
// it is used, followed by free slots after the last target: 12, then 200.
TEST (UploadPlanning, EmptySlotsForTargetsIgnoreFreeSlotsBelowTheFirstTarget)
{
    const auto table = tableWithFree ({ 2, 5, 10, 12, 200 });
    const auto plan = planUploadSlotsAt (table, presetsNamed ({ "a.syx", "b.syx" }), ints ({ 10, 11 }), false, slotCount);
    EXPECT_EQ (plan.emptySlots, ints ({ 10, 12, 200 }));
    EXPECT_EQ (plan.slots, ints ({ 10, 11, 12, 200 }));
}

TEST (UploadPlanning, ByPrefixLeavesClaimedSlotsToTheirOwners)
{
    // 003 claims a free slot, so the unprefixed presets must not take it.
    const auto table = tableWithFree ({ 1, 3, 4 });
    // 003_x moves to the front and takes slot 3. p and q take the remaining free slots 1 and 4,
    // and r is left without a slot.
    const auto plan = planUploadSlotsByPrefix (table, presetsNamed ({ "p.syx", "003_x.syx", "q.syx", "r.syx" }), slotCount);

    EXPECT_EQ (fileNamesOf (plan.presets), juce::StringArray ({ "003_x.syx", "p.syx", "q.syx", "r.syx" }));
    EXPECT_EQ (plan.slots, ints ({ 3, 1, 4 }));
    EXPECT_TRUE (plan.emptySlots.isEmpty());
}

// The targets keep their chosen order, 12 then 10. Filling then continues at 11 and skips 12
// because a preset already goes there.
TEST (UploadPlanning, TargetsOutOfOrderNeverGetOneSlotTwice)
{
    const auto table = tableWithUsed ({});
    const auto plan = planUploadSlotsAt (table, presetsNamed ({ "a.syx", "b.syx", "c.syx", "d.syx" }), ints ({ 12, 10 }),
                                         false, slotCount);
    ASSERT_GE (plan.slots.size(), 4);
    EXPECT_EQ (plan.slots[0], 12);
    EXPECT_EQ (plan.slots[1], 10);
    EXPECT_EQ (plan.slots[2], 11);
    EXPECT_EQ (plan.slots[3], 13) << "12 is already a target";
}

TEST (UploadPlanning, NoTargetsPlansNothing)
{
    // With no targets, the presets are kept but no slot is planned.
    const auto plan = planUploadSlotsAt (tableWithUsed ({}), presetsNamed ({ "a.syx" }), {}, false, slotCount);
    EXPECT_EQ (plan.presets.size(), 1);
    EXPECT_TRUE (plan.slots.isEmpty());
    EXPECT_TRUE (plan.emptySlots.isEmpty());
}

// Whatever the targets, no slot may receive two presets.
TEST (UploadPlanning, RepeatedTargetsNeverGetOneSlotTwice)
{
    struct Case
    {
        const char* what;
        juce::Array<DeviceSlot> table;
        juce::Array<int> targets;
        juce::Array<int> slots; // for four presets
    };
    // In the last case, the repeats of 12 and 10 are dropped. Filling then gives 11, skips 12
    // (already planned) and 13 (used), and ends at 14.
    const Case cases[] = {
        { "one free target twice", tableWithUsed ({}), ints ({ 10, 10 }), ints ({ 10, 11, 12, 13 }) },
        { "one used target twice", tableWithUsed ({ 10 }), ints ({ 10, 10 }), ints ({ 10, 11, 12, 13 }) },
        { "a target again after another", tableWithUsed ({}), ints ({ 10, 11, 10 }), ints ({ 10, 11, 12, 13 }) },
        { "out of order and repeated", tableWithUsed ({ 13 }), ints ({ 12, 10, 12, 10 }), ints ({ 12, 10, 11, 14 }) },
    };
    const auto presets = presetsNamed ({ "a.syx", "b.syx", "c.syx", "d.syx" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto plan = planUploadSlotsAt (c.table, presets, c.targets, false, slotCount);
        const auto used = firstN (plan.slots, presets.size());
        EXPECT_EQ (used, c.slots);
        // Both lists are checked whole, not just their heads; indexOf returns the first position,
        // so any repeat shows as a mismatch.
        for (const auto& slots : { plan.slots, plan.emptySlots })
            for (int i = 0; i < slots.size(); ++i)
                EXPECT_EQ (slots.indexOf (slots[i]), i) << "slot " << slots[i] << " planned twice";
    }
}

// A device whose name list never arrived has slots of unknown content: a
// plan into them could overwrite presets without asking, so there is none.
TEST (UploadPlanning, ATableWithoutEverySlotPlansNoTarget)
{
    auto partial = tableWithUsed ({});
    // This removes indices 100 to 359, leaving a table of only 100 slots.
    partial.removeRange (100, 260);
    const juce::Array<DeviceSlot> tables[] = { {}, partial };
    const auto prefixed = presetsNamed ({ "005_a.syx", "007_b.syx", "c.syx" });

    for (const auto& table : tables)
    {
        SCOPED_TRACE (table.size());
        EXPECT_FALSE (isCompleteSlotTable (table, slotCount));
        // Every planner is tried, with and without prefixes and targets, and each must refuse to
        // plan.
        for (const auto& plan : { planUploadSlots (table, prefixed, true, slotCount), planUploadSlots (table, prefixed, false, slotCount),
                                  planUploadSlotsByPrefix (table, prefixed, slotCount),
                                  planUploadSlotsAt (table, prefixed, ints ({ 5 }), true, slotCount),
                                  planUploadSlotsAt (table, prefixed, ints ({ 5, 9 }), false, slotCount) })
        {
            EXPECT_EQ (plan.presets.size(), 3) << "the presets stay, to be reported as not uploaded";
            EXPECT_TRUE (plan.slots.isEmpty()) << describe (plan.slots);
            EXPECT_TRUE (plan.emptySlots.isEmpty()) << describe (plan.emptySlots);
        }
    }
    // A table holding every slot, even with all of them free, counts as complete.
    EXPECT_TRUE (isCompleteSlotTable (tableWithUsed ({}), slotCount));
}

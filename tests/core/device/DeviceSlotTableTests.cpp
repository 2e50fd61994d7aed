/*
 * Checks DeviceSlotTable for the first supported model: it starts with one empty entry per slot,
 * numbered from 1, and its setters skip slot numbers out of range, such as 0, -5 and 361. A
 * category is kept only on a named slot and only from 0 to 18; otherwise it reads -1. The fixture
 * builds a fresh table for each test and reads entries through a 1-based helper.
 */
#include "core/DeviceSlotTable.h"
#include "core/SupportedModels.h"

#include <gtest/gtest.h>

namespace
{
class DeviceSlotTableTest : public ::testing::Test
{
protected:
    // Maps a 1-based slot number to index slot - 1 with no bounds check, so callers pass only 1 to
    // slotCount.
    DeviceSlot slotAt (int slot) const { return table.getSlots()[slot - 1]; }

    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    DeviceSlotTable table { model };
};
} // namespace

TEST_F (DeviceSlotTableTest, StartsWithEveryEmptySlotInOrder)
{
    const auto slots = table.getSlots();
    ASSERT_EQ (slots.size(), model.slotCount);
    for (int i = 0; i < slots.size(); ++i)
    {
        EXPECT_EQ (slots[i].slot, i + 1);
        EXPECT_TRUE (slots[i].name.isEmpty());
        EXPECT_EQ (slots[i].category, -1);
    }
}

TEST_F (DeviceSlotTableTest, SetSlotKeepsOnlyValidCategoriesOfNamedSlots)
{
    struct Case { int slot; const char* name; int category; const char* expectedName; int expectedCategory; };
    // Category 19 is past the last valid one and becomes -1, and an empty name drops even the
    // valid category 5.
    const Case cases[] = {
        { 1, "Pad", 2, "Pad", 2 },
        { 2, "Chord", 18, "Chord", 18 },
        { 3, "Lead", 19, "Lead", -1 },
        { 4, "Lead", -1, "Lead", -1 },
        { 5, "", 5, "", -1 },
        { 360, "Last", 0, "Last", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        table.setSlot (c.slot, c.name, c.category);
        EXPECT_EQ (slotAt (c.slot).name, juce::String (c.expectedName));
        EXPECT_EQ (slotAt (c.slot).category, c.expectedCategory);
    }

    // Out-of-range writes must leave every name as it was, so the whole table is compared before
    // and after.
    const auto before = table.getSlots();
    table.setSlot (0, "Zero", 1);
    table.setSlot (361, "Beyond", 1);
    table.setSlot (-5, "Negative", 1);
    const auto after = table.getSlots();
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ (after[i].name, before[i].name);
}

TEST_F (DeviceSlotTableTest, ClearSlotsEmptiesOnlyListedSlotsInRange)
{
    for (int slot = 1; slot <= model.slotCount; ++slot)
        table.setSlot (slot, "Name", 3);

    // Only 5 is in range; 0 and 361 are skipped without touching any neighbour.
    table.clearSlots ({ 0, 5, 361 });

    for (const auto& s : table.getSlots())
    {
        SCOPED_TRACE (s.slot);
        EXPECT_EQ (s.name.isEmpty(), s.slot == 5);
        EXPECT_EQ (s.category, s.slot == 5 ? -1 : 3);
    }
}

TEST_F (DeviceSlotTableTest, SetNamesPairsSlotsWithNamesAndKeepsCategories)
{
    table.setSlot (10, "Old", 4);
    table.setSlot (12, "Kept", 6);

    // Three slots but two names: pairing stops at the shorter list, so slot 12 keeps "Kept". Slot
    // 11 reads -1 because its category was never set.
    table.setNames ({ 10, 11, 12 }, { "New", "Other" });

    EXPECT_EQ (slotAt (10).name, "New");
    EXPECT_EQ (slotAt (10).category, 4);
    EXPECT_EQ (slotAt (11).name, "Other");
    EXPECT_EQ (slotAt (11).category, -1);
    EXPECT_EQ (slotAt (12).name, "Kept");

    // 0 and 361 are skipped yet still use up "A" and "B", so pairing is by position and slot 13
    // gets "C".
    table.setNames ({ 0, 361, 13 }, { "A", "B", "C" });
    EXPECT_EQ (slotAt (13).name, "C");
}

TEST_F (DeviceSlotTableTest, ApplyNameListReplacesTheWholeTable)
{
    for (int slot = 1; slot <= model.slotCount; ++slot)
        table.setSlot (slot, "Before", 1);

    juce::Array<DeviceSlot> entries;
    for (int slot = 1; slot <= model.slotCount; ++slot)
        if (slot != 7)
            entries.add ({ slot, "Entry " + juce::String (slot), slot % 19 });
    entries.add ({ 361, "Beyond", 1 });
    entries.add ({ 0, "Zero", 1 });
    // Index 1 holds slot 2 and index 2 holds slot 3, so these set an empty name with category 5
    // and a name with the invalid category 19.
    entries.set (1, { 2, "", 5 });
    entries.set (2, { 3, "Bad category", 19 });

    table.applyNameList (entries);

    // Slot 7 was left out of the list, so replacing the whole table empties it even though it held
    // "Before".
    EXPECT_TRUE (slotAt (7).name.isEmpty());
    EXPECT_EQ (slotAt (7).category, -1);
    EXPECT_EQ (slotAt (2).category, -1);
    EXPECT_EQ (slotAt (3).name, "Bad category");
    EXPECT_EQ (slotAt (3).category, -1);
    EXPECT_EQ (slotAt (1).name, "Entry 1");
    EXPECT_EQ (slotAt (1).category, 1);
    EXPECT_EQ (slotAt (360).name, "Entry 360");
    // The entries for 361 and 0 add no rows.
    EXPECT_EQ (table.getSlots().size(), model.slotCount);
}

TEST_F (DeviceSlotTableTest, ClearAllEmptiesEverySlot)
{
    table.setSlot (1, "One", 1);
    table.setSlot (360, "Last", 2);
    table.clearAll();
    for (const auto& s : table.getSlots())
    {
        EXPECT_TRUE (s.name.isEmpty());
        EXPECT_EQ (s.category, -1);
    }
}

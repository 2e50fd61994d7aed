/*
 * Checks how a preset pane narrows its rows by search text and category, and what happens to the
 * selection and the change callback when the rows are rebuilt. Each test works on a Device pane
 * holding nine named slots, some with blank names and some without a category. The shown names are
 * read back through fixture helpers. Category box ids are the category index plus two, so id 1
 * means no category filter.
 */
#include "ui/PresetPane.h"

#include "support/PresetPaneFixtures.h"
#include "support/RealMouse.h"

#include <gtest/gtest.h>

namespace
{
// Numbers the slots from 1 in list order, so the nine entries below become slots 1 to 9; an entry
// with category -1 has no category.
juce::Array<DeviceSlot> namedSlots (std::initializer_list<std::pair<const char*, int>> entries)
{
    juce::Array<DeviceSlot> slots;
    int number = 0;
    for (const auto& [name, category] : entries)
        slots.add ({ ++number, name, category });
    return slots;
}

struct FilterFixture : ::testing::Test
{
    FilterFixture()
    {
        preparePane (device, getTolvane());
        // Blank names at slots 2 and 6 and the category-less Lead at slot 7 check that such rows
        // show with no filter but drop out under a category.
        device.setDeviceSlots (namedSlots ({ { "Pad 1", 4 }, { "", -1 }, { "Warm PAD", 5 }, { "Bass", 1 },
                                             { "Spadework", 4 }, { "", -1 }, { "Lead", -1 }, { "Organ", 4 },
                                             { "Piano", 0 } }));
        // Counts each selection report, so the tests can check for exactly one report per rebuild.
        device.onSelectionChanged = [this] { ++reports; };
    }

    // Index 4 becomes box id 6; the synchronous notification makes the pane filter at once, with
    // no filterBy call needed.
    void chooseCategory (int index) { device.categoryBox.setSelectedId (index + 2, juce::sendNotificationSync); }

    PresetPane device { PresetPane::Kind::Device };
    int reports = 0;
};
} // namespace

TEST_F (FilterFixture, ByTextAndCategory)
{
    struct Case
    {
        const char* text;
        int category; // -1 for all
        const char* shown;
    };
    // Matching is case-insensitive and by substring, so Spadework matches "pad". The text is
    // trimmed, and blank text filters nothing. A category combined with text must satisfy both.
    const Case cases[] = {
        { "pad", -1, "Pad 1, Warm PAD, Spadework" },
        { "PAD", -1, "Pad 1, Warm PAD, Spadework" },
        { "  pAd ", -1, "Pad 1, Warm PAD, Spadework" },
        { "", -1, "Pad 1, , Warm PAD, Bass, Spadework, , Lead, Organ, Piano" },
        { "   ", -1, "Pad 1, , Warm PAD, Bass, Spadework, , Lead, Organ, Piano" },
        { "", 4, "Pad 1, Spadework, Organ" },
        { "pad", 4, "Pad 1, Spadework" },
        { "", 0, "Piano" },
        { "zzz", -1, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " / " + juce::String (c.category));
        // dontSendNotification only sets the box; the category takes effect together with the text
        // in the filterBy call that follows.
        device.categoryBox.setSelectedId (c.category + 2, juce::dontSendNotification);
        filterBy (device, c.text);
        EXPECT_EQ (visibleNames (device).joinIntoString (", "), c.shown);
    }
}

TEST_F (FilterFixture, LibraryRowsWithoutCategoryDropOutUnderACategory)
{
    PresetPane library (PresetPane::Kind::Library);
    preparePane (library, getTolvane());
    // Category 77 is outside the box's range, so under category 3 both it and the -1 preset drop
    // out; with no category filter all three show.
    library.setLibraryPresets ({ makePreset ("a", "Keys A", 3), makePreset ("b", "Keys B", -1), makePreset ("c", "Keys C", 77) });
    library.categoryBox.setSelectedId (3 + 2, juce::sendNotificationSync);
    EXPECT_EQ (visibleNames (library).joinIntoString (", "), "Keys A");
    library.categoryBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (library.getNumRows(), 3) << "an out-of-range category still shows without a category filter";
}

TEST_F (FilterFixture, ABlankNamedLibraryPresetStaysUnderItsCategory)
{
    // A name field of spaces reads as an empty name; the file is still a preset of its category.
    PresetPane library (PresetPane::Kind::Library);
    preparePane (library, getTolvane());
    library.setLibraryPresets ({ makePreset ("blank", "", 3), makePreset ("keys", "Keys", 3), makePreset ("bass", "Bass", 1) });

    struct Case
    {
        const char* text;
        int category; // -1 for all
        int rows;
    };
    const Case cases[] = { { "", 3, 2 }, { "", 1, 1 }, { "", -1, 3 }, { "keys", 3, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " / " + juce::String (c.category));
        library.categoryBox.setSelectedId (c.category + 2, juce::dontSendNotification);
        filterBy (library, c.text);
        EXPECT_EQ (library.getNumRows(), c.rows);
    }
}

TEST_F (FilterFixture, SelectionFollowsKeysThroughRebuilds)
{
    // Row 4 is slot 5, because slots are numbered from 1.
    device.list.selectRow (4);                   // slot 5, Spadework
    // The third argument false keeps slot 5 selected, so the selection is slots 5 and 9.
    device.list.selectRow (8, false, false);     // slot 9, Piano
    filterBy (device, "pad");
    EXPECT_EQ (describe (device.getSelectedSlots()), "5") << "a hidden row drops out of the selection";
    // Under "pad" the rows are Pad 1, Warm PAD and Spadework, so slot 5 sits at row 2.
    EXPECT_EQ (device.list.getSelectedRow (0), 2) << "slot 5 is the third row shown";

    filterBy (device, "");
    EXPECT_EQ (describe (device.getSelectedSlots()), "5") << "clearing the filter does not bring slot 9 back";

    // A new name list keeps the selection by slot number.
    device.setDeviceSlots (makeSlots (9, [] (int) { return true; }));
    EXPECT_EQ (describe (device.getSelectedSlots()), "5");
}

TEST_F (FilterFixture, EveryRebuildReportsOnce)
{
    // Row 0 is Pad 1, which still shows under "pad", so the rebuild deselects it internally and
    // reselects it.
    device.list.selectRow (0);
    reports = 0;
    filterBy (device, "pad");
    EXPECT_EQ (reports, 1) << "not for the deselection inside the rebuild";

    reports = 0;
    filterBy (device, "pad");
    EXPECT_EQ (reports, 1) << "also when nothing changed";

    reports = 0;
    // Index 4 is box id 6; only Pad 1 and Spadework are in category 4 and also contain "pad".
    chooseCategory (4);
    EXPECT_EQ (reports, 1) << "choosing a category filters";
    EXPECT_EQ (visibleNames (device).joinIntoString (", "), "Pad 1, Spadework");
}

TEST_F (FilterFixture, TypingFilters)
{
    device.searchField.editor.setText ("org", true);
    // The text is set through the editor with notification, so the test polls until one row
    // remains rather than assuming the filter has already run.
    ASSERT_TRUE (RealMouse::waitFor ([this] { return device.getNumRows() == 1; }));
    EXPECT_EQ (visibleNames (device).joinIntoString (", "), "Organ");
}

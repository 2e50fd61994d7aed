/*
 * Tests PresetPane in its library and device kinds by calling its setters and then reading its
 * rows, ids, selection, combo box items, timer and public fields directly. The two fixtures
 * prepare a pane with the same model and count every onSelectionChanged call. Tests clear that
 * counter before the step they check, so they can tell whether a setter rebuilt the rows. The
 * device fixture fills 360 slots with only the odd ones used, and many expected counts rest on
 * that split. Support helpers build presets and slots and turn id or slot lists into
 * comma-separated text for comparison.
 */
#include "ui/PresetPane.h"

#include "support/PresetPaneFixtures.h"
#include "support/PresetFileNames.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
struct LibraryPaneFixture : ::testing::Test
{
    LibraryPaneFixture()
    {
        preparePane (pane, getTolvane());
        // The handler is set after preparePane, so reports raised during setup are never counted.
        pane.onSelectionChanged = [this] { ++selectionReports; };
    }

    PresetPane pane { PresetPane::Kind::Library };
    int selectionReports = 0;
};

struct DevicePaneFixture : ::testing::Test
{
    DevicePaneFixture()
    {
        preparePane (pane, getTolvane());
        // Half of the 360 slots hold presets, so the pane reports 180 used slots, and any run of
        // rows has its empty slots at the even numbers.
        pane.setDeviceSlots (makeSlots (360, [] (int s) { return s % 2 == 1; })); // odd slots used
        pane.onSelectionChanged = [this] { ++selectionReports; };
    }

    PresetPane pane { PresetPane::Kind::Device };
    int selectionReports = 0;
};

// Copies each preset's id in list order, so that describe can compare whole id sequences as one
// string.
juce::Array<int> idsOf (const juce::Array<LibraryPreset>& presets)
{
    juce::Array<int> ids;
    for (const auto& p : presets)
        ids.add (p.id);
    return ids;
}
} // namespace

// A pane that has never had a model still has one selected "Category: All" item with id 1, three
// slot digits, no name filter, 36 px rows and no running timer.
TEST (PresetPaneState, StartsWithoutAModel)
{
    PresetPane device (PresetPane::Kind::Device);
    EXPECT_EQ (device.categoryBox.getNumItems(), 1);
    EXPECT_EQ (device.categoryBox.getItemText (0), "Category: All");
    EXPECT_EQ (device.categoryBox.getSelectedId(), 1);
    EXPECT_EQ (device.slotDigits, 3);
    EXPECT_EQ (device.renameEditor.getInputFilter(), nullptr);
    EXPECT_EQ (device.list.getRowHeight(), 36);
    // The folder button counts as absent only if it is neither showing nor a child of the device
    // pane.
    EXPECT_FALSE (device.dirButton.isShowing() || device.getIndexOfChildComponent (&device.dirButton) >= 0)
        << "only the library pane has the folder button";
    EXPECT_FALSE (device.isTimerRunning());

    PresetPane library (PresetPane::Kind::Library);
    EXPECT_GE (library.getIndexOfChildComponent (&library.dirButton), 0);
    EXPECT_FALSE (library.renameEditor.isVisible());
}

TEST (PresetPaneState, ModelSetsDigitsCategoriesAndNameLimit)
{
    struct Case
    {
        int slotCount, digits;
    };
    // The digit count follows the decimal width of the slot count: 99 gives 2, 360 gives 3 and
    // 1000 gives 4, while zero slots still get 1 digit.
    for (const auto& c : { Case { 360, 3 }, Case { 99, 2 }, Case { 1000, 4 }, Case { 0, 1 } })
    {
        SCOPED_TRACE (c.slotCount);
        auto model = getTolvane();
        model.slotCount = c.slotCount;
        PresetPane pane (PresetPane::Kind::Device);
        pane.setDeviceModel (model);
        EXPECT_EQ (pane.slotDigits, c.digits);
    }

    PresetPane pane (PresetPane::Kind::Device);
    auto model = getTolvane();
    // This category becomes blank, so the item count drops by one and the "All" item makes up the
    // difference.
    model.categories.set (3, {}); // an unnamed category gets no item
    pane.setDeviceModel (model);
    // One "All" item plus every named category; with one category blank, the total equals
    // categories.size().
    EXPECT_EQ (pane.categoryBox.getNumItems(), model.categories.size());
    // Category items take the id index + 2, so blank index 3 would have been id 5 and index 4 is
    // id 6.
    EXPECT_EQ (pane.categoryBox.getItemId (1), 2);
    EXPECT_EQ (pane.categoryBox.indexOfItemId (5), -1);
    EXPECT_EQ (pane.categoryBox.getItemText (pane.categoryBox.indexOfItemId (6)), model.categories[4]);
    EXPECT_NE (pane.renameEditor.getInputFilter(), nullptr);
}

TEST (PresetPaneState, CategoryChoiceSurvivesOnlyTheSameModel)
{
    PresetPane pane (PresetPane::Kind::Device);
    pane.setDeviceModel (getTolvane());
    // The notification is synchronous, so the pane has handled the choice before the model is set
    // again.
    pane.categoryBox.setSelectedId (6, juce::sendNotificationSync);

    pane.setDeviceModel (getTolvane());
    EXPECT_EQ (pane.categoryBox.getSelectedId(), 6) << "reconnecting the same model keeps the category";

    pane.setDeviceModel (getLusko());
    EXPECT_EQ (pane.categoryBox.getSelectedId(), 1) << "another model starts at all categories";
}

// Ids come from a counter that only grows. A second scan of the same three files yields 3, 4 and
// 5, and a preset added after id 5 is removed gets 6.
TEST_F (LibraryPaneFixture, IdsAreNeverReused)
{
    const auto three = juce::Array<LibraryPreset> { makePreset ("a", "A"), makePreset ("b", "B"), makePreset ("c", "C") };
    pane.setLibraryPresets (three);
    EXPECT_EQ (describe (idsOf (pane.allLibrary)), "0, 1, 2");

    pane.list.selectRow (1);
    pane.setLibraryPresets (three);
    EXPECT_EQ (describe (idsOf (pane.allLibrary)), "3, 4, 5");
    // Selection follows ids, so the row selected before the rescan matches no new row.
    EXPECT_EQ (pane.getSelectedRowCount(), 0) << "a new scan's rows are new rows, whatever their files";

    pane.removeLibraryPresets ({ 5 });
    pane.addLibraryPreset (makePreset ("c", "C"));
    EXPECT_EQ (describe (idsOf (pane.allLibrary)), "3, 4, 6");
}

TEST_F (LibraryPaneFixture, AddedPresetTakesItsPlaceInLibraryOrder)
{
    struct Case
    {
        const char* file;
        const char* name;
        const char* expectedOrder;
    };
    // Each added file lands in its sorted place among the others, with letter case ignored:
    // "Alpha" goes before "Brass" and "Zither" after "pad".
    const Case cases[] = {
        { "007_Seven", "Seven", "001_One.syx, 007_Seven.syx, 010_Ten.syx, Brass.syx, pad.syx" },
        // Where file names ignore letter case, "Pad.syx" is the file "pad.syx" was.
        { "Pad", "PAD", juce::File::areFileNamesCaseSensitive() ? "001_One.syx, 010_Ten.syx, Brass.syx, Pad.syx, pad.syx"
                                                                 : "001_One.syx, 010_Ten.syx, Brass.syx, Pad.syx" },
        { "Zither", "Zither", "001_One.syx, 010_Ten.syx, Brass.syx, pad.syx, Zither.syx" },
        { "Alpha", "Alpha", "001_One.syx, 010_Ten.syx, Alpha.syx, Brass.syx, pad.syx" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        // Every case starts from a fresh scan of the same four files, so no case depends on the
        // one before it.
        pane.setLibraryPresets ({ makePreset ("001_One", "One"), makePreset ("010_Ten", "Ten"),
                                  makePreset ("Brass", "Brass"), makePreset ("pad", "pad") });
        pane.addLibraryPreset (makePreset (c.file, c.name));
        EXPECT_EQ (fileNamesOf (pane.allLibrary).joinIntoString (", "), c.expectedOrder);
        // No search text is set, so the visible list must match the full list in the same order.
        EXPECT_EQ (fileNamesOf (pane.visibleLibrary).joinIntoString (", "), c.expectedOrder);
    }
}

TEST_F (LibraryPaneFixture, AddedPresetReplacesTheRowOfItsFileOnly)
{
    pane.setLibraryPresets ({ makePreset ("Pads", "Pads"), makePreset ("Strings", "Strings") });
    pane.list.selectRow (0);
    const auto oldId = pane.allLibrary[0].id;

    pane.addLibraryPreset (makePreset ("Pads", "Pads"));
    ASSERT_EQ (pane.allLibrary.size(), 2) << "the same file replaces its row";
    // The row is replaced by the same file, but it still gets a fresh id from the counter.
    EXPECT_NE (pane.allLibrary[0].id, oldId);
    EXPECT_EQ (pane.getSelectedRowCount(), 0) << "the new row has a new id, so it is not selected";

    // A name differing only in letter case is another file where names are
    // case-sensitive; replacing its row would hide a file that is there.
    pane.addLibraryPreset (makePreset ("pads", "pads"));
    // With case-sensitive names, "pads" is added as a third row; otherwise it replaces the "Pads"
    // row.
    const auto expected = juce::File::areFileNamesCaseSensitive() ? 3 : 2;
    EXPECT_EQ (pane.allLibrary.size(), expected) << fileNamesOf (pane.allLibrary).joinIntoString (", ");
}

TEST_F (LibraryPaneFixture, RemovingPresets)
{
    pane.setLibraryPresets (makeLibrary (5));
    // setLibraryPresets may report a selection change, so the counter is cleared to count only
    // what the removals cause.
    selectionReports = 0;

    pane.removeLibraryPresets ({});
    EXPECT_EQ (selectionReports, 0) << "an empty removal rebuilds nothing";

    pane.list.selectRow (4);
    selectionReports = 0;
    // The five presets have ids 0 to 4, so ids 1 and 3 are "Preset 2" and "Preset 4". Id 99
    // matches nothing and is skipped. The selected row with id 4 survives the removal, and one
    // rebuild is reported.
    pane.removeLibraryPresets ({ 1, 3, 99 });
    EXPECT_EQ (visibleNames (pane).joinIntoString (", "), "Preset 1, Preset 3, Preset 5");
    EXPECT_EQ (describe (pane.getSelectedLibraryIds()), "4");
    EXPECT_EQ (selectionReports, 1);
}

TEST (PresetPaneState, EachKindIgnoresTheOtherKindsEdits)
{
    PresetPane device (PresetPane::Kind::Device);
    preparePane (device, getTolvane());
    device.setDeviceSlots (makeEmptySlots (3));
    // A device pane drops library edits, so its library stays empty and its three slot rows stay
    // as they were.
    device.addLibraryPreset (makePreset ("a", "A"));
    device.removeLibraryPresets ({ 0 });
    EXPECT_TRUE (device.allLibrary.isEmpty());
    EXPECT_EQ (device.getNumRows(), 3);

    PresetPane library (PresetPane::Kind::Library);
    preparePane (library, getTolvane());
    library.setDeviceSlots (makeEmptySlots (3));
    // Slot numbers start at 1, so slot 2 is allSlots[1]; the library pane leaves it unnamed.
    library.updateDeviceSlot (2, "Changed", 1);
    EXPECT_TRUE (library.allSlots[1].name.isEmpty());
}

TEST_F (DevicePaneFixture, UpdatingOneSlot)
{
    // Spaces in the search field are no filter: the row changes in place.
    filterBy (pane, "   ");
    selectionReports = 0;
    // Slot 2 is in index 1 of both the full and the visible lists, because whitespace alone
    // filters nothing out.
    pane.updateDeviceSlot (2, "Fresh", 4);
    EXPECT_EQ (pane.allSlots[1].name, "Fresh");
    EXPECT_EQ (pane.visibleSlots[1].name, "Fresh");
    EXPECT_EQ (pane.visibleSlots[1].category, 4);
    EXPECT_EQ (selectionReports, 0) << "no rebuild without a filter";

    // With a filter the rows are rebuilt, so a slot that now matches shows.
    filterBy (pane, "Newcomer");
    // No slot is named "Newcomer" yet, so the filter leaves no rows.
    EXPECT_EQ (pane.getNumRows(), 0);
    selectionReports = 0;
    pane.updateDeviceSlot (4, "Newcomer", 0);
    EXPECT_EQ (visibleNames (pane).joinIntoString (","), "Newcomer");
    EXPECT_EQ (selectionReports, 1);

    // A slot number beyond the 360 slots is ignored, and the list keeps its size.
    pane.updateDeviceSlot (999, "Nowhere", 0);
    EXPECT_EQ (pane.allSlots.size(), 360);
}

TEST_F (DevicePaneFixture, SelectionQueriesCountEmptyRowsOnlyAsRows)
{
    // Slots 2 and 4 are empty, so four rows are selected but only slots 1 and 3 hold presets.
    pane.list.selectRangeOfRows (0, 3); // slots 1 to 4, two of them empty
    EXPECT_EQ (describe (pane.getSelectedSlots()), "1, 2, 3, 4");
    EXPECT_EQ (pane.getSelectedRowCount(), 4);
    EXPECT_EQ (pane.getSelectedPresetCount(), 2);
    // The used count covers the whole device, not just the selection: 180 of 360.
    EXPECT_EQ (pane.getUsedSlotCount(), 180);
    EXPECT_TRUE (pane.getSelectedLibraryIds().isEmpty());
}

TEST_F (DevicePaneFixture, SelectingSlotRanges)
{
    struct Case
    {
        int slot, count;
        const char* expected;
    };
    // A range is clipped at slot 360, so 355 with count 10 stops after six slots. A count of zero,
    // or a start past 360, selects nothing and still replaces the earlier selection.
    const Case cases[] = { { 355, 10, "355, 356, 357, 358, 359, 360" },
                           { 10, 3, "10, 11, 12" },
                           { 360, 1, "360" },
                           { 5, 0, "" },
                           { 361, 2, "" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        // Row 100 is selected before each case to show that every range replaces the current
        // selection.
        pane.list.selectRow (100);
        const auto viewY = pane.list.getViewport()->getViewPositionY();
        pane.selectSlotRange (c.slot, c.count);
        EXPECT_EQ (describe (pane.getSelectedSlots()), c.expected);
        // The view position is compared before and after, because selecting a range must not
        // scroll the list.
        EXPECT_EQ (pane.list.getViewport()->getViewPositionY(), viewY) << "no scrolling";
    }

    // Under a filter, rows are the slots shown, not the slot numbers.
    filterBy (pane, "Preset");
    pane.selectSlotRange (355, 10);
    // The filter hides the empty even slots, so only 355, 357 and 359 of that range can be
    // selected.
    EXPECT_EQ (describe (pane.getSelectedSlots()), "355, 357, 359");
}

TEST_F (DevicePaneFixture, ShowSlotSelectsOnlyWhenItMustScroll)
{
    pane.list.selectRow (1);
    pane.list.selectRow (2, false, false);
    // The row for slot 3 is already fully in view, so the two-row selection stays.
    pane.showSlot (3);
    EXPECT_EQ (describe (pane.getSelectedSlots()), "2, 3") << "a wholly visible row keeps the selection";

    pane.showSlot (300);
    EXPECT_EQ (describe (pane.getSelectedSlots()), "300");
    // Slot 300 is row 299; its position relative to the visible area must lie inside the list's
    // height, which shows that it was scrolled into view.
    const auto top = pane.list.getRowPosition (299, true);
    EXPECT_GE (top.getY(), 0);
    EXPECT_LE (top.getBottom(), pane.list.getHeight());

    pane.selectSlot (7);
    EXPECT_EQ (describe (pane.getSelectedSlots()), "7");
}

TEST_F (DevicePaneFixture, SelectAllUsedAndRestoreDrag)
{
    filterBy (pane, "Preset 1"); // 1, 11, 13, 15, ...
    selectionReports = 0;
    pane.selectAllUsedSlots();
    // Every row shown under this filter holds a preset, so all shown rows are selected.
    EXPECT_EQ (pane.getSelectedPresetCount(), pane.getNumRows());
    EXPECT_EQ (pane.getSelectedSlots()[0], 1);
    EXPECT_GE (selectionReports, 1);

    // dragSlots holds slot numbers. Slot 2 is hidden by the filter, and 400 does not exist, so
    // only 13 and 15 can be restored.
    pane.dragSlots = { 13, 2, 15, 400 };
    pane.restoreDragSelection();
    EXPECT_EQ (describe (pane.getSelectedSlots()), "13, 15") << "only the captured keys still shown";
}

TEST_F (DevicePaneFixture, ConnectionAndLoadingDecideWhatShows)
{
    struct Case
    {
        ConnectionState state;
        bool loading, listVisible, spinning;
    };
    // In these cases the list shows only in state 1 when nothing is loading, and the spinner timer
    // runs exactly when loading is set.
    const Case cases[] = { { 1, false, true, false }, { 1, true, false, true }, { 2, false, false, false },
                           { 0, true, false, true }, { 0, false, false, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.state) + (c.loading ? " loading" : ""));
        pane.setConnectionState (c.state);
        pane.setLoading (c.loading);
        EXPECT_EQ (pane.list.isVisible(), c.listVisible);
        EXPECT_EQ (pane.isTimerRunning(), c.spinning);
    }

    pane.setConnectionState (1);
    pane.setLoading (true);
    // One tick adds 0.22 to the angle: 6.2 + 0.22 = 6.42, which is past a full turn, so 2π is
    // subtracted to give about 0.137.
    pane.spinnerAngle = 6.2f;
    pane.timerCallback();
    EXPECT_NEAR (pane.spinnerAngle, 6.42f - juce::MathConstants<float>::twoPi, 1.0e-4f);
    pane.setLoading (false);
    // When loading stops, the angle goes back to zero, so the next spinner starts from the top.
    EXPECT_EQ (pane.spinnerAngle, 0.0f);

    pane.list.selectRow (4);
    pane.beginRename (4);
    ASSERT_TRUE (pane.renaming);
    // Leaving state 1 must also end the rename that was started on row 4.
    pane.setConnectionState (2);
    EXPECT_EQ (pane.getSelectedRowCount(), 0) << "leaving the connected state deselects";
    EXPECT_FALSE (pane.renaming);
}

TEST_F (DevicePaneFixture, DeviceMessageRepaintsOnlyOnChange)
{
    RepaintCounter repaints (pane);
    // An empty message on a fresh pane changes nothing, so nothing is repainted.
    pane.setDeviceMessage ({}, {});
    EXPECT_EQ (repaints.getCount(), 0);
    pane.setDeviceMessage ("Busy", "Elsewhere");
    EXPECT_EQ (repaints.getCount(), 1);
    pane.setDeviceMessage ("Busy", "Elsewhere");
    // Neither repeating the same message nor these two setters cause another repaint here.
    pane.setConnectionState (1);
    pane.setLoading (false);
    EXPECT_EQ (repaints.getCount(), 1);
}

TEST_F (LibraryPaneFixture, FoldersShowOnTheButton)
{
    // The third argument is stored as firstCustomFolderIndex, and the current folder is written on
    // the button.
    pane.setLibraryFolders ({ "/a", "/b" }, "/b", 1);
    EXPECT_EQ (pane.dirButton.getText(), "/b");
    EXPECT_EQ (pane.currentFolder, "/b");
    EXPECT_EQ (pane.firstCustomFolderIndex, 1);

    // With no current folder, the button shows a prompt instead.
    pane.setLibraryFolders ({}, {}, 0);
    EXPECT_EQ (pane.dirButton.getText(), "Choose folder...");
}

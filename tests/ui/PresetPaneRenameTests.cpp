/*
 * Exercises the pane's inline rename: which clicks open it, what ends it with or without a report
 * through onRenameRequested, where its single editor sits, and how the row menu turns a selection
 * into items and results into requests. ClickFixture holds a 40-slot device pane with slot 3 empty
 * and a six-preset library, and both log their renames in renamed. click mimics the list's order
 * of calls: selection first, then listBoxItemClicked. Rename keys are slot numbers for the device
 * and preset ids for the library, so device row 4 renames slot 5.
 */
#include "ui/PresetPane.h"

#include "support/PresetPaneFixtures.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
struct Renamed
{
    // The slot number of a device row or the preset id of a library row.
    int key;
    juce::String name;
};

struct ClickFixture : ::testing::Test
{
    ClickFixture()
    {
        preparePane (device, getTolvane());
        device.setDeviceSlots (makeSlots (40, [] (int s) { return s != 3; })); // slot 3 empty
        device.onRenameRequested = [this] (int key, juce::String name) { renamed.push_back ({ key, name }); };

        preparePane (library, getTolvane());
        library.setLibraryPresets (makeLibrary (6));
        library.onRenameRequested = [this] (int key, juce::String name) { renamed.push_back ({ key, name }); };
    }

    // As the list reports a click: after it has selected the row.
    void click (PresetPane& pane, int row, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                bool dragged = false)
    {
        // A click without shift, ctrl, alt or command selects its row first, as the list would;
        // right clicks count as plain clicks here.
        if (! mods.isAnyModifierKeyDown() && ! pane.list.isRowSelected (row))
            pane.list.selectRow (row);
        // The event is a single click at (20, 10); dragged marks a press that moved before its
        // release.
        pane.listBoxItemClicked (row, makeMouseEvent (pane.list, { 20.0f, 10.0f }, mods, { 20.0f, 10.0f }, 1, dragged));
    }

    PresetPane device { PresetPane::Kind::Device };
    PresetPane library { PresetPane::Kind::Library };
    std::vector<Renamed> renamed;
};

juce::String menuText (const juce::PopupMenu& menu)
{
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            items.add ("--");
        else
            items.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (off)"));
    }
    return items.joinIntoString ("; ");
}
} // namespace

TEST_F (ClickFixture, ClickingASelectedRowAgainOpensTheRename)
{
    click (device, 4);
    EXPECT_FALSE (device.renaming) << "the first click only selects";
    click (device, 4);
    EXPECT_TRUE (device.renaming);
    EXPECT_EQ (device.renameKey, 5);
    // Opening the rename clears the remembered click row.
    EXPECT_EQ (device.lastClickedRow, -1);
}

TEST_F (ClickFixture, WhatBreaksTheClickAgainRule)
{
    struct Case
    {
        const char* what;
        std::function<void (ClickFixture&)> between;
    };
    // Each case runs between two clicks on row 4. "another row" selects row 4 again afterwards, so
    // only the click on row 6 differs. "a selection change" ends with the same selection it began
    // with, yet it still breaks the rule.
    const Case cases[] = {
        { "another row", [] (ClickFixture& f) { f.click (f.device, 6); f.device.list.selectRow (4); } },
        { "a selection change", [] (ClickFixture& f) { f.device.list.selectRow (7, false, false); f.device.list.deselectRow (7); } },
        { "a right click", [] (ClickFixture& f) { f.click (f.device, 4, juce::ModifierKeys::rightButtonModifier); } },
        { "a shift click", [] (ClickFixture& f) { f.click (f.device, 4, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)); } },
        { "a filter", [] (ClickFixture& f) { filterBy (f.device, ""); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Ends any open rename and clears the selection, so each case starts fresh.
        device.cancelRename();
        device.list.deselectAllRows();
        click (device, 4);
        c.between (*this);
        click (device, 4);
        EXPECT_FALSE (device.renaming);
    }
}

TEST_F (ClickFixture, RowsThatNeverRename)
{
    // Row 2 is slot 3, the empty one.
    click (device, 2);
    click (device, 2);
    EXPECT_FALSE (device.renaming) << "an empty slot";

    device.list.selectRow (4);
    device.list.selectRow (5, false, false);
    click (device, 4);
    click (device, 4);
    EXPECT_FALSE (device.renaming) << "one of several selected rows";

    // The 40 rows are numbered 0 to 39, so 40 and -1 name no row.
    device.beginRename (40);
    device.beginRename (-1);
    EXPECT_FALSE (device.renaming) << "rows that are not shown";
}

TEST_F (ClickFixture, APressThatMovedIsNoClick)
{
    click (device, 4);
    // A release after a drag neither opens the rename nor counts as the first click.
    click (device, 4, juce::ModifierKeys::leftButtonModifier, true);
    EXPECT_FALSE (device.renaming) << "a drag released on the selected row";
    click (device, 4);
    EXPECT_FALSE (device.renaming) << "and the drag did not count as the first click either";
    click (device, 4);
    EXPECT_TRUE (device.renaming);
}

TEST_F (ClickFixture, RenameCommitsOnlyAChangedName)
{
    struct Case
    {
        const char* typed;
        bool reported;
        const char* name;
    };
    // The typed text is trimmed and then compared with "Preset 5". A trailing space gives the same
    // name and is not reported, and blank text is dropped. Leading spaces are trimmed before the
    // report, and a change of case alone counts as a new name.
    const Case cases[] = { { "Preset 5", false, "" },      { "Preset 5 ", false, "" }, { "  Preset Five", true, "Preset Five" },
                           { "   ", false, "" },            { "preset 5", true, "preset 5" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        renamed.clear();
        device.beginRename (4);
        EXPECT_EQ (device.renameEditor.getText(), "Preset 5");
        device.renameEditor.setText (c.typed, false);
        // The return key commits the rename.
        device.renameEditor.onReturnKey();
        EXPECT_FALSE (device.renaming);
        EXPECT_FALSE (device.renameEditor.isVisible());
        ASSERT_EQ (renamed.size(), c.reported ? 1u : 0u);
        if (c.reported)
        {
            EXPECT_EQ (renamed[0].key, 5);
            EXPECT_EQ (renamed[0].name, c.name);
        }
    }
}

TEST_F (ClickFixture, RenameOfALibraryRowReportsItsId)
{
    library.beginRename (2);
    library.renameEditor.setText ("Brand New", false);
    library.commitRename();
    ASSERT_EQ (renamed.size(), 1u);
    // The report carries the preset id of the third shown row, not the row number.
    EXPECT_EQ (renamed[0].key, library.visibleLibrary[2].id);
}

TEST_F (ClickFixture, WhatEndsARenameWithoutReport)
{
    struct Case
    {
        const char* what;
        std::function<void (ClickFixture&)> end;
    };
    // Escape, a resize, a new slot list, going offline and a write to the slot being renamed (slot
    // 5, row 4) each end the rename with no report.
    const Case cases[] = {
        { "escape", [] (ClickFixture& f) { f.device.renameEditor.onEscapeKey(); } },
        { "resize", [] (ClickFixture& f) { f.device.setSize (500, 500); } },
        { "new slots", [] (ClickFixture& f) { f.device.setDeviceSlots (makeSlots (40, [] (int) { return true; })); } },
        { "offline", [] (ClickFixture& f) { f.device.setConnectionState (0); } },
        { "its slot written", [] (ClickFixture& f) { f.device.updateDeviceSlot (5, "Uploaded", 2); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reconnects first, since the offline case leaves the pane in state 0.
        device.setConnectionState (1);
        renamed.clear();
        device.beginRename (4);
        device.renameEditor.setText ("Changed", false);
        c.end (*this);
        EXPECT_FALSE (device.renaming);
        EXPECT_FALSE (device.renameEditor.isVisible());
        EXPECT_TRUE (renamed.empty());
    }
}

TEST_F (ClickFixture, ARenameOutlivesAnotherSlotWrittenAndCommitsToItsOwn)
{
    device.beginRename (4);
    device.renameEditor.setText ("Changed", false);
    // Slot 6 is a different slot, so the rename on slot 5 stays open.
    device.updateDeviceSlot (6, "Uploaded", 2);
    ASSERT_TRUE (device.renaming);
    device.commitRename();
    ASSERT_EQ (renamed.size(), 1u);
    EXPECT_EQ (renamed[0].key, 5);
}

TEST_F (ClickFixture, ScrollingCommitsTheRename)
{
    device.beginRename (1);
    device.renameEditor.setText ("Scrolled Away", false);
    // Scrolling commits the rename rather than cancelling it.
    device.list.getViewport()->setViewPosition (0, 200);
    EXPECT_FALSE (device.renaming);
    ASSERT_EQ (renamed.size(), 1u);
    EXPECT_EQ (renamed[0].name, "Scrolled Away");
}

TEST_F (ClickFixture, RenameEditorSitsOverTheNameAndLimitsInput)
{
    // Scrolled down by 72 pixels, which is two rows.
    device.list.getViewport()->setViewPosition (0, 72);
    device.beginRename (4);
    const auto bounds = device.renameEditor.getBounds();
    // The name column's x: list x + 14 margin + 30 slot column + 11 gap, which is 56 for a list at
    // x 1. The editor starts 5 pixels left of it, at 51.
    const auto nameX = device.list.getX() + 14 + 30 + 11;
    EXPECT_EQ (bounds.getX(), nameX - 5);
    // Row 4's top is list y + 144, less the 72 pixel scroll.
    EXPECT_EQ (bounds.getY(), device.list.getY() + 4 * 36 - 72);
    EXPECT_EQ (bounds.getHeight(), 36);
    // The editor ends at least 110 pixels short of the list's right edge, clear of the category
    // column.
    EXPECT_LT (bounds.getRight(), device.list.getRight() - 110) << "clear of the category column";

    device.renameEditor.setText ({}, false);
    // The é and the tab are dropped and the rest is cut to 24 characters: "Caf ~ " is 6
    // characters, followed by 18 digits.
    device.renameEditor.insertTextAtCaret (juce::String::fromUTF8 ("Caf\xc3\xa9 \t~ 1234567890123456789012345"));
    EXPECT_EQ (device.renameEditor.getText(), "Caf ~ 123456789012345678") << "24 characters from space to tilde";

    // The second rename moves the one editor.
    device.beginRename (6);
    EXPECT_EQ (device.renameKey, 7);
    // The same editor moves to row 6: list y + 216 - 72.
    EXPECT_EQ (device.renameEditor.getY(), device.list.getY() + 6 * 36 - 72);
}

TEST_F (ClickFixture, RowMenuFitsTheSelection)
{
    struct Case
    {
        bool libraryPane;
        std::vector<int> rows;
        const char* menu;
    };
    // Rename and delete count only filled slots: rows 2 and 4 hold one filled slot, so Rename is
    // on and the delete item is singular. Menu ids are 1 for delete, 2 for rename, 3 for save as
    // and 4 for export. One library file enables rename and save as, and two enable export.
    const Case cases[] = {
        { false, { 2 }, "" },
        { false, { 2, 4 }, "2 Rename; --; 1 Delete preset" },
        { false, { 0, 1, 3 }, "2 Rename (off); --; 1 Delete 3 presets" },
        { true, { 1 }, "2 Rename; 3 Save as...; 4 Export as a bank... (off); --; 1 Delete file" },
        { true, { 1, 2 }, "2 Rename (off); 3 Save as... (off); 4 Export as a bank...; --; 1 Delete 2 files" },
    };
    for (const auto& c : cases)
    {
        auto& pane = c.libraryPane ? library : device;
        pane.list.deselectAllRows();
        for (auto row : c.rows)
            pane.list.selectRow (row, false, false);
        EXPECT_EQ (menuText (pane.buildRowMenu()), c.menu);
    }
}

TEST_F (ClickFixture, RowMenuResultsBecomeRequests)
{
    juce::StringArray requests;
    library.onDeleteRequested = [&] { requests.add ("delete"); };
    library.onSaveAsRequested = [&] (int id) { requests.add ("save " + juce::String (id)); };
    library.onExportRequested = [&] { requests.add ("export"); };

    const auto id = library.visibleLibrary[2].id;
    // Result 0, a dismissed menu, sends nothing; 1, 3 and 4 send delete, save as with the id, and
    // export.
    for (auto result : { 0, 1, 3, 4 })
        library.handleRowMenuResult (result, id);
    EXPECT_EQ (requests.joinIntoString (", "), "delete, save " + juce::String (id) + ", export");

    // Result 2 opens the rename on the row whose key is passed in.
    library.handleRowMenuResult (2, id);
    EXPECT_TRUE (library.renaming);
    EXPECT_EQ (library.renameKey, id);

    device.onDeleteRequested = [&] { requests.add ("delete key"); };
    device.list.selectRow (3);
    // Row 3 is a filled slot, and the Delete key in the list sends the same delete request as the
    // menu.
    device.list.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (requests.contains ("delete key"));
}

TEST_F (ClickFixture, RowMenuRenameFindsItsRowByKeyAfterTheRowsChanged)
{
    struct Case
    {
        const char* what;
        bool libraryPane;
        std::function<void (ClickFixture&)> meanwhile;
        bool opens;
        const char* name;
    };
    // The menu keeps its row's key, so rename finds the row by key. Rows added or shown above
    // still let it open with the row's own name, while a removed or hidden row opens nothing.
    const Case cases[] = {
        { "a row added above", true, [] (ClickFixture& f) { f.library.addLibraryPreset (makePreset ("0", "Arp")); }, true, "Preset 3" },
        { "the row removed", true, [] (ClickFixture& f) { f.library.removeLibraryPresets ({ f.library.visibleLibrary[2].id }); }, false, "" },
        { "a row shown above by the filter", false, [] (ClickFixture& f) { filterBy (f.device, ""); }, true, "Preset 11" },
        { "the row hidden by the filter", false, [] (ClickFixture& f) { filterBy (f.device, "Preset 2"); }, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device.cancelRename();
        library.cancelRename();
        // Restores six presets and the "Preset 1" filter, so every case starts from the same rows.
        library.setLibraryPresets (makeLibrary (6));
        filterBy (device, "Preset 1");
        auto& pane = c.libraryPane ? library : device;

        // The menu opened on the third row, whose key it keeps.
        const auto key = c.libraryPane ? pane.visibleLibrary[2].id : pane.visibleSlots[2].slot;
        c.meanwhile (*this);
        pane.handleRowMenuResult (2, key);

        EXPECT_EQ (pane.renaming, c.opens);
        if (c.opens)
        {
            EXPECT_EQ (pane.renameKey, key);
            EXPECT_EQ (pane.renameOriginalName, c.name);
        }
    }
}

/*
 * Drives the editor through its bench to check how drops and the row menu tie the two panes
 * together. The fixture connects the editor, fills the device pane with 360 named slots and the
 * library pane with five rows that have no files behind them. Each drop case resets the selections
 * before it runs, so one case cannot leak into the next. The rename test builds its own bench over
 * real files.
 */
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct DropFixture : ::testing::Test
{
    DropFixture()
    {
        bench.getEditor().setConnectionState (1);
        bench.devicePane().setDeviceSlots (makeSlots (360));
        bench.libraryPane().setLibraryPresets (makeLibraryRows (5));
    }

    // Held from construction, because members are built before the constructor body sets the
    // connection state by hand, and an early tick could replace that state.
    EditorBench bench { EditorBench::ConnectionTimer::held };
};
} // namespace

TEST_F (DropFixture, DeviceRowsDroppedOnTheLibraryBringBackTheDraggedSelectionOnlyForTheirOwnDescription)
{
    for (const auto* description : { "preset:device", "preset:library", "files" })
    {
        SCOPED_TRACE (description);
        bench.devicePane().deselectAll();
        selectRows (bench.devicePane(), { 0 });
        bench.devicePane().dragSlots = { 4, 5, 6 };

        bench.libraryPane().onItemsDropped (description, -1);
        // Only a drop described as coming from the device pane brings back its dragged slots 4 to
        // 6. The other descriptions leave the single selection, row 0, which is slot 1 because
        // slots are numbered from 1.
        const auto expected = juce::String (description) == "preset:device" ? juce::Array<int> { 4, 5, 6 } : juce::Array<int> { 1 };
        EXPECT_EQ (bench.devicePane().getSelectedSlots(), expected);
    }
}

TEST_F (DropFixture, LibraryRowsDroppedOnADeviceRowSelectAsManySlotsFromThereAsTheListHas)
{
    const auto& library = bench.libraryPane().allLibrary;

    struct Case
    {
        const char* label;
        const char* description;
        int slot;
        juce::Array<int> expectedSlots;
    };
    // Three ids are dragged, so a drop on slot 10 selects 10 to 12. On 359 only 359 and 360 exist,
    // so the run stops at the list's end. A drop off any row, or with another description, leaves
    // row 99 selected, which is slot 100.
    const Case cases[] = {
        { "on the second-to-last row", "preset:library", 359, { 359, 360 } },
        { "in the middle", "preset:library", 10, { 10, 11, 12 } },
        { "where no row is", "preset:library", -1, { 100 } },
        { "another description", "preset:device", 10, { 100 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bench.devicePane().deselectAll();
        selectRows (bench.devicePane(), { 99 });
        bench.libraryPane().deselectAll();
        bench.libraryPane().dragLibraryIds = { library[0].id, library[2].id, library[3].id };

        bench.devicePane().onItemsDropped (c.description, c.slot);
        EXPECT_EQ (bench.devicePane().getSelectedSlots(), c.expectedSlots);
    }
}

TEST (RowMenu, RenameRenamesTheFileItWasOpenedOnThoughADownloadAddedARowAbove)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    auto& pane = bench.libraryPane();
    const juce::File folder (pane.currentFolder);
    EditorBench::writePresetFile (folder, "Bass.syx", "Bass");
    EditorBench::writePresetFile (folder, "Lead.syx", "Lead");
    bench.getEditor().setLibraryFolder (folder.getFullPathName());
    ASSERT_EQ (pane.getNumRows(), 2);

    // Row 1 is Lead when the menu opens, and the rename has to follow that file rather than
    // whatever row 1 holds later.
    bench.rightClick (pane.list, pane.list.getRowPosition (1, true).getCentre());
    ASSERT_TRUE (bench.waitUntil ([&] { return ! bench.readMenu().empty(); }, "the row menu"));

    // A downloaded preset lands while the menu is open, one row above "Lead".
    const auto arp = EditorBench::writePresetFile (folder, "Arp.syx", "Arp");
    pane.addLibraryPreset ({ 0, arp, "Arp", -1 });

    ASSERT_TRUE (bench.pickMenuItem ("Rename"));
    ASSERT_TRUE (pane.renaming);
    EXPECT_EQ (pane.renameOriginalName, "Lead");
    pane.renameEditor.setText ("Solo", false);
    pane.commitRename();

    EXPECT_TRUE (folder.getChildFile ("Solo.syx").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Bass.syx").existsAsFile()) << "the row that slid under the menu keeps its file";
    EXPECT_FALSE (folder.getChildFile ("Lead.syx").existsAsFile());
}

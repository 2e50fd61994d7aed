/*
 * Drives the editor through an EditorBench whose connection timer is held, so each test sets the
 * connection state, device slots and selections by hand and reads back the transfer buttons,
 * capacity meter, connection pill and status line. The fixture fills the library pane with four
 * rows before every test. Table-driven tests clear both panes' selections before selecting a
 * case's rows, so nothing carries over between cases. Connection states appear as bare numbers: 0
 * disconnected, 1 connected, 2 not responding, as the case labels name them.
 */
#include "support/EditorTestAccess.h"
#include "support/WidgetProbe.h"
#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct StatusAndControlsFixture : ::testing::Test
{
    StatusAndControlsFixture()
    {
        bench.libraryPane().setLibraryPresets (makeLibraryRows (4));
    }

    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }

    // With the timer held nothing connects on its own, so only the states these tests set apply.
    EditorBench bench { EditorBench::ConnectionTimer::held };
};
} // namespace

TEST_F (StatusAndControlsFixture, EnablesTheTransfersOnlyWhileConnectedAndWhenThereIsSomethingToMove)
{
    struct Case
    {
        const char* label;
        ConnectionState state;
        int usedSlots;
        std::initializer_list<int> libraryRows, deviceRows;
        bool folderShown;
        bool upload, download, meter;
    };
    // The meter's total is 360 in every case: at 360 used slots upload is off, at 359 one slot is
    // free and it is on. Device rows 20 and 21 lie past the 10 used slots, so they are free and
    // give download nothing to move; without a shown folder download has nowhere to go. The meter
    // shows only while connected.
    const Case cases[] = {
        { "disconnected", 0, 10, { 0 }, { 1 }, true, false, false, false },
        { "not responding", 2, 10, { 0 }, { 1 }, true, false, false, false },
        { "connected, library row", 1, 10, { 0 }, {}, true, true, false, true },
        { "connected, device preset", 1, 10, {}, { 1 }, true, false, true, true },
        { "connected, only free device slots", 1, 10, {}, { 20, 21 }, true, false, false, true },
        { "connected, no shown folder", 1, 10, {}, { 1 }, false, false, false, true },
        { "connected, every slot used", 1, 360, { 0, 1 }, {}, true, false, false, true },
        { "connected, one slot free", 1, 359, { 0 }, {}, true, true, false, true },
    };

    // Read once, so every case can show the same folders, with or without the current one.
    const auto folders = bench.libraryPane().folders;
    const auto shown = bench.libraryPane().currentFolder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        editor().setConnectionState (c.state);
        bench.devicePane().setDeviceSlots (makeSlots (c.usedSlots));
        // When folderShown is false no current folder is passed, which is what turns download off
        // in the "no shown folder" case.
        bench.libraryPane().setLibraryFolders (folders, c.folderShown ? shown : juce::String(), 0);
        bench.libraryPane().deselectAll();
        bench.devicePane().deselectAll();
        selectRows (bench.libraryPane(), c.libraryRows);
        selectRows (bench.devicePane(), c.deviceRows);

        EXPECT_EQ (bench.transferRail().upload.isEnabled(), c.upload);
        EXPECT_EQ (bench.transferRail().download.isEnabled(), c.download);
        EXPECT_EQ (EditorTestAccess::capacityMeter (editor()).isVisible(), c.meter);
        // The used count follows the slots set even where the meter is hidden.
        EXPECT_EQ (EditorTestAccess::capacityMeter (editor()).getUsed(), c.usedSlots);
        EXPECT_EQ (EditorTestAccess::capacityMeter (editor()).getTotal(), 360);
        EXPECT_EQ (bench.connectionPill().getConnectionState(), c.state);
        EXPECT_EQ (bench.devicePane().connectionState, c.state);
    }
}

TEST_F (StatusAndControlsFixture, SaysHowManyRowsAreSelectedInBothPanesEmptySlotsIncluded)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (2));

    struct Case
    {
        std::initializer_list<int> libraryRows, deviceRows;
        const char* sentence;
    };
    // Only 2 slots are used, so device rows 10 to 12 are free slots; they still count toward the
    // sentence.
    const Case cases[] = {
        { { 0 }, {}, "1 selected - press Esc to clear" },
        { { 0, 2 }, { 1 }, "3 selected - press Esc to clear" },
        { {}, { 10, 11, 12 }, "3 selected - press Esc to clear" }, // three free slots
    };

    for (const auto& c : cases)
    {
        bench.libraryPane().deselectAll();
        bench.devicePane().deselectAll();
        selectRows (bench.libraryPane(), c.libraryRows);
        selectRows (bench.devicePane(), c.deviceRows);
        EXPECT_EQ (bench.getSelectionSentence(), c.sentence);
    }
}

// "Ready" comes back only while the status line holds the selection sentence; a status set after
// selecting survives the deselect.
TEST_F (StatusAndControlsFixture, ClearingTheSelectionShowsReadyOnlyInPlaceOfTheSelectionSentence)
{
    selectRows (bench.libraryPane(), { 1 });
    bench.libraryPane().deselectAll();
    EXPECT_EQ (bench.getStatusText(), "Ready");

    selectRows (bench.libraryPane(), { 1 });
    editor().setStatusText ("Library refreshed");
    bench.libraryPane().deselectAll();
    EXPECT_EQ (bench.getStatusText(), "Library refreshed");
}

// startIdleJob stands in for a running transfer: the upload button still follows the selection,
// but the status keeps the job's text. Once stopped, the sentence counts 2 because row 0 stayed
// selected.
TEST_F (StatusAndControlsFixture, WhileAJobRunsTheSelectionChangesTheControlsButNotTheStatusLine)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (10));
    editor().setStatusText ("Uploading...");
    startIdleJob (EditorTestAccess::device (editor()));

    selectRows (bench.libraryPane(), { 0 });
    EXPECT_EQ (bench.getStatusText(), "Uploading...");
    EXPECT_TRUE (bench.transferRail().upload.isEnabled());

    editor().stopTransferJob();
    selectRows (bench.libraryPane(), { 1 });
    EXPECT_EQ (bench.getStatusText(), "2 selected - press Esc to clear");
}

TEST_F (StatusAndControlsFixture, TheSameStatusTextAgainDoesNotRepaint)
{
    editor().setStatusText ("Library refreshed");
    // Counting starts after the first set, so only repaints caused by later calls are seen.
    RepaintCounter repaints (bench.statusBar());

    editor().setStatusText ("Library refreshed");
    EXPECT_EQ (repaints.getCount(), 0);

    editor().setStatusText ("Selection cleared");
    EXPECT_GT (repaints.getCount(), 0);
}

TEST_F (StatusAndControlsFixture, TheSameConnectionStateAgainStillResetsTheDeviceMessageAndTheControls)
{
    editor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (10));
    bench.devicePane().setDeviceMessage ("Couldn't load", "Try again");
    EditorTestAccess::capacityMeter (editor()).setVisible (false);

    editor().setConnectionState (1);
    EXPECT_EQ (bench.devicePane().deviceTitle, "");
    EXPECT_EQ (bench.devicePane().deviceDetail, "");
    EXPECT_TRUE (EditorTestAccess::capacityMeter (editor()).isVisible());
}

TEST_F (StatusAndControlsFixture, LeavingTheConnectedStateDeselectsTheDeviceRowsAndDisablesDownload)
{
    // Each leaving state, 2 and 0, starts from a fresh connected state with two device rows
    // selected.
    for (const auto next : { 2, 0 })
    {
        SCOPED_TRACE (next);
        editor().setConnectionState (1);
        bench.devicePane().setDeviceSlots (makeSlots (10));
        selectRows (bench.devicePane(), { 0, 1 });
        ASSERT_TRUE (bench.transferRail().download.isEnabled());

        editor().setConnectionState (next);
        EXPECT_EQ (bench.devicePane().getSelectedRowCount(), 0);
        EXPECT_FALSE (bench.transferRail().download.isEnabled());
        EXPECT_FALSE (bench.devicePane().list.isVisible());
    }
}

// Drags with real mouse events through a window's peer: JUCE starts a drag
// and drop only from a live mouse source.

#include "ui/PresetPane.h"

#include "support/PresetPaneFixtures.h"
#include "support/RealMouse.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// The two panes side by side in a window that carries their drags, with
// drop handlers that do what the editor's do with the panes.
class TwoPanes : public juce::Component, public juce::DragAndDropContainer
{
public:
    TwoPanes()
    {
        addAndMakeVisible (library);
        addAndMakeVisible (device);
        setBounds (40, 40, 980, 620);
        library.setBounds (0, 0, 470, 620);
        device.setBounds (510, 0, 470, 620);

        library.onItemsDropped = [this] (juce::String description, int slot)
        {
            drops.add ("library " + description + " " + juce::String (slot));
            device.restoreDragSelection();
        };
        device.onItemsDropped = [this] (juce::String description, int slot)
        {
            drops.add ("device " + description + " " + juce::String (slot));
            library.restoreDragSelection();
            if (slot >= 0)
                device.selectSlotRange (slot, library.getSelectedRowCount());
        };
    }

    PresetPane library { PresetPane::Kind::Library };
    PresetPane device { PresetPane::Kind::Device };
    juce::StringArray drops;
};

struct DragFixture : ::testing::Test
{
    void SetUp() override
    {
        if (! DesktopHost::isAvailable())
            GTEST_SKIP() << "needs a display";

        window.library.setDeviceModel (getTolvane());
        window.library.setLibraryPresets (makeLibrary (10));
        window.device.setDeviceModel (getTolvane());
        window.device.setConnectionState (1);
        window.device.setDeviceSlots (makeSlots (360, [] (int s) { return s % 2 == 1; }));

        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        window.setVisible (true);
        window.toFront (true);
        RealMouse::pump (50);
    }

    void TearDown() override
    {
        if (mouse.isButtonDown())
            mouse.release();
        window.removeFromDesktop();
    }

    static juce::Point<int> rowCentre (PresetPane& pane, int row, int x = 120)
    {
        return { x, pane.list.getRowPosition (row, true).getCentreY() };
    }

    void clickRow (PresetPane& pane, int row, juce::ModifierKeys keys = {})
    {
        mouse.click (pane.list, rowCentre (pane, row), juce::ModifierKeys::leftButtonModifier, keys);
    }

    // A click on the first row and a shift-click on the last.
    void selectRows (PresetPane& pane, int first, int last)
    {
        clickRow (pane, first);
        clickRow (pane, last, juce::ModifierKeys::shiftModifier);
    }

    // Presses a row of one pane and drags it sideways out of its list, over
    // to a point of another component, without releasing.
    void dragRowTo (PresetPane& from, int row, juce::Component& to, juce::Point<int> at)
    {
        mouse.press (from.list, rowCentre (from, row));
        mouse.dragTo (from.list, rowCentre (from, row) + juce::Point<int> (30, 0), 3);
        mouse.dragTo (to, at, 10);
    }

    TwoPanes window;
    RealMouse mouse;
};
} // namespace

TEST_F (DragFixture, LibraryRowsOntoADeviceRow)
{
    auto& library = window.library;
    auto& device = window.device;

    // Press on the first row, sweep down over three, then out to slot 5.
    mouse.press (library.list, rowCentre (library, 0));
    mouse.dragTo (library.list, rowCentre (library, 2));
    EXPECT_EQ (describe (library.getSelectedLibraryIds()), "0, 1, 2");
    mouse.dragTo (device.list, rowCentre (device, 4), 12);

    EXPECT_EQ (describe (library.dragLibraryIds), "0, 1, 2");
    EXPECT_TRUE (library.dragSlots.isEmpty());
    EXPECT_EQ (device.dragCount, 3);
    EXPECT_EQ (device.dropRow, 4);

    mouse.release();
    EXPECT_EQ (window.drops.joinIntoString (" | "), "device preset:library 5");
    EXPECT_EQ (device.dropRow, -1);
    EXPECT_EQ (device.dragCount, 0);
    EXPECT_EQ (describe (device.getSelectedSlots()), "5, 6, 7");
    EXPECT_EQ (describe (library.getSelectedLibraryIds()), "0, 1, 2");
}

TEST_F (DragFixture, DeviceRowsOntoTheLibraryPaneHeader)
{
    auto& library = window.library;
    auto& device = window.device;

    selectRows (device, 0, 3);
    ASSERT_EQ (describe (device.getSelectedSlots()), "1, 2, 3, 4");

    // From a selected row: the list would select that row alone on release.
    dragRowTo (device, 1, library, { 60, 30 });
    EXPECT_EQ (describe (device.dragSlots), "1, 2, 3, 4");
    EXPECT_TRUE (device.dragLibraryIds.isEmpty());
    EXPECT_EQ (library.dropRow, -1);
    mouse.release();

    EXPECT_EQ (window.drops.joinIntoString (" | "), "library preset:device -1");
    EXPECT_EQ (describe (device.getSelectedSlots()), "1, 2, 3, 4");
}

TEST_F (DragFixture, ADragWithoutADropKeepsTheSelection)
{
    auto& library = window.library;
    auto& device = window.device;

    selectRows (device, 0, 3);

    // Out of the list and back over its own pane, which takes no drop.
    dragRowTo (device, 1, window, { 490, 200 });
    EXPECT_EQ (describe (device.dragSlots), "1, 2, 3, 4");
    mouse.dragTo (device, { 200, 60 });
    mouse.dragTo (device.list, rowCentre (device, 8));
    mouse.release();
    EXPECT_TRUE (window.drops.isEmpty());
    EXPECT_EQ (describe (device.getSelectedSlots()), "1, 2, 3, 4");
    EXPECT_FALSE (device.renaming);

    // Library rows onto an offline device pane: refused, and the library
    // keeps the rows it had.
    device.setConnectionState (0);
    selectRows (library, 2, 5);
    dragRowTo (library, 3, device, { 200, 300 });
    EXPECT_EQ (device.dragCount, 0) << "no acceptance";
    mouse.release();
    EXPECT_TRUE (window.drops.isEmpty());
    EXPECT_EQ (describe (library.getSelectedLibraryIds()), "2, 3, 4, 5");
}

TEST_F (DragFixture, WhereLibraryRowsLand)
{
    auto& library = window.library;
    auto& device = window.device;

    selectRows (library, 0, 2);

    // Over slot 359 of 360: only two rows are left to highlight.
    device.list.scrollToEnsureRowIsOnscreen (359);
    RealMouse::pump (20);
    dragRowTo (library, 1, device.list, rowCentre (device, 358));
    EXPECT_EQ (device.dropRow, 358);
    EXPECT_EQ (device.dragCount, 3);
    mouse.release();
    EXPECT_EQ (window.drops[0], "device preset:library 359");
    EXPECT_EQ (describe (device.getSelectedSlots()), "359, 360");

    // Under a filter the row maps to the slot it shows; below the last row
    // is no slot, and the device selection stays.
    device.categoryBox.setSelectedId (4 + 2, juce::sendNotificationSync);
    ASSERT_GT (device.getNumRows(), 2);
    device.list.scrollToEnsureRowIsOnscreen (0);
    RealMouse::pump (20);
    dragRowTo (library, 1, device.list, rowCentre (device, 1));
    mouse.release();
    EXPECT_EQ (window.drops[1], "device preset:library " + juce::String (device.visibleSlots[1].slot));

    filterBy (device, "Preset 5");
    device.selectSlot (5);
    ASSERT_LT (device.getNumRows(), 10);
    dragRowTo (library, 1, device.list, { 120, device.list.getHeight() - 10 });
    EXPECT_EQ (device.dropRow, -1);
    mouse.release();
    EXPECT_EQ (window.drops[2], "device preset:library -1");
    EXPECT_EQ (describe (device.getSelectedSlots()), "5");
}

TEST_F (DragFixture, LoadingDeviceTakesTheDrop)
{
    window.device.setLoading (true);
    clickRow (window.library, 4);
    dragRowTo (window.library, 4, window.device, { 200, 300 });
    mouse.release();
    EXPECT_EQ (window.drops.joinIntoString (" | "), "device preset:library -1")
        << "accepted, but the hidden rows are no place to land";
}

TEST_F (DragFixture, OnlyAClickWithoutMovementRenames)
{
    auto& device = window.device;
    // Other tests' windows on the same display may take the focus, which
    // would close the rename this test looks for.
    device.renameEditor.onFocusLost = nullptr;
    clickRow (device, 4);

    // A press on the selected row that moves, within the row, then released.
    mouse.press (device.list, rowCentre (device, 4));
    mouse.dragTo (device.list, rowCentre (device, 4) + juce::Point<int> (0, 12), 4);
    mouse.release();
    EXPECT_FALSE (device.renaming);

    // Out of the list and back to the same row.
    dragRowTo (device, 4, window, { 490, 200 });
    mouse.dragTo (device.list, rowCentre (device, 4), 6);
    mouse.release();
    EXPECT_FALSE (device.renaming);

    clickRow (device, 4);
    clickRow (device, 4);
    EXPECT_TRUE (device.renaming) << "two plain clicks still rename";
    EXPECT_EQ (device.renameKey, 5);
}

TEST_F (DragFixture, FocusLossAndTheWheelCommitARename)
{
    auto& device = window.device;
    juce::StringArray renamed;
    device.onRenameRequested = [&] (int key, juce::String name) { renamed.add (juce::String (key) + " " + name); };

    // No message loop runs between these, so no other window can take the
    // focus before the text is in.
    device.beginRename (2);
    device.renameEditor.setText ("By Focus", false);
    if (! device.renameEditor.hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";
    device.renameEditor.giveAwayKeyboardFocus();
    // The editor reports the loss through its message queue.
    EXPECT_TRUE (RealMouse::waitFor ([&] { return ! renamed.isEmpty(); }));
    EXPECT_EQ (renamed.joinIntoString (" | "), "3 By Focus");
    EXPECT_FALSE (device.renameEditor.isVisible());

    device.beginRename (4);
    device.renameEditor.setText ("By Wheel", false);
    mouse.wheel (device.list, rowCentre (device, 8), -0.5f);
    EXPECT_EQ (renamed.joinIntoString (" | "), "3 By Focus | 5 By Wheel");
}

TEST (PresetPaneWindow, ClosingDuringARenameReportsNothing)
{
    if (! DesktopHost::isAvailable())
        GTEST_SKIP() << "needs a display";

    juce::StringArray renamed;
    {
        auto pane = std::make_unique<PresetPane> (PresetPane::Kind::Library);
        preparePane (*pane, getTolvane());
        pane->setLibraryPresets (makeLibrary (5));
        pane->onRenameRequested = [&] (int, juce::String name) { renamed.add (name); };
        pane->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        pane->setVisible (true);
        pane->toFront (true);
        RealMouse::pump (30);
        pane->beginRename (1);
        if (! pane->renameEditor.hasKeyboardFocus (true))
            GTEST_SKIP() << "the display gives no keyboard focus";
        pane->renameEditor.setText ("Half typed", false);
        pane.reset();
        RealMouse::pump (30);
    }
    EXPECT_TRUE (renamed.isEmpty());
}

TEST (PresetPaneDrag, LabelCountsRowsEmptyOrNot)
{
    EXPECT_EQ (PresetPane::getDragLabel (1), "1 preset");
    EXPECT_EQ (PresetPane::getDragLabel (3), "3 presets");

    PresetPane device (PresetPane::Kind::Device);
    preparePane (device, getTolvane());
    device.setDeviceSlots (makeSlots (4, [] (int s) { return s != 2; }));
    device.list.selectRangeOfRows (0, 2);
    EXPECT_EQ (PresetPane::getDragLabel (device.getSelectedRowCount()), "3 presets") << "the empty slot counts";

    // No container above the pane: nothing starts, nothing is captured.
    device.startDragFromSelection();
    EXPECT_TRUE (device.dragSlots.isEmpty());
}

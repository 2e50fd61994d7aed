#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

// Drag-selecting and held clicks in the window's panes with the real mouse,
// where JUCE's own click selection runs under the drag and at the release.

namespace
{
std::vector<int> selectedRowsOf (PresetPane& pane)
{
    std::vector<int> rows;
    for (int i = 0; i < pane.list.getNumRowsOnScreen() + 20; ++i)
        if (pane.list.isRowSelected (i))
            rows.push_back (i);
    return rows;
}

std::string describe (const std::vector<int>& rows)
{
    juce::StringArray texts;
    for (auto r : rows)
        texts.add (juce::String (r));
    return texts.joinIntoString (", ").toStdString();
}
} // namespace

TEST (PaneDragSelect, RowsSelectedBeforeTheDragStaySelectedAfterTheRelease)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    bench.getEditor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (12));
    bench.libraryPane().setLibraryPresets (makeLibraryRows (12));

    struct Case
    {
        const char* label;
        std::vector<int> before;
        int from, to;
        std::vector<int> after;
    };
    // A press on a selected row leaves JUCE's list to select that row alone
    // on release; the drag's rows must survive it.
    const Case cases[] = {
        { "from a selected row", { 0, 4 }, 4, 6, { 0, 4, 5, 6 } },
        { "from a selected row upwards", { 2, 5, 9 }, 9, 7, { 2, 5, 7, 8, 9 } },
        { "from a row not selected", { 0 }, 3, 5, { 3, 4, 5 } },
    };

    for (auto* pane : { &bench.libraryPane(), &bench.devicePane() })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (pane == &bench.libraryPane() ? "library pane, " : "device pane, ") + c.label);
            pane->deselectAll();
            for (auto row : c.before)
                pane->list.selectRow (row, true, false);

            auto& list = pane->list;
            const auto from = list.getRowPosition (c.from, true).getCentre();
            const auto to = list.getRowPosition (c.to, true).getCentre();
            EditorBench::activateWindowOf (list);
            bench.placePointer (list, from);
            bench.mouse.press (list, from);
            bench.mouse.dragTo (list, to, 6);
            const auto during = selectedRowsOf (*pane);
            bench.mouse.release();

            EXPECT_EQ (describe (during), describe (c.after)) << "while dragging";
            EXPECT_EQ (describe (selectedRowsOf (*pane)), describe (c.after)) << "after the release";
        }
    }
}

namespace
{
// One user gesture on a pane's list, on the row of that index.
enum class Gesture
{
    drag,           // press on the row, drag down to `to`, release
    sideways,       // press on the row, move 40 px sideways inside the list, release
    press,          // press on the row and hold
    dragTo,         // with the press held, move down to the row
    leaveAndReturn, // with the press held, leave the list sideways (a drag of presets) and come back over the row
    release,
    click,
    select,         // add the row to the selection, as a ctrl-click would
    escape,
    rescan          // the pane's rows set again, as a rescan or a device read does
};

struct Step
{
    Gesture gesture;
    int row = -1;
    int to = -1;
};

void perform (EditorBench& bench, PresetPane& pane, const Step& step)
{
    auto& list = pane.list;
    const auto centreOf = [&list] (int row) { return list.getRowPosition (row, true).getCentre(); };
    const auto pressOn = [&] (int row)
    {
        EditorBench::activateWindowOf (list);
        bench.placePointer (list, centreOf (row));
        bench.mouse.press (list, centreOf (row));
    };

    switch (step.gesture)
    {
        case Gesture::drag:
            pressOn (step.row);
            bench.mouse.dragTo (list, centreOf (step.to), 6);
            bench.mouse.release();
            break;
        case Gesture::sideways:
            pressOn (step.row);
            bench.mouse.dragTo (list, centreOf (step.row).translated (40, 0), 6);
            bench.mouse.release();
            break;
        case Gesture::press: pressOn (step.row); break;
        case Gesture::dragTo: bench.mouse.dragTo (list, centreOf (step.row), 6); break;
        case Gesture::leaveAndReturn:
            bench.mouse.dragAlong (list, { { list.getWidth() + 30, centreOf (step.row).y }, centreOf (step.row) }, 6);
            break;
        case Gesture::release: bench.mouse.release(); break;
        case Gesture::click: bench.click (list, centreOf (step.row)); break;
        case Gesture::select: list.selectRow (step.row, true, false); break;
        case Gesture::escape:
            // A drag of presets leaves the keyboard focus nowhere on a display without a window manager.
            if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
            {
                EditorBench::activateWindowOf (list);
                list.grabKeyboardFocus();
            }
            bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
            break;
        case Gesture::rescan:
            if (&pane == &bench.libraryPane())
                pane.setLibraryPresets (makeLibraryRows (12));
            else
                pane.setDeviceSlots (makeSlots (12));
            break;
    }
}
} // namespace

// The release puts back the selection the press showed while it was held;
// nothing from an earlier gesture, nor rows the user cleared meanwhile.
TEST (PaneDragSelect, TheReleaseBringsBackOnlyWhatThisPressShowed)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    bench.getEditor().setConnectionState (1);
    bench.devicePane().setDeviceSlots (makeSlots (12));
    bench.libraryPane().setLibraryPresets (makeLibraryRows (12));

    using G = Gesture;
    struct Case
    {
        const char* label;
        std::vector<Step> steps;
        std::vector<int> after;
    };
    const Case cases[] = {
        { "a drag, Escape, then a sideways press",
          { { G::drag, 6, 9 }, { G::escape }, { G::sideways, 2 } }, { 2 } },
        { "a drag, a click, then a sideways press on the clicked row",
          { { G::drag, 6, 9 }, { G::click, 2 }, { G::sideways, 2 } }, { 2 } },
        { "a drag, a rescan, then a sideways press",
          { { G::drag, 6, 9 }, { G::rescan }, { G::sideways, 2 } }, { 2 } },
        { "a drag taken out of the list and back, Escape, then a sideways press",
          { { G::press, 6 }, { G::dragTo, 9 }, { G::leaveAndReturn, 9 }, { G::release }, { G::escape }, { G::sideways, 2 } }, { 2 } },
        { "a drag, Escape, then a drag elsewhere",
          { { G::drag, 6, 9 }, { G::escape }, { G::drag, 2, 3 } }, { 2, 3 } },
        { "a sideways press on a selected row keeps the rows it showed",
          { { G::drag, 6, 9 }, { G::escape }, { G::select, 0 }, { G::select, 4 }, { G::sideways, 4 } }, { 0, 4 } },
        { "Escape while the drag is held: only the drag's range comes back",
          { { G::select, 0 }, { G::select, 4 }, { G::press, 4 }, { G::dragTo, 6 }, { G::escape }, { G::release } }, { 4, 5, 6 } },
    };

    for (auto* pane : { &bench.libraryPane(), &bench.devicePane() })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (pane == &bench.libraryPane() ? "library pane, " : "device pane, ") + c.label);
            pane->deselectAll();
            for (const auto& step : c.steps)
                perform (bench, *pane, step);
            ASSERT_FALSE (bench.mouse.isButtonDown());

            EXPECT_EQ (describe (selectedRowsOf (*pane)), describe (c.after));
        }
    }
}

// A row that appears above a held drag-select (a download's file, a slot a
// store filled under a filter) moves the rows; the drag keeps to its presets.
TEST (PaneDragSelect, ARowAddedAboveAHeldDragMovesItWithItsPresets)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    bench.getEditor().setConnectionState (1);

    struct Case
    {
        const char* label;
        int dragOnTo; // -1: released where it is
        std::vector<int> after;
    };
    // Rows 4 to 6 are dragged over; the new row 0 moves them to 5 to 7.
    const Case cases[] = {
        { "released where it is", -1, { 5, 6, 7 } },
        { "dragged on after the change", 8, { 5, 6, 7, 8 } },
    };

    for (auto* pane : { &bench.libraryPane(), &bench.devicePane() })
    {
        const auto isLibrary = pane == &bench.libraryPane();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (isLibrary ? "library pane, " : "device pane, ") + c.label);
            // Slot 1 is free and hidden by the filter until a store names it.
            auto slots = makeSlots (13);
            slots.getReference (0) = { 1, {}, -1 };
            pane->searchField.clear();
            if (isLibrary)
                pane->setLibraryPresets (makeLibraryRows (12));
            else
                pane->setDeviceSlots (slots);
            if (! isLibrary)
            {
                pane->searchField.editor.setText ("Slot", true);
                ASSERT_TRUE (bench.waitUntil ([pane] { return pane->visibleSlots.size() == 12; }, "the filter to hide slot 1"));
            }
            pane->deselectAll();

            auto& list = pane->list;
            const auto centreOf = [&list] (int row) { return list.getRowPosition (row, true).getCentre(); };
            EditorBench::activateWindowOf (list);
            bench.placePointer (list, centreOf (4));
            bench.mouse.press (list, centreOf (4));
            bench.mouse.dragTo (list, centreOf (6), 6);
            ASSERT_EQ (describe (selectedRowsOf (*pane)), "4, 5, 6");

            if (isLibrary)
                pane->addLibraryPreset ({ 0, juce::File ("/nowhere/first.syx"), "A first", 1 });
            else
                pane->updateDeviceSlot (1, "Slot 1", 1);
            ASSERT_EQ (describe (selectedRowsOf (*pane)), "5, 6, 7") << "the rebuild selects by preset";

            if (c.dragOnTo >= 0)
                bench.mouse.dragTo (list, centreOf (c.dragOnTo), 6);
            bench.mouse.release();

            EXPECT_EQ (describe (selectedRowsOf (*pane)), describe (c.after));
        }
    }
}

namespace
{
// What happens to the pane's rows while a press is held.
enum class RowChange
{
    addAbove,     // a download's file, a store that names a slot the filter hid
    removeAbove,  // a rescan that lost a file, a slot emptied under the filter
    removePressed // the pressed preset itself goes
};

juce::StringArray selectedNamesOf (PresetPane& pane)
{
    juce::StringArray names;
    const auto isLibrary = pane.kind == PresetPane::Kind::Library;
    for (int row = 0; row < pane.getNumRows(); ++row)
        if (pane.list.isRowSelected (row))
            names.add (isLibrary ? pane.visibleLibrary.getReference (row).name : pane.visibleSlots.getReference (row).name);
    return names;
}

// Twelve rows: "Preset 0" to "Preset 11" on the library pane, "Slot 2" to
// "Slot 13" on the device pane, with free slot 1 hidden by the filter.
void fillTwelveRows (EditorBench& bench, PresetPane& pane)
{
    bench.libraryPane().deselectAll();
    bench.devicePane().deselectAll();
    pane.searchField.clear();
    if (pane.kind == PresetPane::Kind::Library)
    {
        pane.setLibraryPresets (makeLibraryRows (12));
        return;
    }
    auto slots = makeSlots (13);
    slots.getReference (0) = { 1, {}, -1 };
    pane.setDeviceSlots (slots);
    pane.searchField.editor.setText ("Slot", true);
    ASSERT_TRUE (bench.waitUntil ([&pane] { return pane.visibleSlots.size() == 12; }, "the filter to hide slot 1"));
}

int keyOfRow (const PresetPane& pane, int row)
{
    return pane.kind == PresetPane::Kind::Library ? pane.visibleLibrary.getReference (row).id
                                                  : pane.visibleSlots.getReference (row).slot;
}

void pressRow (EditorBench& bench, PresetPane& pane, int row, juce::ModifierKeys::Flags button, juce::ModifierKeys keys = {})
{
    const auto at = pane.list.getRowPosition (row, true).getCentre();
    EditorBench::activateWindowOf (pane.list);
    bench.placePointer (pane.list, at);
    bench.mouse.press (pane.list, at, button, keys);
}

void changeRows (PresetPane& pane, RowChange change, int pressedRow)
{
    if (pane.kind == PresetPane::Kind::Library)
    {
        if (change == RowChange::addAbove)
            pane.addLibraryPreset ({ 0, juce::File ("/nowhere/first.syx"), "A first", 1 });
        else
            pane.removeLibraryPresets ({ pane.visibleLibrary.getReference (change == RowChange::removeAbove ? 0 : pressedRow).id });
        return;
    }
    // Slot 1 is free and hidden by the filter until a store names it.
    if (change == RowChange::addAbove)
        pane.updateDeviceSlot (1, "Slot 1", 1);
    else
        pane.updateDeviceSlot (pane.visibleSlots.getReference (change == RowChange::removeAbove ? 0 : pressedRow).slot, {}, -1);
}
} // namespace

// A click on a selected row is taken by the list at the release. When rows
// appear or go above the held press meanwhile, the release still acts on the
// preset the press was made on, never on whichever preset its row now holds.
TEST (PaneHeldClick, TheReleaseActsOnThePressedPreset)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    bench.getEditor().setConnectionState (1);

    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;
    struct Case
    {
        const char* label;
        juce::ModifierKeys::Flags button;
        juce::ModifierKeys keys;
        RowChange change;
        std::vector<int> after; // rows as they were before the change
    };
    // Rows 1 and 3 are selected and the press is on row 3.
    const Case cases[] = {
        { "a plain click keeps the pressed preset alone", left, {}, RowChange::addAbove, { 3 } },
        { "a ctrl-click drops the pressed preset", left, juce::ModifierKeys::commandModifier, RowChange::addAbove, { 1 } },
        { "a shift-click extends to the pressed preset", left, juce::ModifierKeys::shiftModifier, RowChange::removeAbove, { 1, 2, 3 } },
        { "a right click leaves the selection to its menu", right, {}, RowChange::addAbove, { 1, 3 } },
        { "a click on a preset gone meanwhile changes nothing", left, {}, RowChange::removePressed, { 1 } },
    };

    for (auto* pane : { &bench.libraryPane(), &bench.devicePane() })
    {
        const auto isLibrary = pane == &bench.libraryPane();
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (isLibrary ? "library pane, " : "device pane, ") + c.label);
            fillTwelveRows (bench, *pane);
            selectRows (*pane, { 1, 3 });

            juce::StringArray expected;
            for (auto row : c.after)
                expected.add (isLibrary ? pane->visibleLibrary.getReference (row).name : pane->visibleSlots.getReference (row).name);

            pressRow (bench, *pane, 3, c.button, c.keys);
            changeRows (*pane, c.change, 3);
            bench.mouse.release();
            juce::PopupMenu::dismissAllActiveMenus();
            RealMouse::pump (20);

            EXPECT_EQ (selectedNamesOf (*pane).joinIntoString (", "), expected.joinIntoString (", "));
            EXPECT_EQ (bench.getStatusText(), juce::String (expected.size()) + " selected - press Esc to clear")
                << "the last report is of the selection that stands";
        }
    }
}

// The row menu of a held right click renames the preset pressed on.
TEST (PaneHeldClick, TheMenuOfAHeldRightClickIsThePressedPresets)
{
    EditorBench bench { EditorBench::ConnectionTimer::held };
    bench.getEditor().setConnectionState (1);

    for (auto* pane : { &bench.libraryPane(), &bench.devicePane() })
    {
        SCOPED_TRACE (pane == &bench.libraryPane() ? "library pane" : "device pane");
        fillTwelveRows (bench, *pane);
        selectRows (*pane, { 3 });
        const auto pressedKey = keyOfRow (*pane, 3);

        pressRow (bench, *pane, 3, juce::ModifierKeys::rightButtonModifier);
        changeRows (*pane, RowChange::addAbove, 3);
        bench.mouse.release();
        ASSERT_TRUE (bench.pickMenuItem ("Rename"));

        EXPECT_TRUE (pane->renaming);
        EXPECT_EQ (pane->renameKey, pressedKey);
        pane->cancelRename();
    }
}

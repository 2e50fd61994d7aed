#include "workflows/EditorTestSupport.h"

#include <gtest/gtest.h>

// Drag-selecting in the window's panes with the real mouse, where JUCE's
// own click selection runs under the drag.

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

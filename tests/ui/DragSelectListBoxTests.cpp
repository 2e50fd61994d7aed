/*
 * Drives DragSelectListBox by calling its grabber's mouse handlers directly with made-up events,
 * and calls timerCallback by hand in place of auto-scroll ticks. press records where a gesture
 * starts, and dragTo and release pass that point on as each event's mouse-down position, so every
 * gesture has to begin with press. The tests cover: which row lies under a point, which presses
 * arm a drag, the movement threshold, adding rows to an existing selection, handing a sideways
 * drag out through onDragOutside, auto-scrolling past either end, and clearing all earlier state
 * on each new press.
 */
#include "ui/DragSelectListBox.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// A bare model: only the row count matters, and the rows paint nothing.
struct Rows final : juce::ListBoxModel
{
    explicit Rows (int count) : numRows (count) {}
    int getNumRows() override { return numRows; }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}

    int numRows;
};

// 20 rows of 36 px in a list 180 px high: rows 0 to 4 show at first.
struct DragSelectFixture : ::testing::Test
{
    DragSelectFixture()
    {
        list.setModel (&rows);
        list.setRowHeight (36);
        list.setMultipleSelectionEnabled (true);
        list.setBounds (0, 0, 200, 180);
    }
    ~DragSelectFixture() override { list.setModel (nullptr); }

    // Stores the press point, because the later drag and release events carry it as their
    // mouse-down position.
    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        downAt = at;
        list.grabber.mouseDown (makeMouseEvent (list, at, mods, at));
    }
    void dragTo (juce::Point<float> to) { list.grabber.mouseDrag (makeMouseEvent (list, to, juce::ModifierKeys::leftButtonModifier, downAt, 1, true)); }
    // A release event carries no button in its modifiers.
    void release (juce::Point<float> at) { list.grabber.mouseUp (makeMouseEvent (list, at, {}, downAt, 1, true)); }

    // Copies the selected rows out of the list into a vector so that EXPECT_EQ can compare the
    // result with a list of rows.
    std::vector<int> selected() const
    {
        std::vector<int> result;
        const auto set = list.getSelectedRows();
        for (int i = 0; i < set.size(); ++i)
            result.push_back (set[i]);
        return result;
    }

    int viewY() const { return list.getViewport()->getViewPositionY(); }

    // Declared before list, so list is destroyed first and never outlives its model. The
    // destructor also clears the model beforehand.
    Rows rows { 20 };
    DragSelectListBox list;
    juce::Point<float> downAt;
};
} // namespace

TEST_F (DragSelectFixture, RowUnderAPoint)
{
    struct Row
    {
        int x, y, row;
    };
    // Rows are 36 px high, so y 35 is still row 0 and y 36 is row 1. An x of 200 or -1 falls
    // outside the 200 px width and y -3 is above the top, so each of those gives -1.
    const Row cases[] = { { 10, 0, 0 }, { 10, 35, 0 }, { 10, 36, 1 }, { 199, 179, 4 }, { 200, 10, -1 }, { -1, 10, -1 }, { 10, -3, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (list.getRowAtPoint ({ c.x, c.y }), c.row);
    }

    // With the view scrolled 100 px, list y 0 is content y 100, and 100 / 36 puts it in row 2.
    list.getViewport()->setViewPosition (0, 100);
    EXPECT_EQ (list.getRowAtPoint ({ 10, 0 }), 2);

    Rows three (3);
    list.setModel (&three);
    // Three rows end at y 108, so y 150 lies below the last row.
    EXPECT_EQ (list.getRowAtPoint ({ 10, 150 }), -1) << "below the last row";
}

TEST_F (DragSelectFixture, PressesThatStartNoDragSelect)
{
    list.selectRow (7, true);

    // A right-button press arms nothing, even with a row already selected.
    press ({ 50.0f, 50.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (list.getAnchorRow(), -1);

    auto& scrollBar = list.getViewport()->getVerticalScrollBar();
    // A press that arrives from the scroll bar does not start a drag-select either.
    list.grabber.mouseDown (makeMouseEvent (scrollBar, { 2.0f, 50.0f }));
    EXPECT_EQ (list.getAnchorRow(), -1);

    Rows three (3);
    list.setModel (&three);
    // With three rows, y 150 hits no row, so there is no anchor; the drag that follows neither
    // selects nor scrolls.
    press ({ 50.0f, 150.0f });
    EXPECT_EQ (list.getAnchorRow(), -1);
    dragTo ({ 50.0f, 20.0f });
    EXPECT_FALSE (list.isDragSelecting());
    EXPECT_FALSE (list.isAutoScrolling());
}

TEST_F (DragSelectFixture, SmallMovesChangeNothingThenTheDragSelectsFromTheAnchor)
{
    press ({ 50.0f, 50.0f }); // row 1
    EXPECT_EQ (list.getAnchorRow(), 1);

    // A move of 5.4 px from the press is below the threshold, so nothing is selected yet.
    dragTo ({ 52.0f, 55.0f }); // 5.4 px
    EXPECT_FALSE (list.isDragSelecting());
    EXPECT_TRUE (selected().empty());

    // y 120 / 36 is row 3, so the range from the anchor, rows 1 to 3, is selected.
    dragTo ({ 50.0f, 120.0f }); // row 3
    EXPECT_TRUE (list.isDragSelecting());
    EXPECT_EQ (list.getCurrentRow(), 3);
    EXPECT_EQ (selected(), (std::vector<int> { 1, 2, 3 }));
    EXPECT_TRUE (list.isAutoScrolling());

    // Back up towards the anchor: the range added so far stays added.
    dragTo ({ 50.0f, 80.0f });
    EXPECT_EQ (list.getCurrentRow(), 2);

    // Releasing ends both the drag and the scrolling and clears the anchor; the selected rows stay
    // selected.
    release ({ 50.0f, 80.0f });
    EXPECT_FALSE (list.isDragSelecting());
    EXPECT_FALSE (list.isAutoScrolling());
    EXPECT_EQ (list.getAnchorRow(), -1);
    EXPECT_TRUE (list.isRowSelected (1) && list.isRowSelected (2));
}

// In the program the presses land on the rows' own components, in their coordinates.
TEST_F (DragSelectFixture, EventsFromARowAreReadInTheListsCoordinates)
{
    // With the view at 72, row 3 (content y 108) sits at list y 36.
    list.getViewport()->setViewPosition (0, 72); // row 2 at the top
    auto* content = list.getViewport()->getViewedComponent();
    ASSERT_NE (content, nullptr);
    juce::Component* rowThree = nullptr;
    // The row components are children of the viewport's content. The one covering content y 118 (3
    // * 36 + 10) is row three.
    for (auto* child : content->getChildren())
        if (child->getBounds().contains (10, 3 * 36 + 10))
            rowThree = child;
    ASSERT_NE (rowThree, nullptr);

    std::vector<juce::Point<int>> handed;
    list.onDragOutside = [&] (const juce::MouseEvent& e) { handed.push_back (e.getPosition()); };

    const juce::Point<float> down (10.0f, 10.0f);
    list.grabber.mouseDown (makeMouseEvent (*rowThree, down, juce::ModifierKeys::leftButtonModifier, down));
    // The row's own point (10, 10) is list y 46, which maps back to row 3.
    EXPECT_EQ (list.getAnchorRow(), 3);

    // 60 px down the row's own coordinates is list y 46 + 60: row 4 with the view at 72.
    list.grabber.mouseDrag (makeMouseEvent (*rowThree, { 10.0f, 70.0f }, juce::ModifierKeys::leftButtonModifier, down, 1, true));
    EXPECT_EQ (list.getCurrentRow(), 4);
    EXPECT_EQ (selected(), (std::vector<int> { 3, 4 }));

    // Just past the list's right edge; the row's own x means nothing to the list.
    const auto outside = rowThree->getLocalPoint (&list, juce::Point<int> (list.getWidth() + 2, 100)).toFloat();
    list.grabber.mouseDrag (makeMouseEvent (*rowThree, outside.translated (-4.0f, 0.0f),
                                            juce::ModifierKeys::leftButtonModifier, down, 1, true));
    // 4 px to the left of that point lies 2 px inside the 200 px list, so the drag is not handed
    // over yet.
    EXPECT_TRUE (handed.empty()) << "2 px inside the list";
    list.grabber.mouseDrag (makeMouseEvent (*rowThree, outside, juce::ModifierKeys::leftButtonModifier, down, 1, true));
    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0], outside.toInt()) << "handed over unchanged, in the row's coordinates";
    // Handing the drag over also ends the drag-select.
    EXPECT_FALSE (list.isDragSelecting());
}

TEST_F (DragSelectFixture, RowsSelectedBeforeTheDragStaySelected)
{
    list.selectRow (9, true);
    press ({ 50.0f, 10.0f });
    // From row 0 to y 90 (row 2): rows 0 to 2 join the row 9 that was already selected.
    dragTo ({ 50.0f, 90.0f });
    EXPECT_EQ (selected(), (std::vector<int> { 0, 1, 2, 9 }));
}

TEST_F (DragSelectFixture, MostlySidewaysMovesInsideTheListSelectNothing)
{
    press ({ 50.0f, 50.0f });
    // The pointer moved 70 px across but only 20 px down: past the threshold, yet mostly sideways,
    // so no row is selected.
    dragTo ({ 120.0f, 70.0f });
    EXPECT_TRUE (list.isDragSelecting()) << "past the threshold all the same";
    EXPECT_TRUE (selected().empty());

    dragTo ({ 70.0f, 70.0f }); // equal distances go on
    // y 70 still lies in row 1, the anchor row.
    EXPECT_EQ (list.getCurrentRow(), 1);
}

TEST_F (DragSelectFixture, LeavingSidewaysHandsTheDragOverOnce)
{
    std::vector<juce::Point<int>> handed;
    list.onDragOutside = [&] (const juce::MouseEvent& e) { handed.push_back (e.getPosition()); };

    press ({ 50.0f, 50.0f });
    dragTo ({ 50.0f, 100.0f });
    ASSERT_TRUE (list.isAutoScrolling());

    // x 205 is past the 200 px width, so the drag is handed over. The next move, further outside,
    // hands nothing more.
    dragTo ({ 205.0f, 100.0f });
    dragTo ({ 260.0f, 110.0f });
    ASSERT_EQ (handed.size(), 1u);
    EXPECT_EQ (handed[0], juce::Point<int> (205, 100));
    EXPECT_EQ (list.getAnchorRow(), -1);
    EXPECT_FALSE (list.isDragSelecting());
    EXPECT_FALSE (list.isAutoScrolling());

    // To the left as well.
    press ({ 50.0f, 50.0f });
    // A fresh press arms the hand-over again, this time for leaving past the left edge at x -1.
    dragTo ({ -1.0f, 52.0f });
    EXPECT_EQ (handed.size(), 2u);
}

// Each tick scrolls by up to 12 px and then selects the row under the
// pointer, which the list brings fully into view: the view advances by a row.
TEST_F (DragSelectFixture, HoldingBelowTheListScrollsDownAndExtendsToTheLastRow)
{
    press ({ 50.0f, 50.0f });
    // y 195 is below the 180 px list. The current row stops at the last visible row, 4, and the
    // view does not move until a tick.
    dragTo ({ 50.0f, 195.0f });
    EXPECT_EQ (list.getCurrentRow(), 4);
    EXPECT_EQ (viewY(), 0);

    auto previousRow = list.getCurrentRow();
    // Each direct call stands in for one tick of the auto-scroll timer.
    for (int tick = 0; tick < 5; ++tick)
    {
        list.timerCallback();
        EXPECT_EQ (list.getCurrentRow(), previousRow + 1);
        // 179 is the list's last pixel row. Adding the view offset and dividing by 36 gives the
        // row at the bottom edge.
        EXPECT_EQ (list.getCurrentRow(), (179 + viewY()) / 36) << "the row under the bottom edge";
        previousRow = list.getCurrentRow();
    }

    for (int tick = 0; tick < 100; ++tick)
        list.timerCallback();
    // The end of the scroll range: 20 rows of 36 px, less the 180 px view, is 540.
    EXPECT_EQ (viewY(), 20 * 36 - 180);
    EXPECT_EQ (list.getCurrentRow(), 19);
    // Rows 1 to 19 are selected, that is, the anchor row and everything below it; row 0 is not.
    EXPECT_EQ (list.getSelectedRows().size(), 19);
    EXPECT_FALSE (list.isRowSelected (0));

    release ({ 50.0f, 195.0f });
    EXPECT_FALSE (list.isAutoScrolling());
}

TEST_F (DragSelectFixture, HoldingAboveTheListScrollsUpAndExtendsToRowZero)
{
    list.getViewport()->setViewPosition (0, 20 * 36 - 180);
    const auto top = viewY();
    ASSERT_GT (top, 0);

    // With the view at 540, y 170 is content y 710, and 710 / 36 is row 19.
    press ({ 50.0f, 170.0f }); // the last row, 19
    ASSERT_EQ (list.getAnchorRow(), 19);
    dragTo ({ 50.0f, -15.0f });
    // 540 / 36 = 15: the row at the top edge.
    EXPECT_EQ (list.getCurrentRow(), top / 36) << "the first visible row";

    list.timerCallback();
    EXPECT_LT (viewY(), top);
    EXPECT_EQ (list.getCurrentRow(), top / 36 - 1);

    for (int tick = 0; tick < 100; ++tick)
        list.timerCallback();
    EXPECT_EQ (viewY(), 0);
    EXPECT_EQ (list.getCurrentRow(), 0);
    // Every row from the anchor, 19, up to row 0: all 20 rows.
    EXPECT_EQ (list.getSelectedRows().size(), 20);
}

TEST_F (DragSelectFixture, EmptyModelSelectsNothing)
{
    Rows none (0);
    list.setModel (&none);
    press ({ 50.0f, 10.0f });
    dragTo ({ 50.0f, 100.0f });
    EXPECT_TRUE (selected().empty());
}

// Nothing of an earlier press outlives the next one: neither the rows it
// showed nor its scrolling, even when its release never reached the list.
TEST_F (DragSelectFixture, APressForgetsWhatAnEarlierPressShowed)
{
    press ({ 50.0f, 50.0f }); // row 1
    dragTo ({ 50.0f, 120.0f }); // row 3
    release ({ 50.0f, 120.0f });
    // Clearing the selection makes the next check show only what the second press adds.
    list.deselectAllRows();

    press ({ 50.0f, 160.0f }); // row 4, then mostly sideways
    dragTo ({ 120.0f, 165.0f });
    release ({ 120.0f, 165.0f });
    // Only row 4 may remain; none of rows 1 to 3 from the first drag may come back.
    EXPECT_EQ (selected(), (std::vector<int> { 4 })) << "the earlier drag's rows came back";

    press ({ 50.0f, 50.0f });
    dragTo ({ 50.0f, 195.0f }); // below the list: scrolling
    ASSERT_TRUE (list.isAutoScrolling());
    list.deselectAllRows();
    // A new press arriving without a release must stop the earlier auto-scroll and leave the
    // selection empty.
    press ({ 50.0f, 10.0f }); // no release came in between
    EXPECT_FALSE (list.isAutoScrolling());
    EXPECT_TRUE (selected().empty());
}

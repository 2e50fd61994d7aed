#include "ui/DragSelectListBox.h"

namespace
{
bool isOnScrollBar (juce::Viewport& viewport, juce::Component* component)
{
    for (auto* bar : { static_cast<juce::Component*> (&viewport.getVerticalScrollBar()),
                       static_cast<juce::Component*> (&viewport.getHorizontalScrollBar()) })
        if (component == bar || bar->isParentOf (component))
            return true;
    return false;
}
} // namespace

DragSelectListBox::DragSelectListBox() : juce::ListBox ({}, nullptr)
{
    addMouseListener (&grabber, true);
}

DragSelectListBox::~DragSelectListBox()
{
    removeMouseListener (&grabber);
}

int DragSelectListBox::getRowAtPoint (juce::Point<int> position) const
{
    if (position.x < 0 || position.x >= getWidth() || getRowHeight() <= 0)
        return -1;

    const auto* rowsViewport = getViewport();
    const auto offset = position.y + rowsViewport->getViewPositionY() - rowsViewport->getY();
    // A point above the rows is no row, though the division would round it to 0.
    if (offset < 0)
        return -1;

    const auto row = offset / getRowHeight();
    auto* rows = getModel();
    return rows != nullptr && row < rows->getNumRows() ? row : -1;
}

void DragSelectListBox::updateDragSelection()
{
    auto* rows = getModel();
    if (rows == nullptr || rows->getNumRows() <= 0)
        return;

    const auto lastRow = rows->getNumRows() - 1;
    const auto y = juce::jlimit (0, juce::jmax (0, getHeight() - 1), lastMouse.y);
    const auto row = getRowAtPoint ({ lastMouse.x, y });

    if (row >= 0)
        currentRow = juce::jmin (row, lastRow);
    else
        currentRow = lastMouse.y < 0 ? 0 : lastRow;

    selectRangeOfRows (anchorRow, currentRow);
    rememberShownSelection();
}

void DragSelectListBox::endDragSelection()
{
    anchorRow = -1;
    dragging = false;
    stopTimer();
}

void DragSelectListBox::endPress()
{
    endDragSelection();
    pressedRow = -1;
    pressSource.reset();
}

void DragSelectListBox::rememberShownSelection()
{
    shownSelection = getSelectedRows();
    shownLastRow = getLastRowSelected();
}

void DragSelectListBox::followSelectionChange()
{
    // The list's own release handling runs after the button went up; only
    // what happened while it was held counts as shown.
    if (pressSource.has_value() && pressSource->isDragging())
        rememberShownSelection();
}

void DragSelectListBox::followRebuiltRows (int newPressedRow, int newAnchorRow, int newCurrentRow)
{
    if (! pressSource.has_value())
        return;

    pressedRow = newPressedRow;
    rememberShownSelection();
    if (anchorRow < 0)
        return;

    if (newAnchorRow < 0)
    {
        // The release still puts back what the rebuild left selected.
        anchorRow = -1;
        currentRow = -1;
        stopTimer();
        return;
    }
    anchorRow = newAnchorRow;
    currentRow = newCurrentRow >= 0 ? newCurrentRow : newAnchorRow;
}

int DragSelectListBox::redirectReleaseClick (int row, const juce::MouseEvent& e)
{
    // A click made at the press, or by no press of this list's, is about the
    // row it names; so is a release whose row still holds the pressed item.
    if (! pressSource.has_value() || pressSource->isDragging() || e.source != *pressSource || row == pressedRow)
        return row;

    // Back to the selection the press showed, in steps, so that the row a
    // shift-click extends from is that of the press too.
    setSelectedRows ({}, juce::dontSendNotification);
    if (shownLastRow >= 0)
    {
        juce::SparseSet<int> lastRow;
        lastRow.addRange ({ shownLastRow, shownLastRow + 1 });
        setSelectedRows (lastRow, juce::dontSendNotification);
    }
    setSelectedRows (shownSelection, juce::dontSendNotification);

    // A press that became a drag leaves its selection to the drag's own
    // release handling, and must not scroll back to where it began.
    if (pressedRow >= 0 && ! pressBecameDrag)
        selectRowsBasedOnModifierKeys (pressedRow, e.mods, true);

    // The owner has heard of the selection made on the other row; when the
    // click changed nothing it must hear of the one that stands.
    if (getSelectedRows() == shownSelection)
        if (auto* rows = getModel())
            rows->selectedRowsChanged (getLastRowSelected());
    return pressedRow;
}

void DragSelectListBox::timerCallback()
{
    getViewport()->autoScroll (lastMouse.x, lastMouse.y, 20, 12);
    updateDragSelection();
}

void DragSelectListBox::Grabber::mouseDown (const juce::MouseEvent& e)
{
    auto* component = e.eventComponent;
    const auto onRows = component != nullptr
                        && ! isOnScrollBar (*list.getViewport(), component)
                        && (component == &list || list.isParentOf (component));
    const auto row = onRows ? list.getRowAtPoint (e.getEventRelativeTo (&list).getPosition()) : -1;

    list.pressedRow = row;
    list.anchorRow = e.mods.isLeftButtonDown() ? row : -1;
    list.currentRow = list.anchorRow;
    list.dragging = false;
    list.pressBecameDrag = false;
    list.stopTimer();
    list.rememberShownSelection();
    if (row >= 0)
        list.pressSource = e.source;
    else
        list.pressSource.reset();
}

void DragSelectListBox::Grabber::mouseDrag (const juce::MouseEvent& e)
{
    if (list.anchorRow < 0)
        return;

    const auto position = e.getEventRelativeTo (&list).getPosition();

    if ((position.x < 0 || position.x >= list.getWidth()) && list.onDragOutside)
    {
        list.pressBecameDrag = true;
        list.onDragOutside (e);
        list.endDragSelection();
        return;
    }

    if (! list.dragging)
    {
        if (e.getDistanceFromDragStart() < 6)
            return;
        list.dragging = true;
        list.pressBecameDrag = true;
    }

    // A mostly sideways move is on its way out to the other pane, not a selection.
    if (std::abs (e.getDistanceFromDragStartX()) > std::abs (e.getDistanceFromDragStartY()))
        return;

    list.lastMouse = position;
    list.updateDragSelection();
    if (! list.isTimerRunning())
        list.startTimer (33);
}

void DragSelectListBox::Grabber::mouseUp (const juce::MouseEvent&)
{
    if (list.dragging)
    {
        // A press on a row that was selected already leaves the list to
        // select that row alone on release, which would drop every other
        // row the drag showed as selected.
        if (list.getSelectedRows() != list.shownSelection)
            list.setSelectedRows (list.shownSelection);
        if (list.anchorRow >= 0 && list.currentRow >= 0)
            list.selectRangeOfRows (list.anchorRow, list.currentRow);
    }
    list.endPress();
}

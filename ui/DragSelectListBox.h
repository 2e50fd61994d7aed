#pragma once

#include <JuceHeader.h>

#include <optional>

// A list that also selects by dragging over its rows, scrolls while the
// pointer rests beyond its top or bottom edge, and hands a drag that leaves
// it sideways to its owner (who turns it into a drag-and-drop).
class DragSelectListBox : public juce::ListBox, private juce::Timer
{
public:
    // Listens to the list and every child, since the rows take the presses.
    class Grabber : public juce::MouseListener
    {
    public:
        explicit Grabber (DragSelectListBox& owner) : list (owner) {}

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        DragSelectListBox& list;
    };

    DragSelectListBox();
    ~DragSelectListBox() override;

    // Gets the drag event unchanged, in the coordinates of its component.
    std::function<void (const juce::MouseEvent&)> onDragOutside;

    // The row under a point in the list's coordinates, or -1.
    int getRowAtPoint (juce::Point<int> position) const;

    // The row a held press was made on (any button), as it moves with its
    // item through rebuilds; -1 when there is none or its item has gone.
    int getPressedRow() const noexcept { return pressedRow; }
    int getAnchorRow() const noexcept { return anchorRow; }
    int getCurrentRow() const noexcept { return currentRow; }
    bool isDragSelecting() const noexcept { return dragging; }
    bool isAutoScrolling() const noexcept { return isTimerRunning(); }

    void timerCallback() override;

    // The owner calls this after every change of the selection, so that a
    // change made while a press is held (Escape, a row set again) stays.
    void followSelectionChange();
    // The owner calls this after it has set its rows again, with the rows
    // where the pressed, the anchor's and the current row's items are now
    // (-1 when gone): a held drag goes on from its own items, or selects no
    // more, and the release acts on the pressed item.
    void followRebuiltRows (int newPressedRow, int newAnchorRow, int newCurrentRow);

    // The owner calls this first in listBoxItemClicked and goes on with the
    // row it returns. A click that the list handles at the release names the
    // row now under the pointer, which is another item once rows were set
    // again while the press was held: the list's handling is undone, done
    // again on the pressed item's row, and that row is returned; -1 when the
    // item has gone, and the click is then nothing.
    int redirectReleaseClick (int row, const juce::MouseEvent& e);

    Grabber grabber { *this };

private:
    void updateDragSelection();
    void endDragSelection();
    void endPress();
    void rememberShownSelection();

    int pressedRow = -1;
    int anchorRow = -1;
    int currentRow = -1;
    bool dragging = false;
    // Selecting by dragging, or handed out as a drag of presets.
    bool pressBecameDrag = false;
    juce::Point<int> lastMouse;
    // The selection as this press has shown it: taken at the press, after
    // the list's own handling of it, and kept up until the release. Nothing
    // of an earlier press may come back through it.
    juce::SparseSet<int> shownSelection;
    // The row a shift-click extends from, as the press showed it.
    int shownLastRow = -1;
    std::optional<juce::MouseInputSource> pressSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSelectListBox)
};

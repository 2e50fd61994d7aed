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

    int getAnchorRow() const noexcept { return anchorRow; }
    int getCurrentRow() const noexcept { return currentRow; }
    bool isDragSelecting() const noexcept { return dragging; }
    bool isAutoScrolling() const noexcept { return isTimerRunning(); }

    void timerCallback() override;

    // The owner calls this after every change of the selection, so that a
    // change made while a press is held (Escape, a row set again) stays.
    void followSelectionChange();
    // The owner calls this after it has set its rows again, with the rows
    // where the anchor's and the current row's items are now (-1 when gone):
    // a held drag goes on from its own items, or selects no more.
    void followRebuiltRows (int newAnchorRow, int newCurrentRow);

    Grabber grabber { *this };

private:
    void updateDragSelection();
    void endDragSelection();

    int anchorRow = -1;
    int currentRow = -1;
    bool dragging = false;
    juce::Point<int> lastMouse;
    // The selection as this press has shown it: taken at the press, after
    // the list's own handling of it, and kept up until the release. Nothing
    // of an earlier press may come back through it.
    juce::SparseSet<int> shownSelection;
    std::optional<juce::MouseInputSource> pressSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSelectListBox)
};

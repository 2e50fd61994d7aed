#pragma once

#include <JuceHeader.h>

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

    Grabber grabber { *this };

private:
    void updateDragSelection();
    void endDragSelection();

    int anchorRow = -1;
    int currentRow = -1;
    bool dragging = false;
    juce::Point<int> lastMouse;
    // The selection as the drag last showed it.
    juce::SparseSet<int> dragSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragSelectListBox)
};

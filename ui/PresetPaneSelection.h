#pragma once

#include <JuceHeader.h>

class PresetPane;

// A preset pane's selection read and set by key: slot numbers on the device
// pane, library ids on the library pane. Every rebuild of the visible rows
// changes their indices, so nothing outside the list keeps a row index.
class PresetPaneSelection
{
public:
    explicit PresetPaneSelection (PresetPane& pane);

    static juce::SortedSet<int> toKeySet (const juce::Array<int>& keys);

    // Selected visible rows that hold a preset (not empty device slots).
    int getPresetCount() const;
    // In row order; selected indices beyond the visible rows are skipped.
    juce::Array<int> getSlots() const;
    juce::Array<int> getLibraryIds() const;
    // The slots or the library ids, as the pane's kind keys its rows.
    juce::Array<int> getKeys() const;

    bool rowHoldsPreset (int row) const;

    // The key of a visible row, -1 when there is no such row; and back.
    int getKeyOfRow (int row) const;
    int findVisibleRowOfKey (int key) const;

    // Adds the visible rows with those keys to the selection, reporting the change once.
    void selectRowsWithKeys (const juce::Array<int>& keys);

    void selectSlot (int slot);
    void selectSlotRange (int slot, int count);
    void showSlot (int slot);
    void selectAllUsedSlots();
    void restoreDragSelection();

private:
    template <typename Visit>
    void forEachSelectedVisibleRow (int numVisible, Visit&& visit) const;
    int findVisibleRowOfSlot (int slot) const;

    PresetPane& pane;

    JUCE_DECLARE_NON_COPYABLE (PresetPaneSelection)
};

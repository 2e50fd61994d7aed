/*
 * Reads and sets a preset pane's list selection by key: slot numbers when the pane's kind is
 * Device, library ids otherwise. Reads walk the selected ranges of the pane's list and look each
 * row up in the pane's visible slots or visible library presets. Writes scan those visible rows
 * for the wanted keys and hand the matching indices back to the list. The pane's kind decides
 * which visible array each call uses, and no state is kept here beyond the pane reference.
 */
#include "ui/PresetPaneSelection.h"

#include "ui/PresetPane.h"
#include "ui/PresetPaneLayout.h"

PresetPaneSelection::PresetPaneSelection (PresetPane& p) : pane (p) {}

// Duplicate keys collapse, and the sorted set makes each later contains() a binary search per
// visible row.
juce::SortedSet<int> PresetPaneSelection::toKeySet (const juce::Array<int>& keys)
{
    juce::SortedSet<int> set;
    for (auto key : keys)
        set.add (key);
    return set;
}

// Selected ranges are half-open and may run past the visible rows after a rebuild shrank them, so
// each is clamped to numVisible: a selected range 3..8 over five visible rows visits only rows 3
// and 4.
template <typename Visit>
void PresetPaneSelection::forEachSelectedVisibleRow (int numVisible, Visit&& visit) const
{
    const auto selected = pane.list.getSelectedRows();
    for (int r = 0; r < selected.getNumRanges(); ++r)
    {
        const auto range = selected.getRange (r);
        for (auto row = range.getStart(); row < juce::jmin (range.getEnd(), numVisible); ++row)
            visit (row);
    }
}

// Every library row holds a file, so the library pane counts all selected rows; the device pane
// counts only used slots among its selected visible rows.
int PresetPaneSelection::getPresetCount() const
{
    if (pane.kind == PresetPane::Kind::Library)
        return pane.getSelectedRowCount();

    const auto& slots = pane.visibleSlots;
    int count = 0;
    forEachSelectedVisibleRow (slots.size(), [&] (int row) {
        if (slots.getReference (row).isUsed())
            ++count;
    });
    return count;
}

juce::Array<int> PresetPaneSelection::getSlots() const
{
    const auto& visible = pane.visibleSlots;
    juce::Array<int> slots;
    forEachSelectedVisibleRow (visible.size(), [&] (int row) { slots.add (visible.getReference (row).slot); });
    return slots;
}

juce::Array<int> PresetPaneSelection::getLibraryIds() const
{
    const auto& visible = pane.visibleLibrary;
    juce::Array<int> ids;
    forEachSelectedVisibleRow (visible.size(), [&] (int row) { ids.add (visible.getReference (row).id); });
    return ids;
}

juce::Array<int> PresetPaneSelection::getKeys() const
{
    return pane.kind == PresetPane::Kind::Device ? getSlots() : getLibraryIds();
}

bool PresetPaneSelection::rowHoldsPreset (int row) const
{
    if (pane.kind == PresetPane::Kind::Device)
        return row >= 0 && row < pane.visibleSlots.size() && pane.visibleSlots.getReference (row).isUsed();
    return row >= 0 && row < pane.visibleLibrary.size();
}

// Any row outside the visible array, negative ones included, gives -1, which callers such as the
// row menu treat as no row.
int PresetPaneSelection::getKeyOfRow (int row) const
{
    if (pane.kind == PresetPane::Kind::Device)
        return row >= 0 && row < pane.visibleSlots.size() ? pane.visibleSlots.getReference (row).slot : -1;
    return row >= 0 && row < pane.visibleLibrary.size() ? pane.visibleLibrary.getReference (row).id : -1;
}

// Linear scan returning the first match; -1 when the key's row is filtered out or gone.
int PresetPaneSelection::findVisibleRowOfKey (int key) const
{
    if (pane.kind == PresetPane::Kind::Device)
        return findVisibleRowOfSlot (key);

    for (int row = 0; row < pane.visibleLibrary.size(); ++row)
        if (pane.visibleLibrary.getReference (row).id == key)
            return row;
    return -1;
}

int PresetPaneSelection::findVisibleRowOfSlot (int slot) const
{
    for (int row = 0; row < pane.visibleSlots.size(); ++row)
        if (pane.visibleSlots.getReference (row).slot == slot)
            return row;
    return -1;
}

void PresetPaneSelection::selectRowsWithKeys (const juce::Array<int>& keys)
{
    const auto wanted = toKeySet (keys);
    // No wanted keys leaves the list untouched rather than clearing it.
    if (wanted.isEmpty())
        return;

    const auto isDevice = pane.kind == PresetPane::Kind::Device;
    const auto count = isDevice ? pane.visibleSlots.size() : pane.visibleLibrary.size();
    juce::SparseSet<int> rows;
    for (int row = 0; row < count; ++row)
    {
        const auto key = isDevice ? pane.visibleSlots.getReference (row).slot : pane.visibleLibrary.getReference (row).id;
        if (wanted.contains (key))
            rows.addRange ({ row, row + 1 });
    }

    // When none of the keys is visible the current selection stays; otherwise the matched rows
    // replace it in one notified change.
    if (! rows.isEmpty())
        pane.list.setSelectedRows (rows, juce::sendNotification);
}

void PresetPaneSelection::selectSlot (int slot)
{
    const auto row = findVisibleRowOfSlot (slot);
    if (row >= 0)
        pane.list.selectRow (row, false, true);
}

void PresetPaneSelection::selectSlotRange (int slot, int count)
{
    // Clearing first means a slot that is not visible, or a count of zero or less, ends with
    // nothing selected.
    pane.list.deselectAllRows();
    const auto row = findVisibleRowOfSlot (slot);
    if (row < 0 || count <= 0)
        return;

    // The count runs over visible rows, so under a filter the range can span slots that are not
    // consecutive; the last row is inclusive and clamped: row 10, count 4 and 12 visible rows give
    // 11, selecting rows 10 and 11.
    const auto last = juce::jmin (row + count, pane.visibleSlots.size()) - 1;
    pane.list.selectRangeOfRows (row, last, true);
}

void PresetPaneSelection::showSlot (int slot)
{
    if (pane.kind != PresetPane::Kind::Device)
        return;

    const auto row = findVisibleRowOfSlot (slot);
    if (row < 0)
        return;

    constexpr auto rowHeight = PresetPaneLayout::rowHeight;
    const auto& list = pane.list;
    const auto* viewport = list.getViewport();
    // The row's top edge relative to the list is its offset in the content minus the scroll
    // position; only when part of the row falls outside the list's height is it selected, which
    // scrolls it into view, so a fully visible row leaves the selection as it is.
    const auto top = row * rowHeight + viewport->getY() - viewport->getViewPositionY();
    if (top < 0 || top + rowHeight > list.getHeight())
        pane.list.selectRow (row, false, true);
}

void PresetPaneSelection::selectAllUsedSlots()
{
    // Device pane only; empty slots are left out, so a pane with no used visible slot ends with
    // nothing selected.
    if (pane.kind != PresetPane::Kind::Device)
        return;

    pane.list.deselectAllRows();
    juce::SparseSet<int> used;
    for (int row = 0; row < pane.visibleSlots.size(); ++row)
        if (pane.visibleSlots.getReference (row).isUsed())
            used.addRange ({ row, row + 1 });

    // One change for the whole set, which reports it once.
    pane.list.setSelectedRows (used, juce::sendNotification);
}

void PresetPaneSelection::restoreDragSelection()
{
    // Clearing first matters because selectRowsWithKeys leaves the selection alone when no dragged
    // key is still visible; the list then ends empty instead of keeping whatever was selected.
    pane.list.deselectAllRows();
    selectRowsWithKeys (pane.kind == PresetPane::Kind::Device ? pane.dragSlots : pane.dragLibraryIds);
}

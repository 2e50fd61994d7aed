#include "ui/PresetPaneRows.h"

#include "ui/PresetPane.h"
#include "ui/PresetPaneLayout.h"
#include "ui/PresetPaneSelection.h"

#include <algorithm>

PresetPaneRows::PresetPaneRows (PresetPane& p, PresetPaneSelection& s) : pane (p), selection (s) {}

bool PresetPaneRows::isFilterActive() const
{
    return pane.searchField.getText().trim().isNotEmpty() || pane.categoryBox.getSelectedId() != 1;
}

void PresetPaneRows::applyFilter()
{
    pane.cancelRename();

    const auto keys = selection.getKeys();
    // Rows move under a press or a drag-select that is held through the rebuild.
    const auto pressedKey = selection.getKeyOfRow (pane.list.getPressedRow());
    const auto anchorKey = selection.getKeyOfRow (pane.list.getAnchorRow());
    const auto currentKey = selection.getKeyOfRow (pane.list.getCurrentRow());
    const auto text = pane.searchField.getText().trim();
    const auto categoryId = pane.categoryBox.getSelectedId();

    // An empty device slot has no category, but a library preset whose
    // name is blank is still a preset of its category.
    const auto isDevice = pane.kind == PresetPane::Kind::Device;
    const auto passes = [&text, categoryId, isDevice] (const juce::String& name, int category)
    {
        if (text.isNotEmpty() && (name.isEmpty() || name.indexOfIgnoreCase (text) < 0))
            return false;
        return categoryId < 2 || ((name.isNotEmpty() || ! isDevice) && category + 2 == categoryId);
    };

    pane.rebuilding = true;
    pane.list.deselectAllRows();

    if (isDevice)
    {
        pane.visibleSlots.clearQuick();
        for (const auto& slot : pane.allSlots)
            if (passes (slot.name, slot.category))
                pane.visibleSlots.add (slot);
    }
    else
    {
        pane.visibleLibrary.clearQuick();
        for (const auto& preset : pane.allLibrary)
            if (passes (preset.name, preset.category))
                pane.visibleLibrary.add (preset);
    }

    pane.list.updateContent();
    selection.selectRowsWithKeys (keys);
    const auto rowOf = [this] (int key) { return key >= 0 ? selection.findVisibleRowOfKey (key) : -1; };
    pane.list.followRebuiltRows (rowOf (pressedKey), rowOf (anchorKey), rowOf (currentKey));

    pane.rebuilding = false;
    if (pane.onSelectionChanged)
        pane.onSelectionChanged();
    pane.list.repaint();
    pane.repaint();
}

void PresetPaneRows::updateDeviceSlot (int slot, const juce::String& name, int category)
{
    if (pane.kind != PresetPane::Kind::Device)
        return;

    auto& allSlots = pane.allSlots;
    auto* entry = std::find_if (allSlots.begin(), allSlots.end(), [slot] (const DeviceSlot& s) { return s.slot == slot; });
    if (entry == allSlots.end())
        return;

    // A slot written while its name is being edited may hold another preset
    // now; the typed name must not land on it.
    if (pane.renaming && pane.renameKey == slot)
        pane.cancelRename();

    const auto usedBefore = entry->isUsed();
    entry->name = name;
    entry->category = category;

    // The free count in the header follows the slots, not just the row.
    if (usedBefore != entry->isUsed())
        pane.repaint (pane.getHeaderLayout().countRow);

    if (isFilterActive())
    {
        pane.applyFilter();
        return;
    }

    auto& list = pane.list;
    for (int row = 0; row < pane.visibleSlots.size(); ++row)
    {
        auto& visible = pane.visibleSlots.getReference (row);
        if (visible.slot != slot)
            continue;

        visible.name = name;
        visible.category = category;
        list.repaint (list.getViewport()->getX(), list.getRowPosition (row, true).getY(), pane.getListContentWidth(),
                      PresetPaneLayout::rowHeight);
        return;
    }
}

void PresetPaneRows::addLibraryPreset (LibraryPreset preset)
{
    if (pane.kind != PresetPane::Kind::Library)
        return;

    preset.id = pane.nextLibraryId++;

    // A file saved over an existing one replaces its row. File names are
    // compared as the file system compares them, so two files whose names
    // differ only in letter case keep a row each where they can coexist.
    auto& allLibrary = pane.allLibrary;
    for (int i = 0; i < allLibrary.size(); ++i)
    {
        if (allLibrary.getReference (i).file == preset.file)
        {
            allLibrary.remove (i);
            break;
        }
    }

    int insertAt = 0;
    while (insertAt < allLibrary.size()
           && compareLibraryPresets (allLibrary.getReference (insertAt), preset, pane.model.slotCount))
        ++insertAt;

    allLibrary.insert (insertAt, preset);
    pane.applyFilter();
    pane.repaint();
}

void PresetPaneRows::removeLibraryPresets (const juce::Array<int>& ids)
{
    if (pane.kind != PresetPane::Kind::Library || ids.isEmpty())
        return;

    const auto doomed = PresetPaneSelection::toKeySet (ids);
    pane.allLibrary.removeIf ([&doomed] (const LibraryPreset& preset) { return doomed.contains (preset.id); });

    pane.applyFilter();
    pane.repaint();
}

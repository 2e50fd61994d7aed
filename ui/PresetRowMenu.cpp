/*
 * Builds, shows and acts on the right-click menu of a preset pane's rows. Item ids 1 to 4 mean
 * delete, rename, save as and export as a bank. build() enables them from the pane's selected
 * preset count, show() captures the clicked row's key before opening the menu asynchronously, and
 * handleResult turns the id into a pane callback or a rename of the row that now holds that key.
 */
#include "ui/PresetRowMenu.h"

#include "ui/PresetPane.h"
#include "ui/PresetPaneSelection.h"

PresetRowMenu::PresetRowMenu (PresetPane& p, PresetPaneSelection& s) : pane (p), selection (s) {}

juce::PopupMenu PresetRowMenu::build() const
{
    juce::PopupMenu menu;
    const auto n = pane.getSelectedPresetCount();
    if (n == 0)
        return menu;

    const auto library = pane.kind == PresetPane::Kind::Library;
    // Rename and save as need exactly one preset, export at least two; with three library files
    // selected the delete item reads "Delete 3 files".
    menu.addItem (2, "Rename", n == 1);
    if (library)
    {
        menu.addItem (3, "Save as...", n == 1);
        menu.addItem (4, "Export as a bank...", n >= 2);
    }
    menu.addSeparator();
    menu.addItem (1, n == 1 ? (library ? juce::String ("Delete file") : juce::String ("Delete preset"))
                            : "Delete " + juce::String (n) + (library ? " files" : " presets"));
    return menu;
}

void PresetRowMenu::show (int row, juce::Point<int> screenPosition)
{
    auto menu = build();
    if (menu.getNumItems() == 0)
        return;

    menu.setLookAndFeel (&pane.getLookAndFeel());
    // The key outlives rebuilds while the menu is open; the safe pointer drops the result if the
    // pane was deleted meanwhile, and the deletion check dismisses the menu with it.
    const auto key = selection.getKeyOfRow (row);
    juce::Component::SafePointer<PresetPane> safePane (&pane);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                            .withDeletionCheck (pane),
                        [safePane, key] (int result)
                        {
                            if (safePane != nullptr)
                                safePane->handleRowMenuResult (result, key);
                        });
}

void PresetRowMenu::handleResult (int result, int key)
{
    // Delete and export act on the selection, which rebuilds keep by key.
    const auto library = pane.kind == PresetPane::Kind::Library;
    // A dismissed menu yields 0, which falls to the default and does nothing.
    switch (result)
    {
        case 1:
            if (pane.onDeleteRequested)
                pane.onDeleteRequested();
            break;
        case 2:
            // A row that has gone meanwhile is renamed nowhere, never its successor.
            if (const auto row = selection.findVisibleRowOfKey (key); key >= 0 && row >= 0)
                pane.beginRename (row);
            break;
        case 3:
            // Save as works on the clicked row's id, not on the selection, and only on the library
            // pane.
            if (library && key >= 0 && pane.onSaveAsRequested)
                pane.onSaveAsRequested (key);
            break;
        case 4:
            if (pane.onExportRequested)
                pane.onExportRequested();
            break;
        default:
            break;
    }
}

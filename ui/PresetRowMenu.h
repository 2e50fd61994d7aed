#pragma once

#include <JuceHeader.h>

class PresetPane;
class PresetPaneSelection;

// The right-click menu of a preset pane's rows: rename, save as and export
// on the library pane, and delete, for the presets currently selected.
class PresetRowMenu
{
public:
    PresetRowMenu (PresetPane& pane, PresetPaneSelection& selection);

    // No items when the selection holds no preset.
    juce::PopupMenu build() const;

    // Opens the menu at the click; `row` is the row clicked.
    void show (int row, juce::Point<int> screenPosition);

    // `key` is the clicked row's slot or library id, taken when the menu
    // opened: rows added or removed while it was open shift every index.
    void handleResult (int result, int key);

private:
    PresetPane& pane;
    PresetPaneSelection& selection;

    JUCE_DECLARE_NON_COPYABLE (PresetRowMenu)
};

#pragma once

#include <JuceHeader.h>

class PresetPane;

// The right-click menu of a preset pane's rows: rename, save as and export
// on the library pane, and delete, for the presets currently selected.
class PresetRowMenu
{
public:
    explicit PresetRowMenu (PresetPane& pane);

    // No items when the selection holds no preset.
    juce::PopupMenu build() const;

    // Opens the menu at the click; `row` is the row clicked.
    void show (int row, juce::Point<int> screenPosition);

    // `libraryId` is the clicked library row's id, -1 on the device pane.
    void handleResult (int result, int row, int libraryId);

private:
    PresetPane& pane;

    JUCE_DECLARE_NON_COPYABLE (PresetRowMenu)
};

#pragma once

#include "ui/FolderDropdownRow.h"

#include <JuceHeader.h>

#include <memory>

class PresetPane;

// The library pane's folder dropdown: the folders to show or remove, "Undo
// remove" and "+ Choose folder...". It reports the choice through the pane's
// callbacks and opens again after a removal or an undo, so that several
// folders can be removed in a row.
class FolderDropdownMenu
{
public:
    explicit FolderDropdownMenu (PresetPane& pane);

    juce::PopupMenu build (const std::shared_ptr<FolderDropdownAction>& action) const;

    // Shows the menu under the folder button; the pane takes the result.
    void open();

    // `foldersAtOpen` is the folder list the menu was built from.
    void handleResult (int id, const juce::StringArray& foldersAtOpen,
                       const std::shared_ptr<FolderDropdownAction>& action);

private:
    void reopen();

    PresetPane& pane;

    JUCE_DECLARE_NON_COPYABLE (FolderDropdownMenu)
};

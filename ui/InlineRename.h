#pragma once

#include <JuceHeader.h>

class PresetPane;
class PresetPaneSelection;

// The inline rename of one preset pane: its text editor laid over a row's
// name, opened and closed here. What is being renamed stays in the pane's
// own fields, where the editor and the tests read it.
class InlineRename
{
public:
    InlineRename (PresetPane& pane, PresetPaneSelection& selection);

    // Styles the pane's rename editor and adds it, hidden, to the pane.
    void setUpEditor();

    // Names take only printable ASCII, at most `nameLength` characters.
    void restrictNames (int nameLength);

    // A click on a row other than with the right button. A second plain
    // click on the only selected row, with no selection change between the
    // two, opens its rename; there is no time limit between the clicks.
    void handleClick (int row, const juce::MouseEvent& event);

    void begin (int row);
    void commit();
    void cancel();

    // Over the row's name column, in pane coordinates.
    juce::Rectangle<int> getBounds (int row) const;

private:
    void closeEditor();

    PresetPane& pane;
    PresetPaneSelection& selection;

    JUCE_DECLARE_NON_COPYABLE (InlineRename)
};

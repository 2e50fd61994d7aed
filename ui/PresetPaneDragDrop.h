#pragma once

#include <JuceHeader.h>

class PresetPane;
class PresetPaneSelection;

// Drags of preset rows between the two panes, seen from one pane: starting
// a drag of its selection, accepting the other pane's kind of drag, showing
// where it would land, and reporting the drop.
//
// It also listens to the pane's list, so that the press that started a drag
// leaves the pane's selection as the drag carried it, whether or not the drag
// was dropped anywhere: not the single row the list selects on release, nor
// the rows the pointer swept.
class PresetPaneDragDrop : public juce::MouseListener
{
public:
    using SourceDetails = juce::DragAndDropTarget::SourceDetails;

    PresetPaneDragDrop (PresetPane& pane, PresetPaneSelection& selection);

    // "1 preset", "3 presets".
    static juce::String getLabel (int count);

    void startFromSelection();

    bool isInterestedIn (const SourceDetails& details) const;
    void enter (const SourceDetails& details);
    void move (const SourceDetails& details);
    void exit();
    void drop (const SourceDetails& details);

    // A new press ends any earlier drag, even one whose release the list never saw.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Image createImage (int count) const;

    PresetPane& pane;
    PresetPaneSelection& selection;
    // A drag started from this pane and its press has not been released yet.
    bool dragInProgress = false;

    JUCE_DECLARE_NON_COPYABLE (PresetPaneDragDrop)
};

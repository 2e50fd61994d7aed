#pragma once

#include <JuceHeader.h>

#include <memory>

// Shared by the rows of one open folder dropdown and its result callback:
// the item id of the row whose remove zone the mouse pressed, 0 for none.
struct FolderDropdownAction
{
    int action = 0;
};

// One folder of the library folder dropdown: a click on the row shows the
// folder; a press and release inside the small zone at its right end
// removes the folder from the list instead.
class FolderDropdownRow : public juce::PopupMenu::CustomComponent
{
public:
    FolderDropdownRow (const juce::String& folder, bool isCurrent, int itemId,
                       std::shared_ptr<FolderDropdownAction> action);
    ~FolderDropdownRow() override;

    // Folder paths compared as the file system compares names: on Linux,
    // "/x/Pads" and "/x/pads" are two folders.
    static bool isSameFolder (const juce::String& a, const juce::String& b);

    // The rightmost strip of the row that removes the folder.
    juce::Rectangle<int> getRemoveZone() const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    const juce::String folder;
    const bool isCurrent;
    const int itemId;
    bool removePressed = false;
    bool removeHovered = false;
    const std::shared_ptr<FolderDropdownAction> action;

private:
    void updateHover (juce::Point<int> position);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderDropdownRow)
};

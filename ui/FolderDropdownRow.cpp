#include "ui/FolderDropdownRow.h"

FolderDropdownRow::FolderDropdownRow (const juce::String& folderPath, bool current, int id,
                                      std::shared_ptr<FolderDropdownAction> sharedAction)
    : juce::PopupMenu::CustomComponent (true), folder (folderPath), isCurrent (current), itemId (id),
      action (std::move (sharedAction))
{
}

FolderDropdownRow::~FolderDropdownRow() = default;

juce::Rectangle<int> FolderDropdownRow::getRemoveZone() const
{
    const auto m = juce::jmin (getWidth(), 32);
    return { getWidth() - m, 0, m, getHeight() };
}

void FolderDropdownRow::updateHover (juce::Point<int>) {}
void FolderDropdownRow::mouseMove (const juce::MouseEvent&) {}
void FolderDropdownRow::mouseExit (const juce::MouseEvent&) {}
void FolderDropdownRow::mouseDown (const juce::MouseEvent&) {}
void FolderDropdownRow::mouseDrag (const juce::MouseEvent&) {}
void FolderDropdownRow::paint (juce::Graphics&) {}

void FolderDropdownRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = 240;
    idealHeight = 28;
}

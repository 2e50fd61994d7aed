#include "ui/PresetPane.h"

PresetPane::PresetPane (Kind paneKind) : kind (paneKind)
{
    categoryLookAndFeel = std::make_unique<CategoryFilterLookAndFeel>();
    list.setModel (this);
    addAndMakeVisible (list);
    addChildComponent (renameEditor);
    addAndMakeVisible (searchField);
    addAndMakeVisible (categoryBox);
    if (kind == Kind::Library)
        addAndMakeVisible (dirButton);
}

PresetPane::~PresetPane()
{
    list.setModel (nullptr);
}

void PresetPane::setDeviceModel (const ModelDescriptor& newModel) { model = newModel; }
void PresetPane::setConnectionState (ConnectionState state) { connectionState = state; }
void PresetPane::setLoading (bool shouldLoad) { loading = shouldLoad; }
void PresetPane::setDeviceMessage (const juce::String& title, const juce::String& detail)
{
    deviceTitle = title;
    deviceDetail = detail;
}
void PresetPane::setDeviceSlots (juce::Array<DeviceSlot> slots) { allSlots = std::move (slots); }
void PresetPane::updateDeviceSlot (int, const juce::String&, int) {}
void PresetPane::setLibraryPresets (juce::Array<LibraryPreset> presets) { allLibrary = std::move (presets); }
void PresetPane::addLibraryPreset (LibraryPreset) {}
void PresetPane::removeLibraryPresets (const juce::Array<int>&) {}
void PresetPane::setLibraryFolders (const juce::StringArray& newFolders, const juce::String& newCurrentFolder,
                                    int newFirstCustomFolderIndex)
{
    folders = newFolders;
    currentFolder = newCurrentFolder;
    firstCustomFolderIndex = newFirstCustomFolderIndex;
}

int PresetPane::getUsedSlotCount() const { return 0; }
int PresetPane::getSelectedRowCount() const { return list.getNumSelectedRows(); }
int PresetPane::getSelectedPresetCount() const { return 0; }
juce::Array<int> PresetPane::getSelectedSlots() const { return {}; }
juce::Array<int> PresetPane::getSelectedLibraryIds() const { return {}; }
void PresetPane::selectSlot (int) {}
void PresetPane::selectSlotRange (int, int) {}
void PresetPane::showSlot (int) {}
void PresetPane::selectAllUsedSlots() {}
void PresetPane::deselectAll() { list.deselectAllRows(); }
void PresetPane::restoreDragSelection() {}
void PresetPane::applyAccentColour (juce::Colour) {}

void PresetPane::applyFilter() {}
void PresetPane::beginRename (int) {}
void PresetPane::commitRename() {}
void PresetPane::cancelRename() {}
void PresetPane::handleRowMenuResult (int, int, int) {}
void PresetPane::startDragFromSelection() {}
void PresetPane::openFolderDropdown() {}
void PresetPane::handleFolderMenuResult (int, const juce::StringArray&, const std::shared_ptr<FolderDropdownAction>&) {}

PresetPane::HeaderLayout PresetPane::getHeaderLayout() const { return {}; }
int PresetPane::getListContentWidth() const { return 0; }
int PresetPane::getCategoryFilterWidth (int width) { return juce::jlimit (110, 160, juce::roundToInt (0.28 * width)); }
void PresetPane::layoutFilterRow() {}
bool PresetPane::isFilterActive() const { return false; }

void PresetPane::lookAndFeelChanged() {}
void PresetPane::paint (juce::Graphics&) {}
void PresetPane::resized() {}

int PresetPane::getNumRows() { return kind == Kind::Device ? visibleSlots.size() : visibleLibrary.size(); }
void PresetPane::paintListBoxItem (int, juce::Graphics&, int, int, bool) {}
void PresetPane::listBoxItemClicked (int, const juce::MouseEvent&) {}
void PresetPane::selectedRowsChanged (int) {}
void PresetPane::deleteKeyPressed (int) {}
void PresetPane::scrollBarMoved (juce::ScrollBar*, double) {}
void PresetPane::timerCallback() {}

bool PresetPane::isInterestedInDragSource (const SourceDetails&) { return false; }
void PresetPane::itemDragEnter (const SourceDetails&) {}
void PresetPane::itemDragMove (const SourceDetails&) {}
void PresetPane::itemDragExit (const SourceDetails&) {}
void PresetPane::itemDropped (const SourceDetails&) {}

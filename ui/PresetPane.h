#pragma once

#include "core/DeviceSlot.h"
#include "core/ModelDescriptor.h"
#include "core/PresetFile.h"
#include "ui/CategoryFilter.h"
#include "ui/CategoryFilterLookAndFeel.h"
#include "ui/ConnectionState.h"
#include "ui/DirButton.h"
#include "ui/DragSelectListBox.h"
#include "ui/FolderDropdownMenu.h"
#include "ui/FolderDropdownRow.h"
#include "ui/InlineRename.h"
#include "ui/PresetPaneDragDrop.h"
#include "ui/PresetPaneRows.h"
#include "ui/PresetPaneSelection.h"
#include "ui/PresetRowMenu.h"
#include "ui/SearchField.h"

#include <memory>

// One of the window's two preset lists: the library folder's preset files
// (Library) or the connected device's slots (Device). It paints copies of
// what its owner hands it and reports every user request through one of its
// callbacks; it never reads the device or the disk and starts no work itself.
//
// Rows are keyed by slot number (Device) or by library id (Library), never by
// row index, because every rebuild of the visible rows changes the indices.
class PresetPane : public juce::Component,
                   public juce::ListBoxModel,
                   public juce::ScrollBar::Listener,
                   public juce::Timer,
                   public juce::DragAndDropTarget
{
public:
    enum class Kind
    {
        Library = 0,
        Device = 1
    };

    // The four areas of the header, in pane coordinates.
    struct HeaderLayout
    {
        juce::Rectangle<int> titleRow, countRow, filterRow, list;
    };

    explicit PresetPane (Kind kind);
    ~PresetPane() override;

    // ---- callbacks, set by the owner ----
    std::function<void (juce::String folder)> onFolderSelected;
    std::function<void (juce::String folder)> onFolderRemoved;
    std::function<void()> onUndoFolderRemove;
    std::function<void()> onChooseFolder;
    // Not called for the intermediate changes of a rebuild; once at its end.
    std::function<void()> onSelectionChanged;
    std::function<void (juce::String description, int slot)> onItemsDropped;
    std::function<void()> onDeleteRequested;
    std::function<void (int key, juce::String newName)> onRenameRequested;
    std::function<void (int id)> onSaveAsRequested;
    std::function<void()> onExportRequested;

    // ---- state set by the owner ----
    void setDeviceModel (const ModelDescriptor& newModel);
    void setConnectionState (ConnectionState state);
    void setLoading (bool shouldLoad);
    void setDeviceMessage (const juce::String& title, const juce::String& detail);
    void setDeviceSlots (juce::Array<DeviceSlot> slots);
    void updateDeviceSlot (int slot, const juce::String& name, int category);
    void setLibraryPresets (juce::Array<LibraryPreset> presets);
    void addLibraryPreset (LibraryPreset preset);
    void removeLibraryPresets (const juce::Array<int>& ids);
    void setLibraryFolders (const juce::StringArray& newFolders, const juce::String& newCurrentFolder,
                            int newFirstCustomFolderIndex);

    // ---- counts and selection ----
    // Device pane: the slot list is all or nothing. No slots means the
    // device's names are not known (not loaded yet, or the list failed), and
    // nothing may be taken for a free slot; otherwise it is the whole list.
    bool areSlotNamesKnown() const { return ! allSlots.isEmpty(); }
    int getUsedSlotCount() const;
    int getSelectedRowCount() const;
    int getSelectedPresetCount() const;
    juce::Array<int> getSelectedSlots() const;
    juce::Array<int> getSelectedLibraryIds() const;
    void selectSlot (int slot);
    void selectSlotRange (int slot, int count);
    void showSlot (int slot);
    void selectAllUsedSlots();
    void deselectAll();
    void restoreDragSelection();

    void applyAccentColour (juce::Colour accent);

    // ---- filter, rename, menus, drag and drop ----
    void applyFilter();
    void beginRename (int row);
    void commitRename();
    void cancelRename();
    // The row menu for the current selection; no items when it holds no preset.
    juce::PopupMenu buildRowMenu() const;
    // `key` is the clicked row's slot or library id, -1 for none.
    void handleRowMenuResult (int result, int key);
    void startDragFromSelection();
    // The drag image's text for that many rows: "1 preset", "3 presets".
    static juce::String getDragLabel (int count);
    juce::PopupMenu buildFolderMenu (const std::shared_ptr<FolderDropdownAction>& action) const;
    void openFolderDropdown();
    void handleFolderMenuResult (int id, const juce::StringArray& foldersAtOpen,
                                 const std::shared_ptr<FolderDropdownAction>& action);

    // ---- geometry ----
    HeaderLayout getHeaderLayout() const;
    int getListContentWidth() const;
    static int getCategoryFilterWidth (int width);
    void layoutFilterRow();
    bool isFilterActive() const;
    juce::String getTitleText() const;
    juce::String getCountText() const;

    // ---- juce::Component ----
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // ---- juce::ListBoxModel ----
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void deleteKeyPressed (int lastRowSelected) override;

    // ---- juce::ScrollBar::Listener ----
    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    // ---- juce::Timer: the loading spinner ----
    void timerCallback() override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // ---- fields; the editor, the workflows and the tests read them ----
    int dropRow = -1;
    int dragCount = 0;
    juce::Array<int> dragLibraryIds;
    juce::Array<int> dragSlots;
    juce::TextEditor renameEditor;
    juce::String renameOriginalName;
    bool renaming = false;
    int renameKey = -1;
    int lastClickedRow = -1;
    bool rebuilding = false;
    const Kind kind;
    ConnectionState connectionState = 0;
    juce::String deviceTitle;
    juce::String deviceDetail;
    bool loading = false;
    float spinnerAngle = 0.0f;
    ModelDescriptor model;
    int slotDigits = 3;
    juce::Array<LibraryPreset> allLibrary;
    juce::Array<LibraryPreset> visibleLibrary;
    int nextLibraryId = 0;
    juce::Array<DeviceSlot> allSlots;
    juce::Array<DeviceSlot> visibleSlots;
    juce::StringArray folders;
    int firstCustomFolderIndex = 0;
    juce::String currentFolder;
    bool canUndoRemove = false;
    DragSelectListBox list;
    SearchField searchField;
    juce::ComboBox categoryBox;
    DirButton dirButton;
    std::unique_ptr<CategoryFilterLookAndFeel> categoryLookAndFeel;

private:
    void updateListVisibility();

    // The areas of the pane's behaviour that work over its fields.
    CategoryFilter categoryFilter;
    PresetPaneSelection selection;
    PresetPaneRows rows;
    InlineRename inlineRename;
    PresetRowMenu rowMenu;
    FolderDropdownMenu folderDropdown;
    PresetPaneDragDrop dragDrop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPane)
};

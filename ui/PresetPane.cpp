/*
 * One list pane showing device slots or library presets, depending on its kind. It owns the
 * ListBox, search field and category box, plus a folder button on a library pane, and it passes
 * most work to helpers built with a reference to it: selection, row data and filtering, inline
 * rename, row menu, folder dropdown and drag-and-drop. Setters store incoming data and call
 * applyFilter, which rebuilds the visible rows that getNumRows and paintListBoxItem read. A timer
 * turns the loading spinner. Resizing, scrolling and a connection change close any open rename
 * first.
 */
#include "ui/PresetPane.h"

#include "ui/PresetPaneLayout.h"
#include "ui/PresetPanePainter.h"
#include "ui/PresetRowPainter.h"
#include "ui/ThemePalette.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int rowHeight = PresetPaneLayout::rowHeight;
constexpr int spinnerIntervalMs = 33;
constexpr float spinnerStep = 0.22f;
} // namespace

PresetPane::PresetPane (Kind paneKind)
    : kind (paneKind),
      categoryFilter (categoryBox),
      selection (*this),
      rows (*this, selection),
      inlineRename (*this, selection),
      rowMenu (*this, selection),
      folderDropdown (*this),
      dragDrop (*this, selection)
{
    // Created before categoryFilter.setUp uses it below.
    categoryLookAndFeel = std::make_unique<CategoryFilterLookAndFeel>();

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setMultipleSelectionEnabled (true);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getViewport()->setScrollBarsShown (true, false);
    // Dragging out of the list starts a drag of the current selection.
    list.onDragOutside = [this] (const juce::MouseEvent&) { startDragFromSelection(); };
    addAndMakeVisible (list);

    inlineRename.setUpEditor();

    // Listening to the scrollbar lets a scroll commit an open rename through scrollBarMoved.
    list.getVerticalScrollBar().addListener (this);

    searchField.setPlaceholder ("Filter...");
    searchField.onTextChanged = [this] { applyFilter(); };
    addAndMakeVisible (searchField);

    categoryFilter.setUp (*categoryLookAndFeel);
    categoryBox.onChange = [this] { applyFilter(); };
    addAndMakeVisible (categoryBox);

    if (kind == Kind::Library)
    {
        dirButton.setText (currentFolder);
        dirButton.onClick = [this] { openFolderDropdown(); };
        addAndMakeVisible (dirButton);
    }

    // With true, dragDrop also receives mouse events from the list's nested child components.
    list.addMouseListener (&dragDrop, true);
}

PresetPane::~PresetPane()
{
    // A rename still open reports nothing while the pane goes.
    renaming = false;
    // The renaming flag and the focus-lost handler are cleared first, so the editor losing focus
    // during teardown cannot commit and call onRenameRequested.
    renameEditor.onFocusLost = nullptr;
    stopTimer();
    // The box is detached from its look-and-feel before that object is destroyed at the end of the
    // destructor.
    categoryBox.setLookAndFeel (nullptr);
    list.removeMouseListener (&dragDrop);
    list.getVerticalScrollBar().removeListener (this);
    // With the model cleared, the list no longer calls back into the pane being destroyed.
    list.setModel (nullptr);
    categoryLookAndFeel.reset();
}

// ---- state ----

void PresetPane::setDeviceModel (const ModelDescriptor& newModel)
{
    // Filled before the model is replaced: a choice survives only the same model.
    categoryFilter.fillFor (model, newModel);
    model = newModel;
    applyAccentColour (juce::Colour (model.colour));
    // Digit width for slot numbers. For example, 128 slots gives 3 digits, and the result is never
    // below 1.
    slotDigits = juce::jmax (1, juce::String (model.slotCount).length());

    inlineRename.restrictNames (model.nameLength);
    applyFilter();
    repaint();
}

void PresetPane::updateListVisibility()
{
    // The list is visible only in connection state 1 and when not loading; any other state, or
    // loading, hides it.
    list.setVisible (connectionState == 1 && ! loading);
}

void PresetPane::setConnectionState (ConnectionState state)
{
    if (state == connectionState)
        return;

    // A rename open in the old state is dropped rather than committed.
    cancelRename();
    connectionState = state;
    updateListVisibility();
    // Leaving state 1 clears the selection.
    if (state != 1)
        list.deselectAllRows();
    repaint();
}

void PresetPane::setLoading (bool shouldLoad)
{
    if (shouldLoad == loading)
        return;

    loading = shouldLoad;
    updateListVisibility();
    if (loading)
    {
        // A 33 ms interval is roughly 30 spinner frames a second.
        startTimer (spinnerIntervalMs);
    }
    else
    {
        stopTimer();
        // The angle is reset so the next load starts the spinner from the same angle.
        spinnerAngle = 0.0f;
    }
    repaint();
}

void PresetPane::setDeviceMessage (const juce::String& title, const juce::String& detail)
{
    // An unchanged message causes no repaint.
    if (title == deviceTitle && detail == deviceDetail)
        return;

    deviceTitle = title;
    deviceDetail = detail;
    repaint();
}

void PresetPane::setDeviceSlots (juce::Array<DeviceSlot> slots)
{
    allSlots = std::move (slots);
    applyFilter();
    repaint();
}

void PresetPane::updateDeviceSlot (int slot, const juce::String& name, int category)
{
    rows.updateDeviceSlot (slot, name, category);
}

void PresetPane::setLibraryPresets (juce::Array<LibraryPreset> presets)
{
    allLibrary = std::move (presets);
    // Ids come from a counter that is never reset, so the ids of an earlier list are not reused by
    // this one.
    for (auto& preset : allLibrary)
        preset.id = nextLibraryId++;
    applyFilter();
    repaint();
}

void PresetPane::addLibraryPreset (LibraryPreset preset)
{
    rows.addLibraryPreset (std::move (preset));
}

void PresetPane::removeLibraryPresets (const juce::Array<int>& ids)
{
    rows.removeLibraryPresets (ids);
}

void PresetPane::setLibraryFolders (const juce::StringArray& newFolders, const juce::String& newCurrentFolder,
                                    int newFirstCustomFolderIndex)
{
    folders = newFolders;
    currentFolder = newCurrentFolder;
    firstCustomFolderIndex = newFirstCustomFolderIndex;

    // A device pane stores the folder data but has no button to show it.
    if (kind == Kind::Library)
        dirButton.setText (currentFolder.isEmpty() ? juce::String ("Choose folder...") : currentFolder);
    repaint();
}

// ---- counts and selection ----

int PresetPane::getUsedSlotCount() const
{
    // Counts every used slot in allSlots, whatever the filter shows.
    return (int) std::count_if (allSlots.begin(), allSlots.end(), [] (const DeviceSlot& s) { return s.isUsed(); });
}

int PresetPane::getSelectedRowCount() const
{
    return list.getNumSelectedRows();
}

int PresetPane::getSelectedPresetCount() const
{
    return selection.getPresetCount();
}

juce::Array<int> PresetPane::getSelectedSlots() const
{
    return selection.getSlots();
}

juce::Array<int> PresetPane::getSelectedLibraryIds() const
{
    return selection.getLibraryIds();
}

void PresetPane::selectSlot (int slot)
{
    selection.selectSlot (slot);
}

void PresetPane::selectSlotRange (int slot, int count)
{
    selection.selectSlotRange (slot, count);
}

void PresetPane::showSlot (int slot)
{
    selection.showSlot (slot);
}

void PresetPane::selectAllUsedSlots()
{
    selection.selectAllUsedSlots();
}

void PresetPane::deselectAll()
{
    list.deselectAllRows();
}

void PresetPane::restoreDragSelection()
{
    selection.restoreDragSelection();
}

void PresetPane::applyAccentColour (juce::Colour accent)
{
    categoryLookAndFeel->setAccentColour (accent);
    renameEditor.setColour (juce::TextEditor::outlineColourId, accent);
    categoryBox.repaint();
    repaint();
}

void PresetPane::lookAndFeelChanged()
{
    applyAccentColour (getAccentColour (*this));
}

int PresetPane::getNumRows()
{
    // Counts only the rows that pass the filter.
    return kind == Kind::Device ? visibleSlots.size() : visibleLibrary.size();
}

// ---- filter, clicks, menus, rename ----

bool PresetPane::isFilterActive() const
{
    return rows.isFilterActive();
}

void PresetPane::applyFilter()
{
    rows.applyFilter();
}

void PresetPane::selectedRowsChanged (int)
{
    list.followSelectionChange();
    // Any selection change breaks a pending two-click rename.
    lastClickedRow = -1;
    // While rebuilding is set, selection changes are not reported.
    if (! rebuilding && onSelectionChanged)
        onSelectionChanged();
}

void PresetPane::deleteKeyPressed (int)
{
    if (onDeleteRequested)
        onDeleteRequested();
}

void PresetPane::scrollBarMoved (juce::ScrollBar*, double)
{
    // A scroll would leave the editor over a different row, so the rename is committed first.
    commitRename();
}

void PresetPane::listBoxItemClicked (int clickedRow, const juce::MouseEvent& event)
{
    // A click the list takes at the release is about the pressed preset,
    // wherever rows added or removed meanwhile have moved it; when it has
    // gone the click does nothing.
    const auto row = list.redirectReleaseClick (clickedRow, event);
    if (row < 0)
    {
        lastClickedRow = -1;
        return;
    }

    // A right click resets the click count and opens the row menu at the pointer.
    if (event.mods.isRightButtonDown())
    {
        lastClickedRow = -1;
        rowMenu.show (row, event.getScreenPosition());
        return;
    }

    inlineRename.handleClick (row, event);
}

juce::PopupMenu PresetPane::buildRowMenu() const
{
    return rowMenu.build();
}

void PresetPane::handleRowMenuResult (int result, int key)
{
    rowMenu.handleResult (result, key);
}

void PresetPane::beginRename (int row)
{
    inlineRename.begin (row);
}

void PresetPane::commitRename()
{
    inlineRename.commit();
}

void PresetPane::cancelRename()
{
    inlineRename.cancel();
}

// ---- drag and drop ----

juce::String PresetPane::getDragLabel (int count)
{
    return PresetPaneDragDrop::getLabel (count);
}

void PresetPane::startDragFromSelection()
{
    dragDrop.startFromSelection();
}

bool PresetPane::isInterestedInDragSource (const SourceDetails& details)
{
    return dragDrop.isInterestedIn (details);
}

void PresetPane::itemDragEnter (const SourceDetails& details)
{
    dragDrop.enter (details);
}

void PresetPane::itemDragMove (const SourceDetails& details)
{
    dragDrop.move (details);
}

void PresetPane::itemDragExit (const SourceDetails&)
{
    dragDrop.exit();
}

void PresetPane::itemDropped (const SourceDetails& details)
{
    dragDrop.drop (details);
}

// ---- folder dropdown ----

juce::PopupMenu PresetPane::buildFolderMenu (const std::shared_ptr<FolderDropdownAction>& action) const
{
    return folderDropdown.build (action);
}

void PresetPane::openFolderDropdown()
{
    folderDropdown.open();
}

void PresetPane::handleFolderMenuResult (int id, const juce::StringArray& foldersAtOpen,
                                         const std::shared_ptr<FolderDropdownAction>& action)
{
    folderDropdown.handleResult (id, foldersAtOpen, action);
}

// ---- geometry and painting ----

int PresetPane::getCategoryFilterWidth (int width)
{
    return PresetRowPainter::getCategoryColumnWidth (width);
}

PresetPane::HeaderLayout PresetPane::getHeaderLayout() const
{
    return PresetPaneLayout::getHeaderLayout (getWidth(), getHeight());
}

int PresetPane::getListContentWidth() const
{
    return PresetPaneLayout::getListContentWidth (list);
}

void PresetPane::layoutFilterRow()
{
    PresetPaneLayout::layOutFilterRow (*this);
}

void PresetPane::resized()
{
    // A layout change moves the rows under the editor, so the rename is cancelled, not committed
    // as a scroll does.
    cancelRename();
    PresetPaneLayout::layOutChildren (*this);
}

juce::String PresetPane::getTitleText() const
{
    return PresetPanePainter::getTitleText (*this);
}

juce::String PresetPane::getCountText() const
{
    return PresetPanePainter::getCountText (*this);
}

void PresetPane::paint (juce::Graphics& g)
{
    PresetPanePainter::paintPane (*this, g);
}

void PresetPane::timerCallback()
{
    spinnerAngle += spinnerStep;
    // Keeps the angle in the range 0 to 2π. At 0.22 rad per 33 ms tick, one turn takes 29 ticks,
    // about 0.96 s.
    if (spinnerAngle >= juce::MathConstants<float>::twoPi)
        spinnerAngle -= juce::MathConstants<float>::twoPi;
    repaint();
}

void PresetPane::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Guards against row indexes outside the filtered arrays.
    if (row < 0 || row >= getNumRows())
        return;

    PresetPanePainter::paintRow (*this, g, row, width, height, rowIsSelected);
}

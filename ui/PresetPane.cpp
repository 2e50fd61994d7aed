#include "ui/PresetPane.h"

#include "ui/DeviceBodyPainter.h"
#include "ui/PresetRowPainter.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int rowHeight = 36;
constexpr int headerHeight = 120;
constexpr int sideInset = 14;
constexpr int spinnerIntervalMs = 33;
constexpr float spinnerStep = 0.22f;

const juce::String deviceDragDescription ("preset:device");
const juce::String libraryDragDescription ("preset:library");

juce::String makeRenameCharacters()
{
    juce::String characters;
    for (juce::juce_wchar c = 32; c <= 126; ++c)
        characters << juce::String::charToString (c);
    return characters;
}

juce::SortedSet<int> toKeySet (const juce::Array<int>& keys)
{
    juce::SortedSet<int> set;
    for (auto key : keys)
        set.add (key);
    return set;
}

// Takes `height` rows off the top of what is left, clipped to it.
juce::Rectangle<int> takeRow (juce::Rectangle<int>& rest, int height)
{
    return rest.removeFromTop (juce::jmin (height, rest.getHeight()));
}
} // namespace

// Ends a press that started a drag from this pane: whether or not the drag
// was dropped anywhere, the pane's selection is the one the drag carried,
// not the single row the list selects on release or the rows it swept.
class PresetPane::DragEndWatcher : public juce::MouseListener
{
public:
    explicit DragEndWatcher (PresetPane& p) : pane (p) {}

    // A new press ends any earlier drag, even one whose release the list never saw.
    void mouseDown (const juce::MouseEvent&) override { pane.dragInProgress = false; }

    void mouseUp (const juce::MouseEvent&) override
    {
        if (! std::exchange (pane.dragInProgress, false))
            return;

        const auto captured = pane.kind == Kind::Device ? pane.dragSlots : pane.dragLibraryIds;
        const auto current = pane.kind == Kind::Device ? pane.getSelectedSlots() : pane.getSelectedLibraryIds();
        if (current != captured)
            pane.restoreDragSelection();
    }

private:
    PresetPane& pane;
};

PresetPane::PresetPane (Kind paneKind) : kind (paneKind)
{
    categoryLookAndFeel = std::make_unique<CategoryFilterLookAndFeel>();

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setMultipleSelectionEnabled (true);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getViewport()->setScrollBarsShown (true, false);
    list.onDragOutside = [this] (const juce::MouseEvent&) { startDragFromSelection(); };
    addAndMakeVisible (list);

    renameEditor.setMultiLine (false);
    renameEditor.setReturnKeyStartsNewLine (false);
    renameEditor.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    renameEditor.setColour (juce::TextEditor::highlightedTextColourId, ThemePalette::textPrimary);
    renameEditor.setBorder (juce::BorderSize<int> (1));
    renameEditor.setIndents (4, 0);
    renameEditor.setJustification (juce::Justification::centredLeft);
    renameEditor.setFont (makeUiFont (13.5f, UiWeight::Regular));
    renameEditor.setColour (juce::TextEditor::backgroundColourId, ThemePalette::surface);
    renameEditor.setColour (juce::TextEditor::outlineColourId, getAccentColour (*this));
    renameEditor.onReturnKey = [this] { commitRename(); };
    renameEditor.onEscapeKey = [this] { cancelRename(); };
    renameEditor.onFocusLost = [this] { commitRename(); };
    addChildComponent (renameEditor);

    list.getVerticalScrollBar().addListener (this);

    searchField.setPlaceholder ("Filter...");
    searchField.onTextChanged = [this] { applyFilter(); };
    addAndMakeVisible (searchField);

    categoryBox.setLookAndFeel (categoryLookAndFeel.get());
    categoryBox.addItem ("Category: All", 1);
    categoryBox.setSelectedId (1, juce::dontSendNotification);
    categoryBox.setJustificationType (juce::Justification::centredLeft);
    categoryBox.setColour (juce::ComboBox::backgroundColourId, ThemePalette::sunken);
    categoryBox.setColour (juce::ComboBox::textColourId, ThemePalette::textPrimary);
    categoryBox.setColour (juce::ComboBox::outlineColourId, ThemePalette::lineSubtle);
    categoryBox.setColour (juce::ComboBox::arrowColourId, ThemePalette::textMuted);
    categoryBox.onChange = [this] { applyFilter(); };
    addAndMakeVisible (categoryBox);

    if (kind == Kind::Library)
    {
        dirButton.setText (currentFolder);
        dirButton.onClick = [this] { openFolderDropdown(); };
        addAndMakeVisible (dirButton);
    }

    dragEndWatcher = std::make_unique<DragEndWatcher> (*this);
    list.addMouseListener (dragEndWatcher.get(), true);
}

PresetPane::~PresetPane()
{
    // A rename still open reports nothing while the pane goes.
    renaming = false;
    renameEditor.onFocusLost = nullptr;
    stopTimer();
    categoryBox.setLookAndFeel (nullptr);
    list.removeMouseListener (dragEndWatcher.get());
    list.getVerticalScrollBar().removeListener (this);
    list.setModel (nullptr);
    categoryLookAndFeel.reset();
}

// ---- state ----

void PresetPane::setDeviceModel (const ModelDescriptor& newModel)
{
    // The chosen category means the same only on a device of the same model.
    const auto rememberedIndex = newModel.modelId == model.modelId ? categoryBox.getSelectedId() - 2 : -1;

    model = newModel;
    applyAccentColour (juce::Colour (model.colour));
    slotDigits = juce::jmax (1, juce::String (model.slotCount).length());

    categoryBox.clear (juce::dontSendNotification);
    categoryBox.addItem ("Category: All", 1);
    for (int i = 0; i < model.categories.size(); ++i)
        if (model.categories[i].isNotEmpty())
            categoryBox.addItem (model.categories[i], i + 2);

    const auto rememberedId = rememberedIndex + 2;
    const auto keep = rememberedIndex >= 0 && rememberedIndex < model.categories.size()
                      && categoryBox.indexOfItemId (rememberedId) >= 0;
    categoryBox.setSelectedId (keep ? rememberedId : 1, juce::dontSendNotification);

    renameEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (juce::jmax (0, model.nameLength),
                                                                                      makeRenameCharacters()),
                                 true);
    applyFilter();
    repaint();
}

void PresetPane::updateListVisibility()
{
    list.setVisible (connectionState == 1 && ! loading);
}

void PresetPane::setConnectionState (ConnectionState state)
{
    if (state == connectionState)
        return;

    cancelRename();
    connectionState = state;
    updateListVisibility();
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
        startTimer (spinnerIntervalMs);
    }
    else
    {
        stopTimer();
        spinnerAngle = 0.0f;
    }
    repaint();
}

void PresetPane::setDeviceMessage (const juce::String& title, const juce::String& detail)
{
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
    if (kind != Kind::Device)
        return;

    auto* entry = std::find_if (allSlots.begin(), allSlots.end(), [slot] (const DeviceSlot& s) { return s.slot == slot; });
    if (entry == allSlots.end())
        return;

    const auto usedBefore = entry->name.isNotEmpty();
    entry->name = name;
    entry->category = category;

    // The free count in the header follows the slots, not just the row.
    if (usedBefore != name.isNotEmpty())
        repaint (getHeaderLayout().countRow);

    if (isFilterActive())
    {
        applyFilter();
        return;
    }

    for (int row = 0; row < visibleSlots.size(); ++row)
    {
        auto& visible = visibleSlots.getReference (row);
        if (visible.slot != slot)
            continue;

        visible.name = name;
        visible.category = category;
        const auto* viewport = list.getViewport();
        list.repaint (viewport->getX(), list.getRowPosition (row, true).getY(), getListContentWidth(), rowHeight);
        return;
    }
}

void PresetPane::setLibraryPresets (juce::Array<LibraryPreset> presets)
{
    allLibrary = std::move (presets);
    for (auto& preset : allLibrary)
        preset.id = nextLibraryId++;
    applyFilter();
    repaint();
}

void PresetPane::addLibraryPreset (LibraryPreset preset)
{
    if (kind != Kind::Library)
        return;

    preset.id = nextLibraryId++;

    // A file saved over an existing one replaces its row. File names are
    // compared as the file system compares them, so two files whose names
    // differ only in letter case keep a row each where they can coexist.
    for (int i = 0; i < allLibrary.size(); ++i)
    {
        if (allLibrary.getReference (i).file == preset.file)
        {
            allLibrary.remove (i);
            break;
        }
    }

    int insertAt = 0;
    while (insertAt < allLibrary.size()
           && compareLibraryPresets (allLibrary.getReference (insertAt), preset, model.slotCount))
        ++insertAt;

    allLibrary.insert (insertAt, preset);
    applyFilter();
    repaint();
}

void PresetPane::removeLibraryPresets (const juce::Array<int>& ids)
{
    if (kind != Kind::Library || ids.isEmpty())
        return;

    const auto doomed = toKeySet (ids);
    allLibrary.removeIf ([&doomed] (const LibraryPreset& preset) { return doomed.contains (preset.id); });

    applyFilter();
    repaint();
}

void PresetPane::setLibraryFolders (const juce::StringArray& newFolders, const juce::String& newCurrentFolder,
                                    int newFirstCustomFolderIndex)
{
    folders = newFolders;
    currentFolder = newCurrentFolder;
    firstCustomFolderIndex = newFirstCustomFolderIndex;

    if (kind == Kind::Library)
        dirButton.setText (currentFolder.isEmpty() ? juce::String ("Choose folder...") : currentFolder);
    repaint();
}

// ---- counts and selection ----

int PresetPane::getUsedSlotCount() const
{
    return (int) std::count_if (allSlots.begin(), allSlots.end(), [] (const DeviceSlot& s) { return s.name.isNotEmpty(); });
}

int PresetPane::getSelectedRowCount() const
{
    return list.getNumSelectedRows();
}

template <typename Visit>
void PresetPane::forEachSelectedVisibleRow (int numVisible, Visit&& visit) const
{
    const auto selected = list.getSelectedRows();
    for (int r = 0; r < selected.getNumRanges(); ++r)
    {
        const auto range = selected.getRange (r);
        for (auto row = range.getStart(); row < juce::jmin (range.getEnd(), numVisible); ++row)
            visit (row);
    }
}

int PresetPane::getSelectedPresetCount() const
{
    if (kind == Kind::Library)
        return getSelectedRowCount();

    int count = 0;
    forEachSelectedVisibleRow (visibleSlots.size(), [&] (int row) {
        if (visibleSlots.getReference (row).name.isNotEmpty())
            ++count;
    });
    return count;
}

juce::Array<int> PresetPane::getSelectedSlots() const
{
    juce::Array<int> slots;
    forEachSelectedVisibleRow (visibleSlots.size(), [&] (int row) { slots.add (visibleSlots.getReference (row).slot); });
    return slots;
}

juce::Array<int> PresetPane::getSelectedLibraryIds() const
{
    juce::Array<int> ids;
    forEachSelectedVisibleRow (visibleLibrary.size(), [&] (int row) { ids.add (visibleLibrary.getReference (row).id); });
    return ids;
}

int PresetPane::findVisibleRowOfSlot (int slot) const
{
    for (int row = 0; row < visibleSlots.size(); ++row)
        if (visibleSlots.getReference (row).slot == slot)
            return row;
    return -1;
}

juce::SparseSet<int> PresetPane::findVisibleRowsWithKeys (const juce::Array<int>& keys) const
{
    const auto wanted = toKeySet (keys);
    juce::SparseSet<int> rows;
    if (wanted.isEmpty())
        return rows;

    const auto count = kind == Kind::Device ? visibleSlots.size() : visibleLibrary.size();
    for (int row = 0; row < count; ++row)
    {
        const auto key = kind == Kind::Device ? visibleSlots.getReference (row).slot : visibleLibrary.getReference (row).id;
        if (wanted.contains (key))
            rows.addRange ({ row, row + 1 });
    }
    return rows;
}

void PresetPane::selectSlot (int slot)
{
    const auto row = findVisibleRowOfSlot (slot);
    if (row >= 0)
        list.selectRow (row, false, true);
}

void PresetPane::selectSlotRange (int slot, int count)
{
    list.deselectAllRows();
    const auto row = findVisibleRowOfSlot (slot);
    if (row < 0 || count <= 0)
        return;

    const auto last = juce::jmin (row + count, visibleSlots.size()) - 1;
    list.selectRangeOfRows (row, last, true);
}

void PresetPane::showSlot (int slot)
{
    if (kind != Kind::Device)
        return;

    const auto row = findVisibleRowOfSlot (slot);
    if (row < 0)
        return;

    const auto* viewport = list.getViewport();
    const auto top = row * rowHeight + viewport->getY() - viewport->getViewPositionY();
    if (top < 0 || top + rowHeight > list.getHeight())
        list.selectRow (row, false, true);
}

void PresetPane::selectAllUsedSlots()
{
    if (kind != Kind::Device)
        return;

    list.deselectAllRows();
    juce::SparseSet<int> used;
    for (int row = 0; row < visibleSlots.size(); ++row)
        if (visibleSlots.getReference (row).name.isNotEmpty())
            used.addRange ({ row, row + 1 });

    // One change for the whole set, which reports it once.
    list.setSelectedRows (used, juce::sendNotification);
}

void PresetPane::deselectAll()
{
    list.deselectAllRows();
}

void PresetPane::restoreDragSelection()
{
    list.deselectAllRows();
    const auto rows = findVisibleRowsWithKeys (kind == Kind::Device ? dragSlots : dragLibraryIds);
    if (! rows.isEmpty())
        list.setSelectedRows (rows, juce::sendNotification);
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
    return kind == Kind::Device ? visibleSlots.size() : visibleLibrary.size();
}

// ---- filter, clicks, menus, rename ----

bool PresetPane::isFilterActive() const
{
    return searchField.getText().trim().isNotEmpty() || categoryBox.getSelectedId() != 1;
}

void PresetPane::applyFilter()
{
    cancelRename();

    const auto keys = kind == Kind::Device ? getSelectedSlots() : getSelectedLibraryIds();
    const auto text = searchField.getText().trim();
    const auto categoryId = categoryBox.getSelectedId();

    const auto passes = [&text, categoryId] (const juce::String& name, int category)
    {
        if (text.isNotEmpty() && (name.isEmpty() || name.indexOfIgnoreCase (text) < 0))
            return false;
        return categoryId < 2 || (name.isNotEmpty() && category + 2 == categoryId);
    };

    rebuilding = true;
    list.deselectAllRows();

    if (kind == Kind::Device)
    {
        visibleSlots.clearQuick();
        for (const auto& slot : allSlots)
            if (passes (slot.name, slot.category))
                visibleSlots.add (slot);
    }
    else
    {
        visibleLibrary.clearQuick();
        for (const auto& preset : allLibrary)
            if (passes (preset.name, preset.category))
                visibleLibrary.add (preset);
    }

    list.updateContent();

    const auto rows = findVisibleRowsWithKeys (keys);
    if (! rows.isEmpty())
        list.setSelectedRows (rows, juce::sendNotification);

    rebuilding = false;
    if (onSelectionChanged)
        onSelectionChanged();
    list.repaint();
    repaint();
}

void PresetPane::selectedRowsChanged (int)
{
    lastClickedRow = -1;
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
    commitRename();
}

bool PresetPane::rowHoldsPreset (int row) const
{
    if (kind == Kind::Device)
        return row >= 0 && row < visibleSlots.size() && visibleSlots.getReference (row).name.isNotEmpty();
    return row >= 0 && row < visibleLibrary.size();
}

void PresetPane::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        lastClickedRow = -1;
        showRowMenu (row, event.getScreenPosition());
        return;
    }

    if (! event.mods.isLeftButtonDown() || event.mods.isShiftDown() || event.mods.isCtrlDown() || event.mods.isAltDown())
    {
        lastClickedRow = -1;
        return;
    }

    // A press that moved before its release was a drag (a sweep over rows or
    // a drag to the other pane), not the second click of a rename.
    const auto valid = list.getNumSelectedRows() == 1 && rowHoldsPreset (row) && ! event.mouseWasDraggedSinceMouseDown();
    if (! valid)
    {
        lastClickedRow = -1;
        return;
    }

    if (row == lastClickedRow)
    {
        lastClickedRow = -1;
        beginRename (row);
        return;
    }

    lastClickedRow = row;
}

juce::PopupMenu PresetPane::buildRowMenu() const
{
    juce::PopupMenu menu;
    const auto n = getSelectedPresetCount();
    if (n == 0)
        return menu;

    const auto library = kind == Kind::Library;
    menu.addItem (2, "Rename", n == 1);
    if (library)
    {
        menu.addItem (3, "Save as...", n == 1);
        menu.addItem (4, "Export as a bank...", n >= 2);
    }
    menu.addSeparator();
    menu.addItem (1, n == 1 ? (library ? juce::String ("Delete file") : juce::String ("Delete preset"))
                            : "Delete " + juce::String (n) + (library ? " files" : " presets"));
    return menu;
}

void PresetPane::showRowMenu (int row, juce::Point<int> screenPosition)
{
    auto menu = buildRowMenu();
    if (menu.getNumItems() == 0)
        return;

    menu.setLookAndFeel (&getLookAndFeel());
    const auto libraryId = kind == Kind::Library && row >= 0 && row < visibleLibrary.size()
                               ? visibleLibrary.getReference (row).id
                               : -1;
    juce::Component::SafePointer<PresetPane> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                            .withDeletionCheck (*this),
                        [safeThis, row, libraryId] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleRowMenuResult (result, row, libraryId);
                        });
}

void PresetPane::handleRowMenuResult (int result, int row, int libraryId)
{
    switch (result)
    {
        case 1:
            if (onDeleteRequested)
                onDeleteRequested();
            break;
        case 2:
            beginRename (row);
            break;
        case 3:
            if (onSaveAsRequested)
                onSaveAsRequested (libraryId);
            break;
        case 4:
            if (onExportRequested)
                onExportRequested();
            break;
        default:
            break;
    }
}

juce::Rectangle<int> PresetPane::getRenameBounds (int row) const
{
    const auto* viewport = list.getViewport();
    const auto w = juce::jmin (getListContentWidth(), list.getVisibleRowWidth());
    const auto columns = PresetRowPainter::getColumns (kind == Kind::Device, w, rowHeight);
    const auto nameWidth = juce::jmax (0, columns.name.getWidth() - 8);
    const auto x = list.getX() + viewport->getX() + columns.name.getX();
    const auto y = list.getY() + viewport->getY() + row * rowHeight - viewport->getViewPositionY();
    return { x - 5, y, nameWidth + 5, rowHeight };
}

void PresetPane::beginRename (int row)
{
    juce::String oldName;
    int key = -1;
    if (kind == Kind::Device)
    {
        if (row < 0 || row >= visibleSlots.size() || visibleSlots.getReference (row).name.isEmpty())
            return;
        key = visibleSlots.getReference (row).slot;
        oldName = visibleSlots.getReference (row).name;
    }
    else
    {
        if (row < 0 || row >= visibleLibrary.size())
            return;
        key = visibleLibrary.getReference (row).id;
        oldName = visibleLibrary.getReference (row).name;
    }

    lastClickedRow = -1;
    renaming = true;
    renameKey = key;
    renameOriginalName = oldName;

    renameEditor.setBounds (getRenameBounds (row));
    renameEditor.setText (oldName.trimEnd(), false);
    renameEditor.setVisible (true);
    renameEditor.toFront (true);
    renameEditor.grabKeyboardFocus();
    renameEditor.selectAll();
}

void PresetPane::closeRenameEditor()
{
    renaming = false;
    // Focus leaves first, so that losing it finds the rename already closed.
    if (renameEditor.hasKeyboardFocus (true))
        list.grabKeyboardFocus();
    renameEditor.setVisible (false);
}

void PresetPane::commitRename()
{
    if (! renaming)
        return;

    const auto key = renameKey;
    const auto oldName = renameOriginalName;
    renaming = false;
    const auto newName = renameEditor.getText().trim();
    closeRenameEditor();

    if (newName.isNotEmpty() && newName != oldName.trimEnd() && onRenameRequested)
        onRenameRequested (key, newName);
}

void PresetPane::cancelRename()
{
    if (renaming)
        closeRenameEditor();
}

// ---- drag and drop ----

juce::String PresetPane::getDragLabel (int count)
{
    return count == 1 ? juce::String ("1 preset") : juce::String (count) + " presets";
}

juce::Image PresetPane::createDragImage (int count) const
{
    const auto label = getDragLabel (count);
    juce::Image image (juce::Image::ARGB, 130, 36, true);
    juce::Graphics g (image);
    g.setColour (ThemePalette::surface.withAlpha ((juce::uint8) 235));
    g.fillRoundedRectangle (0.0f, 0.0f, 130.0f, 36.0f, 6.0f);
    g.setColour (getAccentColour (*this));
    g.fillRoundedRectangle (0.0f, 0.0f, 3.0f, 36.0f, 2.0f);
    g.setColour (ThemePalette::textPrimary);
    g.setFont (makeUiFont (13.5f, UiWeight::Regular));
    g.drawText (label, 10, 0, 110, 36, juce::Justification::centredLeft, true);
    return image;
}

void PresetPane::startDragFromSelection()
{
    if (list.getNumSelectedRows() == 0)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    dragLibraryIds = getSelectedLibraryIds();
    dragSlots = getSelectedSlots();
    dragInProgress = true;

    container->startDragging (kind == Kind::Device ? deviceDragDescription : libraryDragDescription, this,
                              juce::ScaledImage (createDragImage (getSelectedRowCount()), 1.0), true);
}

bool PresetPane::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    if (kind == Kind::Library)
        return description == deviceDragDescription;
    return description == libraryDragDescription && connectionState == 1;
}

void PresetPane::itemDragEnter (const SourceDetails& details)
{
    dropRow = -1;
    dragCount = 0;
    if (kind == Kind::Device)
        if (auto* source = dynamic_cast<PresetPane*> (details.sourceComponent.get()))
            dragCount = source->dragLibraryIds.size();
    list.repaint();
}

void PresetPane::itemDragMove (const SourceDetails& details)
{
    if (kind != Kind::Device)
        return;

    const auto point = list.getLocalPoint (this, details.localPosition);
    auto row = -1;
    // While names load the rows are hidden under the spinner: no row to land on.
    if (list.isVisible() && point.x >= 0 && point.y >= 0 && point.x < list.getWidth() && point.y < list.getHeight())
    {
        const auto* viewport = list.getViewport();
        row = (viewport->getViewPositionY() + point.y - viewport->getY()) / rowHeight;
        if (row >= getNumRows())
            row = -1;
    }

    if (row != dropRow)
    {
        dropRow = row;
        list.repaint();
    }
}

void PresetPane::itemDragExit (const SourceDetails&)
{
    dropRow = -1;
    dragCount = 0;
    list.repaint();
}

void PresetPane::itemDropped (const SourceDetails& details)
{
    auto slot = -1;
    if (kind == Kind::Device && dropRow >= 0 && dropRow < visibleSlots.size())
        slot = visibleSlots.getReference (dropRow).slot;

    dropRow = -1;
    dragCount = 0;
    list.repaint();

    if (onItemsDropped)
        onItemsDropped (details.description.toString(), slot);
}

// ---- folder dropdown ----

juce::PopupMenu PresetPane::buildFolderMenu (const std::shared_ptr<FolderDropdownAction>& action) const
{
    juce::PopupMenu menu;
    menu.addItem (10000, "LIBRARY FOLDER", false, false);

    for (int i = 0; i < folders.size(); ++i)
    {
        if (i == firstCustomFolderIndex && i > 0)
            menu.addSeparator();
        const auto& folder = folders[i];
        menu.addCustomItem (i + 1,
                            std::make_unique<FolderDropdownRow> (folder, FolderDropdownRow::isSameFolder (folder, currentFolder),
                                                                 i + 1, action),
                            nullptr, folder);
    }

    menu.addSeparator();
    if (canUndoRemove)
        menu.addItem (9998, "Undo remove");
    menu.addItem (9999, "+ Choose folder...");
    return menu;
}

void PresetPane::openFolderDropdown()
{
    auto action = std::make_shared<FolderDropdownAction>();
    auto menu = buildFolderMenu (action);
    menu.setLookAndFeel (&getLookAndFeel());

    juce::Component::SafePointer<PresetPane> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&dirButton)
                            .withDeletionCheck (*this)
                            .withMaximumNumColumns (1),
                        [safeThis, foldersAtOpen = folders, action] (int id)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleFolderMenuResult (id, foldersAtOpen, action);
                        });
}

void PresetPane::handleFolderMenuResult (int id, const juce::StringArray& foldersAtOpen,
                                         const std::shared_ptr<FolderDropdownAction>& action)
{
    if (id == 0)
        return;

    if (id == 9998)
    {
        if (onUndoFolderRemove)
            onUndoFolderRemove();
        reopenFolderDropdown();
        return;
    }

    if (id == 9999)
    {
        if (onChooseFolder)
            onChooseFolder();
        return;
    }

    if (id - 1 < 0 || id - 1 >= foldersAtOpen.size())
        return;

    const auto folder = foldersAtOpen[id - 1];
    if (action == nullptr || id != action->action)
    {
        if (onFolderSelected)
            onFolderSelected (folder);
        return;
    }

    if (onFolderRemoved)
        onFolderRemoved (folder);
    reopenFolderDropdown();
}

void PresetPane::reopenFolderDropdown()
{
    juce::Component::SafePointer<PresetPane> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
                                     {
                                         if (safeThis != nullptr && safeThis->isShowing())
                                             safeThis->openFolderDropdown();
                                     });
}

// ---- geometry and painting ----

int PresetPane::getCategoryFilterWidth (int width)
{
    return PresetRowPainter::getCategoryColumnWidth (width);
}

PresetPane::HeaderLayout PresetPane::getHeaderLayout() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto header = h < 1 ? 0 : juce::jmin (h, headerHeight);

    HeaderLayout layout;
    juce::Rectangle<int> rest (sideInset, 0, juce::jmax (0, w - 2 * sideInset), header);
    takeRow (rest, 13);
    layout.titleRow = takeRow (rest, 27);
    takeRow (rest, 11);
    layout.countRow = takeRow (rest, 16);
    takeRow (rest, 11);
    layout.filterRow = takeRow (rest, 30);

    const auto below = h - header;
    layout.list = { 1, header, juce::jmax (0, w - 2), below > 5 ? below - 6 : 0 };
    return layout;
}

int PresetPane::getListContentWidth() const
{
    const auto* viewport = list.getViewport();
    return juce::jmax (0, viewport->getWidth() - viewport->getScrollBarThickness());
}

void PresetPane::layoutFilterRow()
{
    const auto row = getHeaderLayout().filterRow;
    const auto contentWidth = getListContentWidth();
    const auto right = list.getX() + list.getViewport()->getX() + contentWidth - sideInset;
    const auto left = juce::jmin (row.getX(), right);
    const auto available = right - left;

    const auto boxWidth = juce::jmin (available, getCategoryFilterWidth (contentWidth));
    categoryBox.setBounds (right - boxWidth, row.getY(), boxWidth, row.getHeight());

    const auto rest = available - boxWidth;
    searchField.setBounds (left, row.getY(), rest - juce::jmin (rest, 10), row.getHeight());
}

void PresetPane::resized()
{
    cancelRename();
    const auto layout = getHeaderLayout();

    if (kind == Kind::Library)
    {
        const auto title = layout.titleRow;
        const auto width = juce::jmin (title.getWidth(), 210);
        dirButton.setBounds (getWidth() - sideInset - width, title.getY() + (title.getHeight() - 27) / 2, width, 27);
    }

    list.setBounds (layout.list);
    layoutFilterRow();
}

juce::String PresetPane::getTitleText() const
{
    if (kind == Kind::Library)
        return "Library";
    return connectionState == 0 ? juce::String ("Device") : model.name;
}

juce::String PresetPane::getCountText() const
{
    if (kind == Kind::Library)
    {
        const auto filtered = searchField.getText().isNotEmpty() || categoryBox.getSelectedId() != 1;
        return juce::String (visibleLibrary.size()) + " "
               + (filtered ? "of " + juce::String (allLibrary.size()) + " " : juce::String())
               + "presets for this Device";
    }

    if (connectionState == 2)
        return "not responding";
    if (connectionState == 0)
        return "offline";
    if (! areSlotNamesKnown())
        return loading ? "loading presets" : "presets not loaded";
    return juce::String (model.slotCount - getUsedSlotCount()) + " free";
}

void PresetPane::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto layout = getHeaderLayout();
    const auto accent = getAccentColour (*this);

    juce::Path panel;
    panel.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 12.0f);
    g.setColour (ThemePalette::surface);
    g.fillPath (panel);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel);
        g.setGradientFill (juce::ColourGradient::vertical (ThemePalette::panel, 0.0f, ThemePalette::surface, (float) headerHeight));
        g.fillRect (0, 0, w, headerHeight);
    }

    g.setColour (ThemePalette::outlineStrong);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), 12.0f, 0.5f);

    const auto title = getTitleText();
    const auto titleFont = makeUiFont (15.0f, UiWeight::SemiBold);
    const auto dim = kind == Kind::Device && connectionState != 1;
    g.setColour (dim ? ThemePalette::textMuted : ThemePalette::textPrimary);
    g.setFont (titleFont);
    g.drawText (title, layout.titleRow.withWidth (juce::jmin (layout.titleRow.getWidth(), 200)),
                juce::Justification::centredLeft, true);

    if (kind == Kind::Device)
    {
        const auto titleWidth = juce::roundToInt (titleFont.getStringWidthFloat (title));
        const auto x = (float) (layout.titleRow.getX() + titleWidth + 9);
        const auto y = (float) (layout.titleRow.getY() + layout.titleRow.getHeight() / 2 - 3);
        DeviceBodyPainter::paintStateDot (g, connectionState, { x, y }, accent);
    }

    g.setColour (ThemePalette::textMuted);
    g.setFont (makeMonoFont (11.0f));
    g.drawText (getCountText(), layout.countRow, juce::Justification::centredLeft, true);

    const auto namesUnknown = connectionState == 1 && ! areSlotNamesKnown();
    if (kind == Kind::Device && (loading || connectionState != 1 || namesUnknown))
    {
        DeviceBodyPainter::Texts texts;
        texts.modelName = model.name;
        texts.title = deviceTitle;
        texts.detail = deviceDetail;
        if (namesUnknown && texts.title.isEmpty())
        {
            texts.title = "Presets not loaded";
            texts.detail = "Pelmora couldn't read the device's preset list. Try Refresh Device.";
        }
        DeviceBodyPainter::paintBody (g, { 0, headerHeight, w, juce::jmax (0, h - headerHeight) }, connectionState,
                                      loading, spinnerAngle, texts, accent);
    }
}

void PresetPane::timerCallback()
{
    spinnerAngle += spinnerStep;
    if (spinnerAngle >= juce::MathConstants<float>::twoPi)
        spinnerAngle -= juce::MathConstants<float>::twoPi;
    repaint();
}

void PresetPane::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= getNumRows())
        return;

    const auto accent = getAccentColour (*this);
    const auto columnsWidth = juce::jmin (width, getListContentWidth());

    if (kind == Kind::Library)
    {
        if (rowIsSelected)
            PresetRowPainter::paintSelection (g, width, height, accent);
        PresetRowPainter::paintLibraryRow (g, visibleLibrary.getReference (row), model, columnsWidth, height);
        return;
    }

    // While library rows hover over the list, the rows they would land in
    // show as the selection instead of the real one.
    const auto dropShown = dragCount > 0 && dropRow >= 0 && dropRow < visibleSlots.size();
    const auto drawnSelected = dropShown ? (row >= dropRow && row < dropRow + dragCount) : rowIsSelected;

    if (drawnSelected)
        PresetRowPainter::paintSelection (g, width, height, accent);
    if (row == dropRow)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillRect (0, 0, width, height);
    }

    PresetRowPainter::paintDeviceRow (g, visibleSlots.getReference (row), model, slotDigits, columnsWidth, height,
                                      drawnSelected, accent);
}

/*
 * Runs the inline rename for one preset pane. It styles the pane's text editor once, detects the
 * second click that opens a rename, places the editor over the row's name column, and closes it
 * again. begin() stores the key, the original name and the renaming flag in the pane; commit()
 * reads them back, closes the editor and reports a changed, non-empty name through
 * onRenameRequested. cancel() only closes the editor. Return and lost focus commit the edit, and
 * Escape cancels it.
 */
#include "ui/InlineRename.h"

#include "ui/PresetPane.h"
#include "ui/PresetPaneLayout.h"
#include "ui/PresetPaneSelection.h"
#include "ui/PresetRowPainter.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

namespace
{
constexpr int rowHeight = PresetPaneLayout::rowHeight;

// Builds the allowed set from codes 32 through 126, space through tilde: the printable ASCII
// range.
juce::String makeRenameCharacters()
{
    juce::String characters;
    for (juce::juce_wchar c = 32; c <= 126; ++c)
        characters << juce::String::charToString (c);
    return characters;
}
} // namespace

InlineRename::InlineRename (PresetPane& p, PresetPaneSelection& s) : pane (p), selection (s) {}

void InlineRename::setUpEditor()
{
    auto& editor = pane.renameEditor;
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);
    editor.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    editor.setColour (juce::TextEditor::highlightedTextColourId, ThemePalette::textPrimary);
    editor.setBorder (juce::BorderSize<int> (1));
    editor.setIndents (4, 0);
    editor.setJustification (juce::Justification::centredLeft);
    editor.setFont (makeUiFont (13.5f, UiWeight::Regular));
    editor.setColour (juce::TextEditor::backgroundColourId, ThemePalette::surface);
    editor.setColour (juce::TextEditor::outlineColourId, getAccentColour (pane));
    editor.onReturnKey = [this] { pane.commitRename(); };
    editor.onEscapeKey = [this] { pane.cancelRename(); };
    // Clicking elsewhere keeps the typed name rather than dropping it.
    editor.onFocusLost = [this] { pane.commitRename(); };
    pane.addChildComponent (editor);
}

void InlineRename::restrictNames (int nameLength)
{
    // A negative name length is treated as 0. The true argument hands ownership of the new filter
    // to the editor.
    pane.renameEditor.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (juce::jmax (0, nameLength),
                                                                                           makeRenameCharacters()),
                                      true);
}

juce::Rectangle<int> InlineRename::getBounds (int row) const
{
    const auto& list = pane.list;
    const auto* viewport = list.getViewport();
    const auto w = juce::jmin (pane.getListContentWidth(), list.getVisibleRowWidth());
    // The name column comes from the same column layout as the painted rows, at the narrower of
    // the list content width and the visible row width.
    const auto columns = PresetRowPainter::getColumns (pane.kind == PresetPane::Kind::Device, w, rowHeight);
    const auto nameWidth = juce::jmax (0, columns.name.getWidth() - 8);
    const auto x = list.getX() + viewport->getX() + columns.name.getX();
    // Subtracting the scroll position converts the row's place in the list to pane coordinates.
    // With row height h, row 5 scrolled down by 2h lands 3h below the viewport top.
    const auto y = list.getY() + viewport->getY() + row * rowHeight - viewport->getViewPositionY();
    // The editor starts 5 px left of the name column and is widened by the same 5 px; the name
    // width itself is reduced by 8 px.
    return { x - 5, y, nameWidth + 5, rowHeight };
}

void InlineRename::handleClick (int row, const juce::MouseEvent& event)
{
    auto& lastClickedRow = pane.lastClickedRow;
    // Any button other than left, or any modifier key, breaks a pending second click.
    if (! event.mods.isLeftButtonDown() || event.mods.isShiftDown() || event.mods.isCtrlDown() || event.mods.isAltDown())
    {
        lastClickedRow = -1;
        return;
    }

    // A press that moved before its release was a drag (a sweep over rows or
    // a drag to the other pane), not the second click of a rename.
    const auto valid = pane.list.getNumSelectedRows() == 1 && selection.rowHoldsPreset (row)
                       && ! event.mouseWasDraggedSinceMouseDown();
    if (! valid)
    {
        lastClickedRow = -1;
        return;
    }

    // The click state is reset before the rename begins, so a third click starts a new count.
    if (row == lastClickedRow)
    {
        lastClickedRow = -1;
        pane.beginRename (row);
        return;
    }

    lastClickedRow = row;
}

void InlineRename::begin (int row)
{
    juce::String oldName;
    int key = -1;
    // On a device pane only used slots can be renamed, keyed by slot number. On a library pane the
    // key is the preset id assigned by the pane.
    if (pane.kind == PresetPane::Kind::Device)
    {
        const auto& slots = pane.visibleSlots;
        if (row < 0 || row >= slots.size() || ! slots.getReference (row).isUsed())
            return;
        key = slots.getReference (row).slot;
        oldName = slots.getReference (row).name;
    }
    else
    {
        const auto& presets = pane.visibleLibrary;
        if (row < 0 || row >= presets.size())
            return;
        key = presets.getReference (row).id;
        oldName = presets.getReference (row).name;
    }

    pane.lastClickedRow = -1;
    pane.renaming = true;
    pane.renameKey = key;
    pane.renameOriginalName = oldName;

    auto& editor = pane.renameEditor;
    editor.setBounds (getBounds (row));
    // The editor shows the name without trailing spaces. commit compares against the same trimmed
    // name, so padding alone never counts as a change: "Pad   " shown as "Pad" and left alone
    // sends nothing.
    editor.setText (oldName.trimEnd(), false);
    editor.setVisible (true);
    editor.toFront (true);
    editor.grabKeyboardFocus();
    // The whole name is selected, so typing replaces it.
    editor.selectAll();
}

void InlineRename::closeEditor()
{
    pane.renaming = false;
    // Focus leaves first, so that losing it finds the rename already closed.
    if (pane.renameEditor.hasKeyboardFocus (true))
        pane.list.grabKeyboardFocus();
    pane.renameEditor.setVisible (false);
}

void InlineRename::commit()
{
    if (! pane.renaming)
        return;

    // The key and name are copied and renaming is cleared before closeEditor runs. Moving focus
    // there fires the focus-lost handler, which calls commit again, and that second call now
    // returns at the check above.
    const auto key = pane.renameKey;
    const auto oldName = pane.renameOriginalName;
    pane.renaming = false;
    const auto newName = pane.renameEditor.getText().trim();
    closeEditor();

    // An empty or unchanged name closes the editor without a request.
    if (newName.isNotEmpty() && newName != oldName.trimEnd() && pane.onRenameRequested)
        pane.onRenameRequested (key, newName);
}

void InlineRename::cancel()
{
    // Does nothing when no rename is open.
    if (pane.renaming)
        closeEditor();
}

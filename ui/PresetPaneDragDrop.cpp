/*
 * Runs a drag of preset rows for one pane, as both source and target. startFromSelection copies
 * the selection's slots and library ids into the pane's fields before the drag starts; the
 * target's enter, move and exit keep pane.dropRow and pane.dragCount current for the row painter,
 * and drop passes the description and landing slot to onItemsDropped. The list's press and release
 * bracket a drag started here, so the release can put back the selection the drag carried.
 */
#include "ui/PresetPaneDragDrop.h"

#include "ui/PresetPane.h"
#include "ui/PresetPaneLayout.h"
#include "ui/PresetPaneSelection.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include <utility>

namespace
{
// The description names the pane the drag came from; each pane accepts only the other kind.
const juce::String deviceDragDescription ("preset:device");
const juce::String libraryDragDescription ("preset:library");
} // namespace

PresetPaneDragDrop::PresetPaneDragDrop (PresetPane& p, PresetPaneSelection& s) : pane (p), selection (s) {}

juce::String PresetPaneDragDrop::getLabel (int count)
{
    // Any count but 1 takes the plural, so 0 gives "0 presets" and 3 gives "3 presets".
    return count == 1 ? juce::String ("1 preset") : juce::String (count) + " presets";
}

juce::Image PresetPaneDragDrop::createImage (int count) const
{
    const auto label = getLabel (count);
    // A transparent 130 by 36 image: an accent strip 3 pixels wide on the left, the text from x 10
    // to 120.
    juce::Image image (juce::Image::ARGB, 130, 36, true);
    juce::Graphics g (image);
    g.setColour (ThemePalette::surface.withAlpha ((juce::uint8) 235));
    g.fillRoundedRectangle (0.0f, 0.0f, 130.0f, 36.0f, 6.0f);
    g.setColour (getAccentColour (pane));
    g.fillRoundedRectangle (0.0f, 0.0f, 3.0f, 36.0f, 2.0f);
    g.setColour (ThemePalette::textPrimary);
    g.setFont (makeUiFont (13.5f, UiWeight::Regular));
    g.drawText (label, 10, 0, 110, 36, juce::Justification::centredLeft, true);
    return image;
}

void PresetPaneDragDrop::startFromSelection()
{
    if (pane.list.getNumSelectedRows() == 0)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (&pane);
    if (container == nullptr)
        return;

    // Captured before the drag starts, because the target pane reads the source's dragLibraryIds
    // in enter and mouseUp compares the selection against these.
    pane.dragLibraryIds = selection.getLibraryIds();
    pane.dragSlots = selection.getSlots();
    dragInProgress = true;

    // The last argument lets the drag reach other JUCE windows.
    container->startDragging (pane.kind == PresetPane::Kind::Device ? deviceDragDescription : libraryDragDescription,
                              &pane, juce::ScaledImage (createImage (pane.getSelectedRowCount()), 1.0), true);
}

bool PresetPaneDragDrop::isInterestedIn (const SourceDetails& details) const
{
    const auto description = details.description.toString();
    if (pane.kind == PresetPane::Kind::Library)
        return description == deviceDragDescription;
    // The device pane takes library drags only while connectionState is 1.
    return description == libraryDragDescription && pane.connectionState == 1;
}

void PresetPaneDragDrop::enter (const SourceDetails& details)
{
    pane.dropRow = -1;
    pane.dragCount = 0;
    if (pane.kind == PresetPane::Kind::Device)
        if (auto* source = dynamic_cast<PresetPane*> (details.sourceComponent.get()))
            pane.dragCount = source->dragLibraryIds.size();
    pane.list.repaint();
}

void PresetPaneDragDrop::move (const SourceDetails& details)
{
    if (pane.kind != PresetPane::Kind::Device)
        return;

    auto& list = pane.list;
    const auto point = list.getLocalPoint (&pane, details.localPosition);
    auto row = -1;
    // While names load the rows are hidden under the spinner: no row to land on.
    if (list.isVisible() && point.x >= 0 && point.y >= 0 && point.x < list.getWidth() && point.y < list.getHeight())
    {
        const auto* viewport = list.getViewport();
        // The row is the scrolled content y over the row height: view position 72 and point y 50
        // with the viewport at 0 give (72 + 50) / 36 = row 3. Past the last row it is -1.
        row = (viewport->getViewPositionY() + point.y - viewport->getY()) / PresetPaneLayout::rowHeight;
        if (row >= pane.getNumRows())
            row = -1;
    }

    // Repaints only when the hovered row changes, not on every move.
    if (row != pane.dropRow)
    {
        pane.dropRow = row;
        list.repaint();
    }
}

void PresetPaneDragDrop::exit()
{
    pane.dropRow = -1;
    pane.dragCount = 0;
    pane.list.repaint();
}

void PresetPaneDragDrop::drop (const SourceDetails& details)
{
    // Read before exit() resets it to -1.
    const auto dropRow = pane.dropRow;
    auto slot = -1;
    // The library pane, and a drop off the rows, report slot -1.
    if (pane.kind == PresetPane::Kind::Device && dropRow >= 0 && dropRow < pane.visibleSlots.size())
        slot = pane.visibleSlots.getReference (dropRow).slot;

    exit();

    if (pane.onItemsDropped)
        pane.onItemsDropped (details.description.toString(), slot);
}

void PresetPaneDragDrop::mouseDown (const juce::MouseEvent&)
{
    dragInProgress = false;
}

void PresetPaneDragDrop::mouseUp (const juce::MouseEvent&)
{
    // Clears the flag and goes on only for the release of a press that started a drag from this
    // pane.
    if (! std::exchange (dragInProgress, false))
        return;

    // The device pane compares slots, the library pane library ids.
    const auto captured = pane.kind == PresetPane::Kind::Device ? pane.dragSlots : pane.dragLibraryIds;
    if (selection.getKeys() != captured)
        selection.restoreDragSelection();
}

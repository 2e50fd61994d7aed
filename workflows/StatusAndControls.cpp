/*
 * Keeps the editor's widgets in step with its state: selection counts go to the status line, slot
 * and selection counts go to the transfer buttons, meter and status bar, and a connection state
 * goes to the pill, device pane and status bar. updateControls does the shared part, and both
 * other updaters call it, so a change of selection or connection always refreshes the buttons and
 * counts.
 */
#include "workflows/StatusAndControls.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

namespace
{
const juce::String selectionSuffix { " selected - press Esc to clear" };
} // namespace

void StatusAndControls::setStatusText (const juce::String& text)
{
    editor.statusBar.setStatusText (text);
}

void StatusAndControls::updateSelectionStatus()
{
    updateControls();

    // During a transfer the status line keeps the job's own texts.
    if (editor.device->isJobRunning())
        return;

    const auto selected = editor.devicePane.getSelectedRowCount() + editor.libraryPane.getSelectedRowCount();
    // Two device rows and one library row give "3 selected - press Esc to clear"; with nothing
    // selected, only that selection text is turned back to "Ready", so error and summary texts
    // survive a deselect.
    if (selected > 0)
        setStatusText (juce::String (selected) + selectionSuffix);
    else if (editor.statusBar.getStatusText().endsWith ("press Esc to clear"))
        setStatusText ("Ready");
}

void StatusAndControls::updateControls()
{
    auto& devicePane = editor.devicePane;
    const auto slotCount = devicePane.model.slotCount;
    const auto usedSlots = devicePane.getUsedSlotCount();
    // Slots whose names were never read count as neither used nor free.
    const auto namesKnown = devicePane.areSlotNamesKnown();
    // With freeSlots at 0, upload stays disabled until the names are read.
    const auto freeSlots = namesKnown ? slotCount - usedSlots : 0;
    const auto librarySelection = editor.libraryPane.getSelectedRowCount();
    const auto deviceSelection = devicePane.getSelectedPresetCount();
    const auto connected = editor.connectionState == 1;

    // With 64 slots and 64 used, freeSlots is 0 and upload is off whatever is selected.
    editor.transferRail.setUploadEnabled (connected && librarySelection > 0 && freeSlots > 0);
    editor.transferRail.setDownloadEnabled (connected && deviceSelection > 0 && editor.libraryPane.currentFolder.isNotEmpty());
    editor.capacityMeter.setCounts (usedSlots, slotCount);
    // The meter is hidden until state 1 and known names, so it never shows counts for unread
    // slots.
    editor.capacityMeter.setVisible (connected && namesKnown);
    editor.statusBar.setCounts (librarySelection, deviceSelection, freeSlots);
}

void StatusAndControls::setConnectionState (ConnectionState state)
{
    editor.connectionState = state;
    editor.connectionPill.setConnectionState (state);

    // Every call brings the device pane's default empty-state texts back.
    editor.devicePane.setDeviceMessage ({}, {});
    editor.devicePane.setConnectionState (state);

    editor.statusBar.setConnectionState (state);
    updateControls();
    editor.repaint();
}

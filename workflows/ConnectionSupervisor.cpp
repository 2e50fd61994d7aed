#include "workflows/ConnectionSupervisor.h"

#include "core/MidiDevice.h"
#include "core/PresetFile.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

void ConnectionSupervisor::timerCallback() {}

void ConnectionSupervisor::autoConnect (bool) {}

void ConnectionSupervisor::openDeviceConnection() {}

void ConnectionSupervisor::setCurrentDevice (const ModelEntry& entry)
{
    editor.devicePane.setDeviceSlots ({});

    const auto modelChanges = entry.descriptor.modelId != editor.currentDevice.modelId;

    // The old device goes only after the new one exists: its destructor
    // stops its job and closes its ports.
    auto replaced = std::move (editor.device);
    editor.device = entry.createDevice (entry.descriptor);
    replaced.reset();

    editor.currentDevice = entry.descriptor;

    if (modelChanges)
        applyDeviceColour();
    pushDeviceToViews();
    if (modelChanges)
        rescanLibraryForModel();
}

void ConnectionSupervisor::pushDeviceToViews()
{
    editor.libraryPane.setDeviceModel (editor.currentDevice);
    editor.devicePane.setDeviceModel (editor.currentDevice);
    editor.connectionPill.setDevice (editor.currentDevice);
}

void ConnectionSupervisor::applyDeviceColour()
{
    editor.processorRef.lookAndFeel.setAccentColour (juce::Colour (editor.currentDevice.colour));
    editor.sendLookAndFeelChange();
}

void ConnectionSupervisor::rescanLibraryForModel()
{
    // The library pane lists only the current model's presets.
    const auto& folder = editor.libraryPane.currentFolder;
    if (folder.isEmpty())
        return;

    editor.libraryPane.setLibraryPresets (scanLibraryFolder (editor.currentDevice, juce::File (folder)));
    editor.libraryPane.list.deselectAllRows();
}

std::optional<ModelEntry> ConnectionSupervisor::findFoundDevice (const ModelDescriptor&) const
{
    return std::nullopt;
}

void ConnectionSupervisor::refreshDeviceList() {}

void ConnectionSupervisor::keepUsbDevices (std::vector<ModelEntry>&) {}

void ConnectionSupervisor::applyDeviceLabels (std::vector<ModelEntry>&) {}

void ConnectionSupervisor::snapshotKnownDevices() {}

void ConnectionSupervisor::reportDeviceChanges() {}

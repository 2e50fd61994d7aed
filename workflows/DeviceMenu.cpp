#include "workflows/DeviceMenu.h"

#include "core/DeviceClaimRegistry.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

void DeviceMenu::showDeviceDropdown() {}

void DeviceMenu::handleDeviceMenuResult (int) {}

void DeviceMenu::toggleDeviceConnection() {}

bool DeviceMenu::isWaitingForClaimedDevice (const PelmoraAudioProcessorEditor& editor)
{
    return editor.connectionState == 0 && DeviceClaimRegistry::claimedDeviceOf (&editor.processorRef).isNotEmpty();
}

void DeviceMenu::disconnectDevice() {}

void DeviceMenu::connectToDevice (const ModelEntry&) {}

void DeviceMenu::showMidiDevicePicker() {}

void DeviceMenu::onMidiDevicePicked (int) {}

void DeviceMenu::connectToMidiPort (const UsbPortPair&) {}

void DeviceMenu::probeNextModel() {}

void DeviceMenu::onDeviceIdentified() {}

void DeviceMenu::abandonDeviceProbe (const juce::String&) {}

void DeviceMenu::showRenameDevice (const juce::String&) {}

void DeviceMenu::applyDeviceRename (int) {}

void DeviceMenu::showNameTaken (const juce::String&) {}

#include "workflows/DevicePresetEdits.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void DevicePresetEdits::confirmDeviceRename (int, const juce::String&) {}

void DevicePresetEdits::doDelete() {}

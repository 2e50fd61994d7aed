#pragma once

#include "core/PortMatching.h"

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// What the user does to choose the device: the device menu under the
// connection pill, the app menu's connect item, the port picker that probes
// a hand-picked USB port model by model, and the device label dialogs.
class DeviceMenu
{
public:
    explicit DeviceMenu (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // ---- device menu ----
    void showDeviceDropdown();
    void handleDeviceMenuResult (int result);
    // App menu item 1: disconnect, or connect again.
    void toggleDeviceConnection();
    // A probe holds a claim while nothing is connected.
    static bool isWaitingForClaimedDevice (const PelmoraAudioProcessorEditor& editor);
    void disconnectDevice();
    void connectToDevice (const ModelEntry& entry);

    // ---- port picker and probe ----
    void showMidiDevicePicker();
    void onMidiDevicePicked (int result);
    void connectToMidiPort (const UsbPortPair& pair);
    void probeNextModel();
    void onDeviceIdentified();
    void abandonDeviceProbe (const juce::String& statusText);

    // ---- device label dialogs ----
    void showRenameDevice (const juce::String& initialText);
    void applyDeviceRename (int result);
    void showNameTaken (const juce::String& rejectedLabel);

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

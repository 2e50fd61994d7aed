#pragma once

#include "core/SupportedModels.h"

#include <JuceHeader.h>

#include <vector>

class PelmoraAudioProcessorEditor;

// What the user does to choose the device: the device menu under the
// connection pill, and the app menu's connect item. The port picker and its
// probe are PortProbe's, the label dialogs DeviceLabelDialogs'.
class DeviceMenu
{
public:
    explicit DeviceMenu (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    static constexpr int disconnectItem = 1000;
    static constexpr int renameItem = 1001;
    static constexpr int chooseOtherItem = 1002;

    void showDeviceDropdown();
    // The found devices (the connected one in a lighter accent), the picker,
    // and, while connected, rename and disconnect.
    juce::PopupMenu buildMenu() const;
    // devicesAtOpen: foundDevices as the menu showed them; item i is entry i - 1.
    void handleDeviceMenuResult (int result, const std::vector<ModelEntry>& devicesAtOpen);
    // App menu item 1: disconnect, or connect again.
    void toggleDeviceConnection();
    // A probe holds a claim while nothing is connected.
    static bool isWaitingForClaimedDevice (const PelmoraAudioProcessorEditor& editor);
    void disconnectDevice();
    void connectToDevice (const ModelEntry& entry);

    // The connected device's item colour: the accent, a sixth of the way to white.
    static juce::Colour lightenForMenu (juce::Colour accent);

private:
    PelmoraAudioProcessorEditor& editor;
};

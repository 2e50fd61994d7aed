#pragma once

#include "core/SupportedModels.h"

#include <optional>
#include <vector>

class PelmoraAudioProcessorEditor;

// Keeps exactly one synthesizer current and supervises its connection from
// the editor's 250 ms timer: automatic connection and reconnection, the two
// reply time-outs (device information, then the name list), handing a loaded
// slot list to the device pane, and closing the ports of an idle device.
// The list of devices present and the hot-plug reports are DeviceList's.
//
// Slot names: the device pane holds either no slots at all, while the
// device's names are not known (requested, failed or never asked for), or
// the complete list of its last name list. A device whose list failed is
// never shown with free slots.
class ConnectionSupervisor
{
public:
    explicit ConnectionSupervisor (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Ticks a device-information reply may take, and a name list.
    static constexpr int infoReplyTicks = 20;
    static constexpr int nameListTicks = 12;
    // Failures in a row after which a device is no longer tried on its own.
    static constexpr int failuresBeforeGivingUp = 20;

    // ---- supervision ----
    // One tick: probe step, autoConnect, hot-plug report, reply time-outs,
    // new slot list, resume offer, progress clearing, idle close of the ports.
    void timerCallback();
    // Connects the first usable found device, or notices the current one is gone.
    void autoConnect (bool force);
    // Opens the current device's ports and asks for its device information.
    void openDeviceConnection();
    // Makes a model, with a found device's identity, current: a new device
    // object with closed ports, the accent colour and both panes.
    void setCurrentDevice (const ModelEntry& entry);
    // currentDevice to both panes and the pill, without a new device object.
    void pushDeviceToViews();
    // The device's information line on the pill.
    void showDeviceInfo();
    // The model's accent on the look and feel, then the library rescanned for it.
    void applyDeviceColour();
    void rescanLibraryForModel();
    // The found device with the same deviceKey; none for a device without ports.
    std::optional<ModelEntry> findFoundDevice (const ModelDescriptor& descriptor) const;

    // ---- failures to open a device's ports, one record per device ----
    bool isPassedOver (const ModelDescriptor& descriptor) const;
    // The device's failures in a row, this one included.
    int recordFailure (const ModelDescriptor& descriptor);
    void clearFailures (const juce::String& deviceKey);
    // A device that has left the port lists starts afresh when it is plugged in again.
    void forgetAbsentFailures();

private:
    void checkDeviceInfo();
    void checkSlotList();
    void closeIdlePorts();
    void loseDevice();
    void markSlotNamesUnknown();

    PelmoraAudioProcessorEditor& editor;
};

#pragma once

#include "core/SupportedModels.h"

#include <optional>
#include <vector>

class PelmoraAudioProcessorEditor;

// Keeps exactly one synthesizer current and supervises its connection from
// the editor's 250 ms timer: automatic connection and reconnection, reply
// time-outs, the list of devices present and the hot-plug reports.
//
// Until the supervision is built, the timer's tick and the device list do
// nothing, so the program shows its window but never connects.
class ConnectionSupervisor
{
public:
    explicit ConnectionSupervisor (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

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
    // The model's accent on the look and feel, then the library rescanned for it.
    void applyDeviceColour();
    void rescanLibraryForModel();
    // The found device with the same deviceKey; none for a device without ports.
    std::optional<ModelEntry> findFoundDevice (const ModelDescriptor& descriptor) const;

    // ---- device list ----
    // Rebuilds foundDevices from the port lists and the user's labels.
    void refreshDeviceList();
    // Keeps the USB entries, gives them their deviceKey, notes name-only matches.
    void keepUsbDevices (std::vector<ModelEntry>& list);
    // Shown names from the labels, then numbers for equal names.
    void applyDeviceLabels (std::vector<ModelEntry>& list);
    // knownDevices from foundDevices.
    void snapshotKnownDevices();
    // "... plugged in", "... unplugged" and "Devices lost ..." since the last snapshot.
    void reportDeviceChanges();

private:
    PelmoraAudioProcessorEditor& editor;
};

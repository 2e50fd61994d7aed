#pragma once

#include "core/SupportedModels.h"

#include <JuceHeader.h>

#include <vector>

class PelmoraAudioProcessorEditor;

// The usable devices present now (foundDevices), rebuilt from the MIDI port
// lists on every tick: the USB ports of the supported models, then the USB
// ports the user once identified by hand. Each gets its shown name (model
// name or port name, the user's label, a number among equal names). A
// snapshot of the list lets the timer report what was plugged in or out.
class DeviceList
{
public:
    explicit DeviceList (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    void refreshDeviceList();
    // Keeps the USB entries, gives them their deviceKey, notes name-only matches.
    void keepUsbDevices (std::vector<ModelEntry>& list);
    // Shown names from the labels, then numbers for equal names.
    void applyDeviceLabels (std::vector<ModelEntry>& list);
    void snapshotKnownDevices();
    // "... plugged in", "... unplugged" and "Devices lost ..." since the last snapshot.
    void reportDeviceChanges();

    // Every member of a group of equal names (case-sensitive) gets " 1", " 2", ... in list order.
    static void numberEqualNames (juce::StringArray& names);
    // The report for one tick's changes; empty when there is nothing to say.
    static juce::String describeChanges (int previousCount, bool noneLeft, const juce::StringArray& plugged,
                                         const juce::StringArray& unplugged);

private:
    void appendPinnedPorts (const juce::Array<juce::MidiDeviceInfo>& outputs, const juce::Array<juce::MidiDeviceInfo>& inputs);

    PelmoraAudioProcessorEditor& editor;
};

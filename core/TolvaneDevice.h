#pragma once

#include "core/MidiDevice.h"

#include <bitset>

// Serves both supported models; the descriptor decides which one it talks to.
// Interprets the replies: dump parts, the name list and the device information.
class TolvaneDevice : public MidiDevice
{
public:
    explicit TolvaneDevice (ModelDescriptor model);
    ~TolvaneDevice() override;

    void handleSysex (juce::uint8 command, const juce::uint8* data, int size) override;

protected:
    // Entries of an unfinished name list held now; input thread only.
    int getPendingNameListEntries() const noexcept { return nameListBuffer.size(); }

private:
    void handleNameList (const juce::uint8* data, int size);
    void handleDeviceInfo (const juce::uint8* data, int size);
    void addNameListEntry (DeviceSlot entry);
    void clearNameListBuffer();
    bool hasEveryNameListPart (int count) const;

    // Entries of the name-list parts since the last part 1, the last one per
    // slot, and where each slot's entry is (-1 for none); input thread only.
    juce::Array<DeviceSlot> nameListBuffer;
    std::vector<int> nameListPositions;
    // The part numbers heard since the last part 1.
    std::bitset<256> nameListPartsHeard;
};

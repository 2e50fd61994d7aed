#pragma once

#include "core/Sysex.h"

// One preset read from a bank file.
struct BankEntry
{
    juce::String name; // from the dump, else "Preset " + its position among the entries
    Sysex::Dump parts; // the 0x10 messages, byte for byte
    int slot = -1;     // from the slot marker in front of it, -1 for none
};

struct BankContents
{
    std::vector<BankEntry> entries; // in file order
};

// The 10-byte message that records, in a bank, the slot of the preset after it.
std::vector<juce::uint8> makeSlotMarker (const ModelDescriptor& model, int slot);

// The complete, valid presets of the model in the data, in order. Whatever
// fits no such preset is dropped without a word.
BankContents parseBankFile (const ModelDescriptor& model, const juce::MemoryBlock& data);

#pragma once

#include "support/SynthProtocol.h"

// Dump parts made from the protocol table by the test bench's own code
// (SynthProtocol), never by the program's.

// A preset dump of the model in `partCount` parts: the first carries the name
// field and the category; every part has `dataSize` filler bytes and a
// correct checksum.
SynthProtocol::Dump makePresetDump (const ModelDescriptor& model, const juce::String& name, int partCount = 1,
                                    int category = 1, size_t dataSize = 40, int seed = 0);

// One 0x10 part of exactly `size` bytes (at least 10) filled with `fill`, checksum fixed.
SynthProtocol::Message makeDumpPart (const ModelDescriptor& model, int partCount, int partNumber, size_t size,
                                     juce::uint8 fill = 0x11);

// A first part whose name field holds exactly these bytes.
SynthProtocol::Dump makePresetDumpWithNameField (const ModelDescriptor& model, const std::vector<juce::uint8>& nameField,
                                                 int partCount = 1);

// The 10-byte marker a bank file puts before the preset of `slot` (1-based),
// built from the protocol table as the bank layout gives it.
juce::MemoryBlock bankSlotMarker (const ModelDescriptor& model, int slot);

juce::MemoryBlock joinMessages (const SynthProtocol::Dump& parts);
void appendMessages (juce::MemoryBlock& block, const SynthProtocol::Dump& parts);

// Writes the messages back to back, replacing the file.
void writeMessages (const juce::File& file, const SynthProtocol::Dump& parts);

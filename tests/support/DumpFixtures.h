#pragma once

#include "core/Sysex.h"

// A preset dump of the model in `partCount` parts: the first carries the name
// field (written as given, so tests can put any bytes there) and the
// category; every part has `dataSize` filler bytes and a correct checksum.
Sysex::Dump makePresetDump (const ModelDescriptor& model, const juce::String& name, int partCount = 1,
                            int category = 1, size_t dataSize = 40, int seed = 0);

// One 0x10 part of exactly `size` bytes (at least 10) filled with `fill`, checksum fixed.
Sysex::Message makeDumpPart (const ModelDescriptor& model, int partCount, int partNumber, size_t size,
                             juce::uint8 fill = 0x11);

// A first part whose name field holds exactly these bytes.
Sysex::Dump makePresetDumpWithNameField (const ModelDescriptor& model, const std::vector<juce::uint8>& nameField,
                                         int partCount = 1);

juce::MemoryBlock joinMessages (const Sysex::Dump& parts);
void appendMessages (juce::MemoryBlock& block, const Sysex::Dump& parts);

// Writes the messages back to back, replacing the file.
void writeMessages (const juce::File& file, const Sysex::Dump& parts);

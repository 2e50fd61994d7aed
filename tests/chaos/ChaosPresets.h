#pragma once

#include "support/SynthProtocol.h"

#include <optional>

// The harness's own reading of preset bytes, from the protocol table
// (SynthProtocol), never from the program's code: what a file or a slot holds
// as the invariants judge it.
namespace ChaosPresets
{
using Messages = SynthProtocol::Dump;

// The same bytes. JUCE's own comparison hands memcmp a null pointer for an empty block.
bool same (const juce::MemoryBlock& a, const juce::MemoryBlock& b);

// Each F0 up to the next F7; bytes outside messages and a last open message dropped.
Messages split (const juce::MemoryBlock& bytes);
juce::MemoryBlock join (const Messages& messages);

// One preset of the model: 1 to 127 0x10 parts numbered 1 to N of N, the
// first long enough for the name. Checksums are not examined.
bool isPreset (const ModelDescriptor& model, const Messages& messages);
bool isPreset (const ModelDescriptor& model, const juce::MemoryBlock& bytes);

// As a synth stores it: each part with device id and byte 5 as the
// protocol has them and its checksum recomputed.
juce::MemoryBlock normalise (const ModelDescriptor& model, const juce::MemoryBlock& bytes);

// The dump with a new name written into its first part, as a rename writes it.
juce::MemoryBlock renamed (const ModelDescriptor& model, const juce::MemoryBlock& bytes, const juce::String& name);

// The name in the first part, as the library lists it: none when no
// printable character is there.
std::optional<juce::String> nameOf (const ModelDescriptor& model, const juce::MemoryBlock& bytes);
int categoryOf (const ModelDescriptor& model, const juce::MemoryBlock& bytes);

// The presets of a bank (slot markers skipped), each as its joined parts.
std::vector<juce::MemoryBlock> bankPresets (const ModelDescriptor& model, const juce::MemoryBlock& bytes);
// For each of those presets, the slot of the marker right before it; -1 for none.
std::vector<int> bankSlots (const ModelDescriptor& model, const juce::MemoryBlock& bytes);

// The slot a file name's "%03d_" prefix holds, -1 for none.
int slotPrefix (const juce::String& fileName, int slotCount);
} // namespace ChaosPresets

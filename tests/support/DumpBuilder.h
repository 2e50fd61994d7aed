#pragma once

#include "core/ModelDescriptor.h"

#include <vector>

// Builds well-formed preset dumps for tests: the smallest input that shows a fault.
namespace DumpBuilder
{
using Part = std::vector<juce::uint8>;

// One 0x10 part of the given total size (at least 10), checksum fixed.
Part makePart (const ModelDescriptor& model, int partCount, int partNumber, size_t size, juce::uint8 fill = 0x11);

// A whole dump whose first part carries name and category; every part is partSize bytes.
std::vector<Part> makeDump (const ModelDescriptor& model, const juce::String& name, int category = 1,
                            int partCount = 1, size_t partSize = 64);

// The parts back to back, as a preset file holds them.
juce::MemoryBlock concatenate (const std::vector<Part>& parts);
} // namespace DumpBuilder

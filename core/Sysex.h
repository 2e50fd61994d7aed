#pragma once

#include "core/ModelDescriptor.h"

#include <array>
#include <optional>
#include <vector>

// The one frame shared by device messages and the dump parts stored in files:
// F0, manufacturer, model, device, command, 00, payload, checksum, F7.
namespace Sysex
{
using Message = std::vector<juce::uint8>;
using Dump = std::vector<Message>;

constexpr juce::uint8 start = 0xF0;
constexpr juce::uint8 end = 0xF7;
constexpr int maxDumpParts = 127;
constexpr size_t minMessageSize = 8;

namespace Command
{
constexpr juce::uint8 ack = 0x0F;
constexpr juce::uint8 dumpPart = 0x10;
constexpr juce::uint8 requestDump = 0x12;
constexpr juce::uint8 storePart = 0x13;
constexpr juce::uint8 deleteSlot = 0x14;
constexpr juce::uint8 requestNameList = 0x20;
constexpr juce::uint8 nameListPart = 0x21;
constexpr juce::uint8 requestInfo = 0x40;
constexpr juce::uint8 info = 0x41;
} // namespace Command
} // namespace Sysex

// The 7-bit sum of bytes 1 to size-3, as stored at size-2.
juce::uint8 computeChecksum (const juce::uint8* data, size_t size);

juce::MidiMessage buildRequest (const ModelDescriptor& model, juce::uint8 command, const std::vector<juce::uint8>& payload);
void fixChecksum (std::vector<juce::uint8>& message);
std::array<juce::uint8, 2> encodeSlot (int slot);
// Inverse of encodeSlot; the result is 1-based.
int decodeSlot (juce::uint8 high, juce::uint8 low);
juce::MidiMessage buildStoreMessage (const ModelDescriptor& model, const std::vector<juce::uint8>& part, int slot);

bool isDumpMessage (const ModelDescriptor& model, const juce::uint8* data, size_t size);
std::optional<juce::String> readDumpName (const ModelDescriptor& model, const juce::uint8* data, size_t size);
std::optional<int> readDumpCategory (const ModelDescriptor& model, const juce::uint8* data, size_t size);
void writeDumpName (const ModelDescriptor& model, std::vector<juce::uint8>& firstPart, const juce::String& name);

std::vector<std::vector<juce::uint8>> splitSysex (const juce::MemoryBlock& bytes);
// The next message splitSysex would give, found in place from `from` on:
// its start and length, and `from` moved past it. False when none is left.
bool findNextSysexMessage (const juce::uint8* data, size_t size, size_t& from, size_t& start, size_t& length);
bool isValidPresetDump (const ModelDescriptor& model, const std::vector<std::vector<juce::uint8>>& parts);
// The same as isValidPresetDump (model, splitSysex (bytes)), for a file's whole
// content: it copies no message and stops once the block holds too many, so a
// large file of junk costs no more than its own bytes.
bool isValidPresetFile (const ModelDescriptor& model, const juce::MemoryBlock& bytes);

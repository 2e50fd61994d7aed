#pragma once

#include "core/ModelDescriptor.h"

#include <array>
#include <optional>
#include <vector>

// The synthesizer's side of the SysEx protocol, written from the protocol
// table alone: the emulated synthesizer and the dump fixtures share no code
// with the program's messages, so that a fault there shows in the tests.
namespace SynthProtocol
{
using Message = std::vector<juce::uint8>;
using Dump = std::vector<Message>;

constexpr juce::uint8 sysexStart = 0xF0;
constexpr juce::uint8 sysexEnd = 0xF7;
constexpr int maxParts = 127;
constexpr size_t shortestMessage = 8; // a request without payload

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

// The low 7 bits of the sum of every byte after F0 up to the last payload
// byte, as it belongs at size - 2. Needs at least 3 bytes.
juce::uint8 checksumOf (const Message& message);
void setChecksum (Message& message);

// F0, manufacturer, model, device, command, 00, payload, checksum, F7.
Message frame (const ModelDescriptor& model, juce::uint8 command, const std::vector<juce::uint8>& payload);

// A 1-based slot as its two bytes: (index >> 7) & 7, then index & 0x7F.
std::array<juce::uint8, 2> slotBytes (int slot);
// The slot two bytes name; none when either byte is not 7-bit or the high
// byte is above 7, which the encoding never produces.
std::optional<int> slotFromBytes (juce::uint8 high, juce::uint8 low);

// The name in a first dump part: the first run of printable characters in the
// name field, trimmed; empty when there is none or the part is too short.
juce::String nameOf (const ModelDescriptor& model, const Message& firstPart);
// Writes the name field: each printable character in its place, 00 elsewhere.
void writeName (const ModelDescriptor& model, Message& firstPart, const juce::String& name);
} // namespace SynthProtocol

/*
 * Builds and reads synthesizer SysEx messages for the tests. frame lays out the header, the
 * payload and a checksum placeholder, then fills in the checksum. Slot numbers go to and from two
 * 7-bit bytes, and the name field of a first dump part is read and written at the model's offset
 * and length.
 */
#include "support/SynthProtocol.h"

namespace SynthProtocol
{
namespace
{
bool isPrintable (juce::juce_wchar c) { return c >= 0x20 && c <= 0x7E; }

bool holdsNameField (const ModelDescriptor& model, const Message& part)
{
    return model.nameOffset >= 0 && model.nameLength >= 0
           && part.size() >= static_cast<size_t> (model.nameOffset + model.nameLength);
}
} // namespace

juce::uint8 checksumOf (const Message& message)
{
    jassert (message.size() >= 3);
    unsigned sum = 0;
    // Starts after F0 and stops before the checksum and F7; for F0 01 02 03 xx F7 the sum is 6.
    for (size_t i = 1; i < message.size() - 2; ++i)
        sum += message[i];
    return static_cast<juce::uint8> (sum % 128);
}

void setChecksum (Message& message)
{
    if (message.size() >= 3)
        message[message.size() - 2] = checksumOf (message);
}

Message frame (const ModelDescriptor& model, juce::uint8 command, const std::vector<juce::uint8>& payload)
{
    Message m { sysexStart, model.manufacturerId, model.modelId, model.deviceId, command, 0x00 };
    for (const auto byte : payload)
        m.push_back (byte);
    // Placeholder for the checksum, which setChecksum fills once the payload is in place.
    m.push_back (0x00);
    m.push_back (sysexEnd);
    setChecksum (m);
    return m;
}

std::array<juce::uint8, 2> slotBytes (int slot)
{
    const int index = slot - 1;
    // Slot 200 is index 199, which gives high 1 and low 71. The high byte wraps at 8, so a slot
    // above 1024 gives the bytes of a lower one.
    return { static_cast<juce::uint8> ((index / 128) % 8), static_cast<juce::uint8> (index % 128) };
}

std::optional<int> slotFromBytes (juce::uint8 high, juce::uint8 low)
{
    if (high > 7 || low > 0x7F)
        return std::nullopt;
    return high * 128 + low + 1;
}

juce::String nameOf (const ModelDescriptor& model, const Message& firstPart)
{
    if (! holdsNameField (model, firstPart))
        return {};

    juce::String name;
    bool started = false;
    for (int i = 0; i < model.nameLength; ++i)
    {
        const auto c = static_cast<juce::juce_wchar> (firstPart[static_cast<size_t> (model.nameOffset + i)]);
        if (isPrintable (c))
        {
            name += juce::String::charToString (c);
            started = true;
        }
        else if (started)
        {
            break;
        }
    }
    return name.trim();
}

void writeName (const ModelDescriptor& model, Message& firstPart, const juce::String& name)
{
    if (! holdsNameField (model, firstPart))
        return;
    for (int i = 0; i < model.nameLength; ++i)
    {
        // Past the name's end, and for any unprintable character, the field gets 00.
        const auto c = i < name.length() ? name[i] : 0;
        firstPart[static_cast<size_t> (model.nameOffset + i)] = isPrintable (c) ? static_cast<juce::uint8> (c) : 0x00;
    }
}
} // namespace SynthProtocol

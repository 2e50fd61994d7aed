#include "core/Sysex.h"

namespace
{
bool isPrintable (juce::uint32 c) { return c >= 0x20 && c <= 0x7E; }

juce::MidiMessage toMidiMessage (const std::vector<juce::uint8>& bytes)
{
    return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace

juce::uint8 computeChecksum (const juce::uint8* data, size_t size)
{
    juce::uint8 sum = 0;
    for (size_t i = 1; i + 2 < size; ++i)
        sum = static_cast<juce::uint8> (sum + data[i]);
    return static_cast<juce::uint8> (sum & 0x7F);
}

void fixChecksum (std::vector<juce::uint8>& message)
{
    if (message.size() < 3)
        return;
    message[message.size() - 2] = computeChecksum (message.data(), message.size());
}

juce::MidiMessage buildRequest (const ModelDescriptor& model, juce::uint8 command, const std::vector<juce::uint8>& payload)
{
    std::vector<juce::uint8> m { Sysex::start, model.manufacturerId, model.modelId, model.deviceId, command, 0x00 };
    m.insert (m.end(), payload.begin(), payload.end());
    m.push_back (0);
    m.push_back (Sysex::end);
    fixChecksum (m);
    return toMidiMessage (m);
}

std::array<juce::uint8, 2> encodeSlot (int slot)
{
    const int index = slot - 1;
    return { static_cast<juce::uint8> ((index >> 7) & 7), static_cast<juce::uint8> (index & 0x7F) };
}

int decodeSlot (juce::uint8 high, juce::uint8 low)
{
    return ((high & 7) << 7) + (low & 0x7F) + 1;
}

juce::MidiMessage buildStoreMessage (const ModelDescriptor& model, const std::vector<juce::uint8>& part, int slot)
{
    const auto s = encodeSlot (slot);
    std::vector<juce::uint8> m { Sysex::start, model.manufacturerId, model.modelId, model.deviceId, Sysex::Command::storePart, 0x00, s[0], s[1] };
    if (part.size() > 6)
        m.insert (m.end(), part.begin() + 6, part.end());
    else
        m.insert (m.end(), { 0, Sysex::end }); // keeps the frame whole for a part too short to carry data
    fixChecksum (m);
    return toMidiMessage (m);
}

bool isDumpMessage (const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    if (data == nullptr || size < 10)
        return false;
    const auto count = data[6];
    const auto number = data[7];
    return data[0] == Sysex::start && data[1] == model.manufacturerId && data[2] == model.modelId
           && data[4] == Sysex::Command::dumpPart && count != 0 && number != 0 && number <= count;
}

namespace
{
bool isFirstPartWithName (const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    return isDumpMessage (model, data, size) && data[7] == 1
           && size >= static_cast<size_t> (model.nameOffset) + static_cast<size_t> (model.nameLength);
}
} // namespace

std::optional<juce::String> readDumpName (const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    if (! isFirstPartWithName (model, data, size))
        return std::nullopt;

    const auto* field = data + model.nameOffset;
    int i = 0;
    while (i < model.nameLength && ! isPrintable (field[i]))
        ++i;
    if (i == model.nameLength)
        return std::nullopt;

    const int first = i;
    while (i < model.nameLength && isPrintable (field[i]))
        ++i;

    return juce::String (reinterpret_cast<const char*> (field + first), static_cast<size_t> (i - first)).trim();
}

std::optional<int> readDumpCategory (const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    if (! isDumpMessage (model, data, size) || data[7] != 1 || ! isValidCategory (model, data[9]))
        return std::nullopt;
    return static_cast<int> (data[9]);
}

void writeDumpName (const ModelDescriptor& model, std::vector<juce::uint8>& firstPart, const juce::String& name)
{
    if (model.nameOffset < 0 || model.nameLength < 0
        || firstPart.size() < static_cast<size_t> (model.nameOffset) + static_cast<size_t> (model.nameLength))
        return;

    auto chars = name.getCharPointer();
    for (int i = 0; i < model.nameLength; ++i)
    {
        const juce::uint32 c = chars.isEmpty() ? 0u : static_cast<juce::uint32> (chars.getAndAdvance());
        firstPart[static_cast<size_t> (model.nameOffset + i)] = isPrintable (c) ? static_cast<juce::uint8> (c) : 0;
    }
}

std::vector<std::vector<juce::uint8>> splitSysex (const juce::MemoryBlock& bytes)
{
    std::vector<std::vector<juce::uint8>> messages;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    const size_t size = bytes.getSize();

    size_t i = 0;
    while (i < size)
    {
        if (data[i] != Sysex::start)
        {
            ++i;
            continue;
        }

        size_t j = i + 1;
        while (j < size && data[j] != Sysex::end)
            ++j;
        if (j == size)
            break; // the last message never ended
        messages.emplace_back (data + i, data + j + 1);
        i = j + 1;
    }
    return messages;
}

bool isValidPresetDump (const ModelDescriptor& model, const std::vector<std::vector<juce::uint8>>& parts)
{
    if (parts.empty() || parts.size() > static_cast<size_t> (Sysex::maxDumpParts))
        return false;

    for (size_t i = 0; i < parts.size(); ++i)
    {
        const auto& p = parts[i];
        if (p.size() < 10 || p[0] != Sysex::start || p[1] != model.manufacturerId || p[2] != model.modelId
            || p[4] != Sysex::Command::dumpPart || p[6] == 0 || p[6] != parts.size() || p[7] == 0 || p[7] > p[6]
            || p[7] != i + 1 || p.back() != Sysex::end)
            return false;
    }

    return parts.front().size() >= static_cast<size_t> (model.nameOffset + model.nameLength + 2);
}

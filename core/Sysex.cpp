/*
 * Builds, checks and takes apart the sysex frames the header describes. Messages for the device
 * are assembled with a zero checksum byte that fixChecksum fills in last. Splitting a file's bytes
 * and validating it share findNextMessage, so a file is checked exactly as it is split, with each
 * part's number tested against its position and its count against the total.
 */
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
    // Runs from byte 1 (after F0) up to size-3, leaving out the checksum and F7: for an 8-byte
    // message it sums bytes 1 to 5. Wrapping past 255 keeps the low 7 bits right.
    for (size_t i = 1; i + 2 < size; ++i)
        sum = static_cast<juce::uint8> (sum + data[i]);
    return static_cast<juce::uint8> (sum & 0x7F);
}

void fixChecksum (std::vector<juce::uint8>& message)
{
    // Shorter messages have no checksum byte and are left as they are.
    if (message.size() < 3)
        return;
    message[message.size() - 2] = computeChecksum (message.data(), message.size());
}

juce::MidiMessage buildRequest (const ModelDescriptor& model, juce::uint8 command, const std::vector<juce::uint8>& payload)
{
    std::vector<juce::uint8> m { Sysex::start, model.manufacturerId, model.modelId, model.deviceId, command, 0x00 };
    m.insert (m.end(), payload.begin(), payload.end());
    // Placeholder checksum, replaced by fixChecksum below.
    m.push_back (0);
    m.push_back (Sysex::end);
    fixChecksum (m);
    return toMidiMessage (m);
}

std::array<juce::uint8, 2> encodeSlot (int slot)
{
    // The 1-based slot becomes a 0-based index split into 3 high and 7 low bits. Slot 300 gives
    // index 299, so high 2 and low 43; decodeSlot (2, 43) gives 256 + 43 + 1 = 300.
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
    // The part's bytes from index 6 on (count, number, data, old checksum, F7) follow the slot;
    // the old checksum is then overwritten by fixChecksum.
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
    // Byte 6 is the part count and byte 7 the part number, which must lie in 1 to count; the
    // device byte is not compared.
    const auto count = data[6];
    const auto number = data[7];
    return data[0] == Sysex::start && data[1] == model.manufacturerId && data[2] == model.modelId
           && data[4] == Sysex::Command::dumpPart && count != 0 && number != 0 && number <= count;
}

namespace
{
bool isFirstPartWithName (const ModelDescriptor& model, const juce::uint8* data, size_t size)
{
    // Only part 1 carries a name, and only when the whole field lies inside the message.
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
    // Leading non-printable bytes are skipped; a field with none printable gives no name. The name
    // is then the first printable run, cut at the next non-printable byte and trimmed.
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
    // The category is byte 9 of part 1 only, and only when the descriptor accepts it.
    if (! isDumpMessage (model, data, size) || data[7] != 1 || ! isValidCategory (model, data[9]))
        return std::nullopt;
    return static_cast<int> (data[9]);
}

void writeDumpName (const ModelDescriptor& model, std::vector<juce::uint8>& firstPart, const juce::String& name)
{
    // A part too short for the whole field is left unchanged.
    if (model.nameOffset < 0 || model.nameLength < 0
        || firstPart.size() < static_cast<size_t> (model.nameOffset) + static_cast<size_t> (model.nameLength))
        return;

    auto chars = name.getCharPointer();
    for (int i = 0; i < model.nameLength; ++i)
    {
        // Past the end of the name the field is padded with zero, and any character outside
        // printable ASCII becomes zero, so every byte of the field is overwritten.
        const juce::uint32 c = chars.isEmpty() ? 0u : static_cast<juce::uint32> (chars.getAndAdvance());
        firstPart[static_cast<size_t> (model.nameOffset + i)] = isPrintable (c) ? static_cast<juce::uint8> (c) : 0;
    }
}

namespace
{
// The next whole message at or after `from`: F0 up to the next F7 inclusive.
// False when no further message ends inside the block.
bool findNextMessage (const juce::uint8* data, size_t size, size_t& from, size_t& start, size_t& length)
{
    while (from < size && data[from] != Sysex::start)
        ++from;

    size_t j = from + 1;
    while (j < size && data[j] != Sysex::end)
        ++j;
    // When an F0 has no F7 after it, `from` stays at that F0 and the tail is dropped.
    if (from >= size || j >= size)
        return false; // none left, or the last one never ended

    start = from;
    length = j + 1 - from;
    from = j + 1;
    return true;
}

bool isValidDumpPart (const ModelDescriptor& model, const juce::uint8* p, size_t size, size_t index, size_t partCount)
{
    // Besides the frame, each part's number must equal its position plus one and its count the
    // total. Part 1 must hold the name field plus checksum and F7: with offset 10 and length 24,
    // at least 36 bytes.
    return size >= 10 && p[0] == Sysex::start && p[1] == model.manufacturerId && p[2] == model.modelId
           && p[4] == Sysex::Command::dumpPart && p[6] != 0 && p[6] == partCount && p[7] != 0 && p[7] <= p[6]
           && p[7] == index + 1 && p[size - 1] == Sysex::end
           && (index > 0 || size >= static_cast<size_t> (model.nameOffset + model.nameLength + 2));
}

const juce::uint8* bytesOf (const juce::MemoryBlock& block)
{
    return static_cast<const juce::uint8*> (block.getData());
}
} // namespace

bool findNextSysexMessage (const juce::uint8* data, size_t size, size_t& from, size_t& start, size_t& length)
{
    return findNextMessage (data, size, from, start, length);
}

std::vector<std::vector<juce::uint8>> splitSysex (const juce::MemoryBlock& bytes)
{
    std::vector<std::vector<juce::uint8>> messages;
    const auto* data = bytesOf (bytes);
    size_t from = 0, start = 0, length = 0;
    // Bytes outside any F0 to F7 frame are skipped.
    while (findNextMessage (data, bytes.getSize(), from, start, length))
        messages.emplace_back (data + start, data + start + length);
    return messages;
}

bool isValidPresetDump (const ModelDescriptor& model, const std::vector<std::vector<juce::uint8>>& parts)
{
    // A dump has between 1 and maxDumpParts parts.
    if (parts.empty() || parts.size() > static_cast<size_t> (Sysex::maxDumpParts))
        return false;

    for (size_t i = 0; i < parts.size(); ++i)
        if (! isValidDumpPart (model, parts[i].data(), parts[i].size(), i, parts.size()))
            return false;
    return true;
}

bool isValidPresetFile (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    // Counted first, without copying: a block of more messages than a dump can
    // have is rejected as soon as that shows, however many it holds.
    const auto* data = bytesOf (bytes);
    const auto size = bytes.getSize();
    size_t from = 0, start = 0, length = 0, count = 0;
    while (findNextMessage (data, size, from, start, length))
        if (++count > static_cast<size_t> (Sysex::maxDumpParts))
            return false;
    if (count == 0)
        return false;

    // The second pass knows the total, so each part's count can be checked against it.
    from = 0;
    for (size_t i = 0; findNextMessage (data, size, from, start, length); ++i)
        if (! isValidDumpPart (model, data + start, length, i, count))
            return false;
    return true;
}

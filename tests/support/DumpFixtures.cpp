/*
 * Builds SysEx dump parts and bank markers from SynthProtocol for tests, and writes messages back
 * to back into memory or a file. makePresetDump makes each part with a seeded byte pattern, writes
 * category and name into the first part, then sets every checksum. The other builders change bytes
 * of such parts and set their checksum again.
 */
#include "support/DumpFixtures.h"

using namespace SynthProtocol;

namespace
{
Message makePart (const ModelDescriptor& model, int count, int number, size_t dataSize, int seed)
{
    Message m { sysexStart, model.manufacturerId, model.modelId, model.deviceId, Command::dumpPart, 0x00,
                static_cast<juce::uint8> (count), static_cast<juce::uint8> (number) };
    // Part 1 gets at least enough data bytes for the name field: nameOffset + nameLength minus the
    // 8 header bytes already in m.
    const size_t minimum = number == 1 ? static_cast<size_t> (model.nameOffset + model.nameLength) - m.size() : 0;
    for (size_t i = 0; i < juce::jmax (dataSize, minimum); ++i)
        m.push_back (static_cast<juce::uint8> ((i * 7 + static_cast<size_t> (number) + static_cast<size_t> (seed) * 31) & 0x7F));
    // Checksum placeholder, set by setChecksum once the dump is finished.
    m.push_back (0);
    m.push_back (sysexEnd);
    return m;
}
} // namespace

Dump makePresetDump (const ModelDescriptor& model, const juce::String& name, int partCount, int category, size_t dataSize,
                     int seed)
{
    Dump parts;
    for (int n = 1; n <= partCount; ++n)
        parts.push_back (makePart (model, partCount, n, dataSize, seed));

    auto& first = parts.front();
    // Category is masked to 7 bits, as a SysEx data byte must be.
    first[9] = static_cast<juce::uint8> (category & 0x7F);
    writeName (model, first, name);
    for (auto& p : parts)
        setChecksum (p);
    return parts;
}

Dump makePresetDumpWithNameField (const ModelDescriptor& model, const std::vector<juce::uint8>& nameField, int partCount)
{
    auto parts = makePresetDump (model, {}, partCount);
    auto& first = parts.front();
    // Name field bytes past nameField's end become 0; bytes of nameField beyond nameLength are
    // dropped.
    for (size_t i = 0; i < static_cast<size_t> (model.nameLength); ++i)
        first[static_cast<size_t> (model.nameOffset) + i] = i < nameField.size() ? nameField[i] : 0;
    setChecksum (first);
    return parts;
}

Message makeDumpPart (const ModelDescriptor& model, int partCount, int partNumber, size_t size, juce::uint8 fill)
{
    jassert (size >= 10);
    Message p (size, fill);
    p[0] = sysexStart;
    p[1] = model.manufacturerId;
    p[2] = model.modelId;
    p[3] = model.deviceId;
    p[4] = Command::dumpPart;
    p[5] = 0;
    p[6] = static_cast<juce::uint8> (partCount);
    p[7] = static_cast<juce::uint8> (partNumber);
    p.back() = sysexEnd;
    setChecksum (p);
    return p;
}

juce::MemoryBlock bankSlotMarker (const ModelDescriptor& model, int slot)
{
    const auto index = slot - 1;
    // The 0-based index goes as its bits 7 to 9, then its low 7 bits: slot 300 is index 299, sent
    // as 0x02 then 0x2B.
    Message marker { sysexStart, model.manufacturerId, 0x7D, 0x00, 0x01, 0x00,
                     static_cast<juce::uint8> ((index >> 7) & 0x07), static_cast<juce::uint8> (index & 0x7F),
                     0x00, sysexEnd };
    setChecksum (marker);
    return joinMessages ({ marker });
}

juce::MemoryBlock joinMessages (const Dump& parts)
{
    juce::MemoryBlock block;
    appendMessages (block, parts);
    return block;
}

void appendMessages (juce::MemoryBlock& block, const Dump& parts)
{
    for (const auto& p : parts)
        block.append (p.data(), p.size());
}

void writeMessages (const juce::File& file, const Dump& parts)
{
    const auto block = joinMessages (parts);
    // replaceWithData writes the joined bytes over any earlier file content.
    file.replaceWithData (block.getData(), block.getSize());
}

#include "support/DumpFixtures.h"

namespace
{
Sysex::Message makePart (const ModelDescriptor& model, int count, int number, size_t dataSize, int seed)
{
    Sysex::Message m { Sysex::start, model.manufacturerId, model.modelId, model.deviceId, Sysex::Command::dumpPart, 0x00,
                       static_cast<juce::uint8> (count), static_cast<juce::uint8> (number) };
    const size_t minimum = number == 1 ? static_cast<size_t> (model.nameOffset + model.nameLength) - m.size() : 0;
    for (size_t i = 0; i < juce::jmax (dataSize, minimum); ++i)
        m.push_back (static_cast<juce::uint8> ((i * 7 + static_cast<size_t> (number) + static_cast<size_t> (seed) * 31) & 0x7F));
    m.push_back (0);
    m.push_back (Sysex::end);
    return m;
}
} // namespace

Sysex::Dump makePresetDump (const ModelDescriptor& model, const juce::String& name, int partCount, int category,
                            size_t dataSize, int seed)
{
    Sysex::Dump parts;
    for (int n = 1; n <= partCount; ++n)
        parts.push_back (makePart (model, partCount, n, dataSize, seed));

    auto& first = parts.front();
    first[9] = static_cast<juce::uint8> (category & 0x7F);
    writeDumpName (model, first, name);
    for (auto& p : parts)
        fixChecksum (p);
    return parts;
}

Sysex::Dump makePresetDumpWithNameField (const ModelDescriptor& model, const std::vector<juce::uint8>& nameField,
                                         int partCount)
{
    auto parts = makePresetDump (model, {}, partCount);
    auto& first = parts.front();
    for (size_t i = 0; i < static_cast<size_t> (model.nameLength); ++i)
        first[static_cast<size_t> (model.nameOffset) + i] = i < nameField.size() ? nameField[i] : 0;
    fixChecksum (first);
    return parts;
}

Sysex::Message makeDumpPart (const ModelDescriptor& model, int partCount, int partNumber, size_t size, juce::uint8 fill)
{
    jassert (size >= 10);
    Sysex::Message p (size, fill);
    p[0] = Sysex::start;
    p[1] = model.manufacturerId;
    p[2] = model.modelId;
    p[3] = model.deviceId;
    p[4] = Sysex::Command::dumpPart;
    p[5] = 0;
    p[6] = static_cast<juce::uint8> (partCount);
    p[7] = static_cast<juce::uint8> (partNumber);
    p.back() = Sysex::end;
    fixChecksum (p);
    return p;
}

juce::MemoryBlock joinMessages (const Sysex::Dump& parts)
{
    juce::MemoryBlock block;
    appendMessages (block, parts);
    return block;
}

void appendMessages (juce::MemoryBlock& block, const Sysex::Dump& parts)
{
    for (const auto& p : parts)
        block.append (p.data(), p.size());
}

void writeMessages (const juce::File& file, const Sysex::Dump& parts)
{
    const auto block = joinMessages (parts);
    file.replaceWithData (block.getData(), block.getSize());
}

/*
 * Builds preset dumps as raw SysEx parts for tests and joins them back to back. makeDump makes
 * each part with makePart, then writes category and name into the first part and sets its checksum
 * again.
 */
#include "support/DumpBuilder.h"

#include "core/Sysex.h"

namespace DumpBuilder
{
Part makePart (const ModelDescriptor& model, int partCount, int partNumber, size_t size, juce::uint8 fill)
{
    // 8 header bytes plus a checksum byte and the end byte make 10.
    jassert (size >= 10);
    Part p (size, fill);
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

std::vector<Part> makeDump (const ModelDescriptor& model, const juce::String& name, int category, int partCount, size_t partSize)
{
    std::vector<Part> parts;
    for (int i = 1; i <= partCount; ++i)
        parts.push_back (makePart (model, partCount, i, partSize, static_cast<juce::uint8> (0x20 + i)));

    auto& first = parts.front();
    // Category goes at byte 9, the first byte after the header.
    first[9] = static_cast<juce::uint8> (category);
    writeDumpName (model, first, name);
    // Name and category changed the first part, so its checksum is recomputed.
    fixChecksum (first);
    return parts;
}

juce::MemoryBlock concatenate (const std::vector<Part>& parts)
{
    juce::MemoryBlock block;
    for (const auto& p : parts)
        block.append (p.data(), p.size());
    return block;
}
} // namespace DumpBuilder

#include "core/BankFile.h"

namespace
{
// Where device messages carry the model id and the command, a marker carries these.
constexpr juce::uint8 markerTag = 0x7D;
constexpr juce::uint8 markerCommand = 0x01;
constexpr size_t markerSize = 10;

bool isSlotMarker (const ModelDescriptor& model, const juce::uint8* m, size_t size)
{
    return size >= markerSize && m[1] == model.manufacturerId && m[2] == markerTag && m[4] == markerCommand;
}
} // namespace

std::vector<juce::uint8> makeSlotMarker (const ModelDescriptor& model, int slot)
{
    const auto s = encodeSlot (slot);
    std::vector<juce::uint8> marker { Sysex::start, model.manufacturerId, markerTag, 0x00, markerCommand, 0x00,
                                      s[0], s[1], 0x00, Sysex::end };
    fixChecksum (marker);
    return marker;
}

BankContents parseBankFile (const ModelDescriptor& model, const juce::MemoryBlock& data)
{
    BankContents contents;
    Sysex::Dump collected;
    int expectedCount = 0;
    int pendingSlot = -1;
    int entrySlot = -1;

    // Messages are looked at in place and only dump parts are copied: a large
    // block of other messages costs no more memory than its own bytes.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    size_t from = 0, start = 0, length = 0;
    while (findNextSysexMessage (bytes, data.getSize(), from, start, length))
    {
        const auto* message = bytes + start;
        if (isSlotMarker (model, message, length))
        {
            const int slot = (((message[6] & 0x07) << 7) | message[7]) + 1;
            if (slot <= model.slotCount)
                pendingSlot = slot;
            continue;
        }

        if (! isDumpMessage (model, message, length))
            continue;

        const int count = message[6];
        const int number = message[7];

        // A part that does not continue the preset being read ends that preset unfinished.
        if (! collected.empty() && count != expectedCount)
            collected.clear();
        if (number != static_cast<int> (collected.size()) + 1)
        {
            collected.clear();
            if (number != 1)
                continue;
        }

        if (collected.empty())
        {
            expectedCount = count;
            entrySlot = pendingSlot;
            pendingSlot = -1;
        }

        collected.emplace_back (message, message + length);
        if (static_cast<int> (collected.size()) < expectedCount)
            continue;

        if (isValidPresetDump (model, collected))
        {
            BankEntry entry;
            const auto& first = collected.front();
            entry.name = readDumpName (model, first.data(), first.size())
                             .value_or ("Preset " + juce::String (static_cast<int> (contents.entries.size()) + 1));
            entry.parts = std::move (collected);
            entry.slot = entrySlot;
            contents.entries.push_back (std::move (entry));
        }
        collected.clear();
        entrySlot = -1;
    }

    return contents;
}

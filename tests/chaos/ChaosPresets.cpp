/*
 * Reads and rewrites preset dumps held as byte blocks, so the harness can judge files and bank
 * slots. Every reader first cuts the bytes into SysEx messages with split and works on those.
 * Every writer joins them back with join, so a rewrite drops any bytes that lie outside messages.
 * A part is recognised by fixed positions: manufacturer at byte 1, model at 2, device id at 3,
 * command at 4, part count at 6, part number at 7, and the category at 9 of the first part.
 */
#include "ChaosPresets.h"

#include "support/DumpFixtures.h"

#include <cstring>

namespace ChaosPresets
{
using namespace SynthProtocol;

bool same (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

Messages split (const juce::MemoryBlock& bytes)
{
    Messages result;
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    Message current;
    bool inside = false;
    for (size_t i = 0; i < bytes.getSize(); ++i)
    {
        const auto b = data[i];
        // Bytes before the first F0, and bytes between one F7 and the next F0, are skipped.
        if (! inside)
        {
            if (b == sysexStart)
            {
                inside = true;
                current = { b };
            }
            continue;
        }
        // A second F0 met inside an open message is kept as a data byte; it does not start a new
        // message.
        current.push_back (b);
        if (b == sysexEnd)
        {
            result.push_back (std::move (current));
            current = {};
            inside = false;
        }
    }
    return result;
}

juce::MemoryBlock join (const Messages& messages)
{
    return joinMessages (messages);
}

bool isPreset (const ModelDescriptor& model, const Messages& messages)
{
    const auto n = messages.size();
    if (n < 1 || n > static_cast<size_t> (maxParts))
        return false;
    // Parts must come in order. In a three-part dump, the second part carries 3 at byte 6 and 2 at
    // byte 7. A part that is missing, repeated or swapped fails the check.
    for (size_t i = 0; i < n; ++i)
    {
        const auto& m = messages[i];
        if (m.size() < 10 || m[0] != sysexStart || m[1] != model.manufacturerId || m[2] != model.modelId
            || m[4] != Command::dumpPart || m[6] != n || m[7] != i + 1 || m.back() != sysexEnd)
            return false;
    }
    // The first part needs two bytes beyond the name field. With a name at offset 10 of length 16,
    // it must hold at least 28 bytes.
    return messages.front().size() >= static_cast<size_t> (model.nameOffset + model.nameLength + 2);
}

bool isPreset (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    return isPreset (model, split (bytes));
}

juce::MemoryBlock normalise (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    auto messages = split (bytes);
    for (auto& m : messages)
    {
        // Parts shorter than eight bytes are passed through as they are, checksum included.
        if (m.size() < 8)
            continue;
        m[3] = model.deviceId;
        m[5] = 0;
        setChecksum (m);
    }
    return join (messages);
}

juce::MemoryBlock renamed (const ModelDescriptor& model, const juce::MemoryBlock& bytes, const juce::String& name)
{
    auto messages = split (bytes);
    // Bytes holding no message give an empty result.
    if (! messages.empty())
    {
        writeName (model, messages.front(), name);
        setChecksum (messages.front());
    }
    return join (messages);
}

std::optional<juce::String> nameOf (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    const auto messages = split (bytes);
    if (messages.empty())
        return std::nullopt;
    const auto& first = messages.front();
    if (first.size() < static_cast<size_t> (model.nameOffset + model.nameLength))
        return std::nullopt;
    // One printable byte anywhere in the name field is enough. A field of only zeros or control
    // bytes counts as no name, and the protocol's reader is not asked.
    bool printable = false;
    for (int i = 0; i < model.nameLength; ++i)
    {
        const auto c = first[static_cast<size_t> (model.nameOffset + i)];
        printable = printable || (c >= 0x20 && c <= 0x7E);
    }
    if (! printable)
        return std::nullopt;
    return SynthProtocol::nameOf (model, first);
}

int categoryOf (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    const auto messages = split (bytes);
    if (messages.empty() || messages.front().size() < 10)
        return -1;
    const int c = messages.front()[9];
    // The byte read is 0 to 255, so only the upper bound needs a check. A value past the model's
    // category list reads as -1.
    return c < model.categories.size() ? c : -1;
}

std::vector<juce::MemoryBlock> bankPresets (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    std::vector<juce::MemoryBlock> presets;
    Messages current;
    for (const auto& m : split (bytes))
    {
        if (m.size() < 8 || m[4] != Command::dumpPart || m[2] != model.modelId)
            continue; // slot markers and anything else
        // A part numbered 1 closes the preset being gathered. Parts met before any part 1 are
        // flushed as a preset of their own when the first part 1 arrives.
        if (m[7] == 1 && ! current.empty())
        {
            presets.push_back (join (current));
            current.clear();
        }
        current.push_back (m);
    }
    if (! current.empty())
        presets.push_back (join (current));
    return presets;
}

std::vector<int> bankSlots (const ModelDescriptor& model, const juce::MemoryBlock& bytes)
{
    std::vector<int> slots;
    int marked = -1;
    for (const auto& m : split (bytes))
    {
        // A ten-byte message of this shape is a slot marker. Its slot is the low three bits of
        // byte 6 joined with byte 7, plus one. For example, bytes 1 and 3 give (1 << 7) | 3 = 131,
        // which is slot 132.
        if (m.size() == 10 && m[1] == model.manufacturerId && m[2] == 0x7D && m[4] == 0x01)
        {
            marked = 1 + (((m[6] & 0x07) << 7) | m[7]);
            continue;
        }
        if (m.size() < 8 || m[4] != Command::dumpPart || m[2] != model.modelId || m[7] != 1)
            continue;
        // A marker serves only the next first part, and after two markers in a row the later one
        // wins. A preset with no marker since the previous preset gets -1.
        slots.push_back (marked);
        marked = -1;
    }
    return slots;
}

int slotPrefix (const juce::String& fileName, int slotCount)
{
    const auto base = fileName.upToLastOccurrenceOf (".", false, false);
    const auto stem = fileName.containsChar ('.') ? base : fileName;
    // "007_Bass.syx" gives the stem "007_Bass": three digits followed by '_' give slot 7, which is
    // kept only if it lies within 1 to slotCount. "000_Bass" and "0071_Bass" both give -1.
    if (stem.length() <= 3 || stem[3] != '_' || ! stem.substring (0, 3).containsOnly ("0123456789"))
        return -1;
    const auto slot = stem.substring (0, 3).getIntValue();
    return slot >= 1 && slot <= slotCount ? slot : -1;
}
} // namespace ChaosPresets

#include "core/TolvaneDevice.h"

#include "core/Sysex.h"

namespace
{
constexpr int nameListHeaderSize = 10;
constexpr int nameListEntrySize = 32;
constexpr int entryCategoryOffset = 24;
constexpr int infoTextOffset = 6;
constexpr int infoTextLength = 12;

// One character per byte (Latin-1), ending at the first 0x00 or after maxLength bytes.
juce::String readLatin1 (const juce::uint8* text, int maxLength)
{
    juce::juce_wchar chars[nameListEntrySize + 1] {};
    int length = 0;
    while (length < maxLength && length < nameListEntrySize && text[length] != 0)
    {
        chars[length] = static_cast<juce::juce_wchar> (text[length]);
        ++length;
    }
    return juce::String (juce::CharPointer_UTF32 (chars));
}
} // namespace

TolvaneDevice::TolvaneDevice (ModelDescriptor model) : MidiDevice (std::move (model))
{
    clearNameListBuffer();
}

TolvaneDevice::~TolvaneDevice()
{
    // Before nameListBuffer goes: no input callback may still be filling it.
    shutDown();
}

void TolvaneDevice::handleSysex (juce::uint8 command, const juce::uint8* data, int size)
{
    switch (command)
    {
        case Sysex::Command::dumpPart:
            collectDumpPart (data, size);
            break;
        case Sysex::Command::nameListPart:
            handleNameList (data, size);
            break;
        case Sysex::Command::info:
            if (size >= infoTextOffset + infoTextLength)
                handleDeviceInfo (data, size);
            break;
        default:
            break;
    }
}

void TolvaneDevice::handleNameList (const juce::uint8* data, int size)
{
    if (size < 12)
        return;
    const int count = data[6];
    const int number = data[7];
    if (count == 0 || number == 0 || number > count)
        return;

    if (number == 1)
        clearNameListBuffer();
    nameListPartsHeard.set (static_cast<size_t> (number));

    const auto& model = getDescriptor();
    const int nameLength = juce::jlimit (0, entryCategoryOffset, model.nameLength);
    int slot = ((data[8] << 7) | data[9]) + 1;
    const int entries = (size - 12) / nameListEntrySize;

    for (int e = 0; e < entries; ++e, ++slot)
    {
        // Entries past the last slot would be ignored when the list is applied.
        if (slot < 1 || slot > model.slotCount)
            continue;

        const auto* entry = data + nameListHeaderSize + e * nameListEntrySize;
        auto name = readLatin1 (entry, nameLength);
        const int categoryByte = entry[entryCategoryOffset];
        const int category = name.isNotEmpty() && isValidCategory (model, categoryByte) ? categoryByte : -1;
        addNameListEntry ({ slot, std::move (name), category });
    }

    // A list with a part missing says nothing of that part's slots: applied,
    // it would show presets the device holds as free slots.
    if (number == count && hasEveryNameListPart (count))
    {
        getSlotTable().applyNameList (nameListBuffer);
        clearNameListBuffer();
        markSlotsChanged();
    }
}

void TolvaneDevice::addNameListEntry (DeviceSlot entry)
{
    // The list is applied in order, so a later entry for a slot wins; keeping
    // only that one bounds the buffer by the slot count, however many parts
    // arrive without their part 1 or last part.
    auto& position = nameListPositions[static_cast<size_t> (entry.slot - 1)];
    if (position >= 0)
    {
        nameListBuffer.getReference (position) = std::move (entry);
        return;
    }
    position = nameListBuffer.size();
    nameListBuffer.add (std::move (entry));
}

bool TolvaneDevice::hasEveryNameListPart (int count) const
{
    for (int number = 1; number <= count; ++number)
        if (! nameListPartsHeard.test (static_cast<size_t> (number)))
            return false;
    return true;
}

void TolvaneDevice::clearNameListBuffer()
{
    nameListPartsHeard.reset();
    nameListBuffer.clearQuick();
    nameListPositions.assign (static_cast<size_t> (juce::jmax (0, getDescriptor().slotCount)), -1);
}

void TolvaneDevice::handleDeviceInfo (const juce::uint8* data, int)
{
    setDeviceInfo (readLatin1 (data + infoTextOffset, infoTextLength));
}

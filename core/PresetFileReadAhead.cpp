#include "core/PresetFileReadAhead.h"

#include "core/PresetFile.h"

namespace
{
// How long a taker waits between looks at its thread's exit flag.
constexpr auto exitCheckInterval = std::chrono::milliseconds (20);
// A file due within this is waited for awake: being put to sleep and woken
// again costs more than a file's read.
constexpr auto spinTime = std::chrono::microseconds (300);
// A buffer left this large by an outsized file is given back, not kept.
constexpr size_t largestKeptBuffer = 1 << 16;

PresetFileReadAhead::Result readInto (const ModelDescriptor& model, const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! loadRegularFile (file, bytes))
        return PresetFileReadAhead::Result::unreadable;
    // Checked in place: a large file of junk is never cut into messages.
    return isValidPresetFile (model, bytes) ? PresetFileReadAhead::Result::preset : PresetFileReadAhead::Result::notAPreset;
}

// splitSysex into the vectors the slot already has, keeping their memory.
size_t splitInto (const juce::MemoryBlock& bytes, Sysex::Dump& parts)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    size_t from = 0, start = 0, length = 0, count = 0, size = 0;
    while (findNextSysexMessage (data, bytes.getSize(), from, start, length))
    {
        if (count == parts.size())
            parts.emplace_back();
        parts[count++].assign (data + start, data + start + length);
        size += length;
    }
    parts.resize (count);
    return size;
}
} // namespace

PresetFileReadAhead::PresetFileReadAhead (const ModelDescriptor& modelToRead, juce::Array<juce::File> filesToRead)
    : model (modelToRead), files (std::move (filesToRead))
{
    reader = std::thread ([this] { readFiles(); });
}

PresetFileReadAhead::~PresetFileReadAhead()
{
    {
        const std::scoped_lock held (lock);
        stopping = true;
        readerWake.notify_one();
    }
    reader.join();
}

PresetFileReadAhead::ReadFile PresetFileReadAhead::read (const ModelDescriptor& model, const juce::File& file)
{
    ReadFile read;
    juce::MemoryBlock bytes;
    read.result = readInto (model, file, bytes);
    if (read.result == Result::preset)
        read.parts = splitSysex (bytes);
    return read;
}

void PresetFileReadAhead::fill (int index)
{
    // The slot is the claimer's until it is marked filled.
    auto& slot = ring[static_cast<size_t> (index) % maxFilesAhead];
    slot.file.result = readInto (model, files.getReference (index), slot.bytes);
    slot.size = 0;
    if (slot.file.result == Result::preset)
        slot.size = splitInto (slot.bytes, slot.file.parts);
    else
        slot.file.parts.clear();

    if (slot.bytes.getSize() > largestKeptBuffer)
        slot.bytes.reset();
    if (slot.size > largestKeptBuffer)
        slot.file.parts.shrink_to_fit();

    bytesAhead += slot.size;
    slot.filled = index + 1;
    if (takerWaits)
    {
        const std::scoped_lock held (lock);
        takerWake.notify_one();
    }
}

bool PresetFileReadAhead::isFull() const
{
    const auto ahead = static_cast<size_t> (filesClaimed.load() - filesTaken.load());
    return ahead > 0 && (ahead >= maxFilesAhead || bytesAhead.load() >= maxBytesAhead);
}

bool PresetFileReadAhead::isHalfFree() const
{
    const auto ahead = static_cast<size_t> (filesClaimed.load() - filesTaken.load());
    return ahead == 0 || (ahead <= maxFilesAhead / 2 && bytesAhead.load() <= maxBytesAhead / 2);
}

void PresetFileReadAhead::readFiles()
{
    for (;;)
    {
        if (isFull())
        {
            std::unique_lock held (lock);
            readerWaits = true;
            readerWake.wait (held, [this] { return stopping.load() || isHalfFree(); });
            readerWaits = false;
        }
        if (stopping)
            return;

        auto index = filesClaimed.load();
        if (index >= files.size())
            return;
        if (filesClaimed.compare_exchange_strong (index, index + 1))
            fill (index);
    }
}

const PresetFileReadAhead::ReadFile* PresetFileReadAhead::takeNext (juce::Thread& thread)
{
    // The slot returned last time goes back to the reader first.
    auto taken = filesTaken.load();
    if (std::exchange (holdsSlot, false))
    {
        bytesAhead -= ring[static_cast<size_t> (taken) % maxFilesAhead].size;
        filesTaken = ++taken;

        // A wake-up costs the taker about as much as a store, so the waiting
        // reader is woken once, when half of its room is free.
        if (readerWaits && isHalfFree())
        {
            const std::scoped_lock held (lock);
            readerWake.notify_one();
        }
    }
    if (taken >= files.size())
        return nullptr;

    auto& slot = ring[static_cast<size_t> (taken) % maxFilesAhead];
    const auto isFilled = [&slot, taken] { return slot.filled.load() == taken + 1; };
    if (! isFilled())
    {
        // Not begun by the reader: read here rather than wait for it.
        auto unclaimed = taken;
        if (filesClaimed.compare_exchange_strong (unclaimed, taken + 1))
            fill (taken);
    }

    const auto spinUntil = std::chrono::steady_clock::now() + spinTime;
    while (! isFilled() && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();

    if (! isFilled())
    {
        std::unique_lock held (lock);
        takerWaits = true;
        while (! isFilled())
        {
            if (thread.threadShouldExit())
            {
                takerWaits = false;
                return nullptr;
            }
            takerWake.wait_for (held, exitCheckInterval);
        }
        takerWaits = false;
    }

    holdsSlot = true;
    return &slot.file;
}

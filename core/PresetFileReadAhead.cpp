#include "core/PresetFileReadAhead.h"

#include "core/PresetFile.h"

namespace
{
// How long a taker waits between looks at its thread's exit flag.
constexpr auto exitCheckInterval = std::chrono::milliseconds (20);
// A file due within this is waited for awake: being put to sleep and woken
// again costs more than a file's read.
constexpr auto spinTime = std::chrono::microseconds (50);
// A buffer left this large by an outsized file is given back, not kept.
constexpr size_t largestKeptBuffer = 1 << 16;

PresetFileReadAhead::Result readInto (const ModelDescriptor& model, const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! loadRegularFile (file, bytes))
        return PresetFileReadAhead::Result::unreadable;
    // Checked in place: a large file of junk is never cut into messages.
    return isValidPresetFile (model, bytes) ? PresetFileReadAhead::Result::preset : PresetFileReadAhead::Result::notAPreset;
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

bool PresetFileReadAhead::isFull() const
{
    const auto ahead = static_cast<size_t> (filesRead.load() - filesTaken.load());
    return ahead > 0 && (ahead >= maxFilesAhead || bytesAhead.load() >= maxBytesAhead);
}

bool PresetFileReadAhead::isHalfFree() const
{
    const auto ahead = static_cast<size_t> (filesRead.load() - filesTaken.load());
    return ahead == 0 || (ahead <= maxFilesAhead / 2 && bytesAhead.load() <= maxBytesAhead / 2);
}

void PresetFileReadAhead::readFiles()
{
    for (int i = 0; i < files.size(); ++i)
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

        // The slot is the reader's until it counts the file as read.
        auto& slot = ring[static_cast<size_t> (i) % maxFilesAhead];
        slot.result = readInto (model, files.getReference (i), slot.bytes);
        if (slot.result != Result::preset)
            slot.bytes.reset();
        bytesAhead += slot.bytes.getSize();
        filesRead = i + 1;

        if (takerWaits)
        {
            const std::scoped_lock held (lock);
            takerWake.notify_one();
        }
    }
}

std::optional<PresetFileReadAhead::ReadFile> PresetFileReadAhead::takeNext (juce::Thread& thread)
{
    const auto taken = filesTaken.load();
    if (taken >= files.size())
        return std::nullopt;

    const auto spinUntil = std::chrono::steady_clock::now() + spinTime;
    while (filesRead.load() <= taken && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();

    if (filesRead.load() <= taken)
    {
        std::unique_lock held (lock);
        takerWaits = true;
        while (filesRead.load() <= taken)
        {
            if (thread.threadShouldExit())
            {
                takerWaits = false;
                return std::nullopt;
            }
            takerWake.wait_for (held, exitCheckInterval);
        }
        takerWaits = false;
    }

    // The slot is the taker's until it counts the file as taken.
    auto& slot = ring[static_cast<size_t> (taken) % maxFilesAhead];
    ReadFile next;
    next.result = slot.result;
    if (next.result == Result::preset)
        next.parts = splitSysex (slot.bytes);
    bytesAhead -= slot.bytes.getSize();
    if (slot.bytes.getSize() > largestKeptBuffer)
        slot.bytes.reset();
    filesTaken = taken + 1;

    // A wake-up costs the taker about as much as a store, so the waiting
    // reader is woken once, when half of its room is free.
    if (readerWaits && isHalfFree())
    {
        const std::scoped_lock held (lock);
        readerWake.notify_one();
    }
    return next;
}

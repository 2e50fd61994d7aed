#include "core/PresetFileReadAhead.h"

#include "core/FunctionThread.h"
#include "core/PresetFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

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
    // One larger than any preset of the model is passed over unread.
    if (const auto load = loadRegularFile (file, bytes, getLargestPresetFileSize (model)); load != FileLoad::loaded)
        return load == FileLoad::tooLarge ? PresetFileReadAhead::Result::notAPreset : PresetFileReadAhead::Result::unreadable;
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

// Reader threads let go of while still inside a read. None is ever waited
// for: each is deleted once it has ended, when the next read-ahead begins or
// ends, so that they never pile up.
class LingeringReaders
{
public:
    static LingeringReaders& getInstance()
    {
        static LingeringReaders instance;
        return instance;
    }

    void add (std::unique_ptr<juce::Thread> reader)
    {
        const std::scoped_lock held (lock);
        readers.push_back (std::move (reader));
    }

    void deleteEnded()
    {
        std::vector<std::unique_ptr<juce::Thread>> ended;
        {
            const std::scoped_lock held (lock);
            const auto running = std::stable_partition (readers.begin(), readers.end(),
                                                        [] (const auto& reader) { return reader->isThreadRunning(); });
            std::move (running, readers.end(), std::back_inserter (ended));
            readers.erase (running, readers.end());
        }
        // Deleted outside the lock: a thread that has ended is not waited for.
    }

    ~LingeringReaders()
    {
        // As the program ends, a reader only finishing its file is given a
        // moment; one still inside its read after that goes with the process:
        // waiting for it could hold the exit for as long as the read hangs.
        const auto deadline = juce::Time::getMillisecondCounter() + 1000;
        for (auto& reader : readers)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (reader->waitForThreadToExit (now < deadline ? static_cast<int> (deadline - now) : 0))
                reader.reset();
            else
                reader.release();
        }
    }

private:
    std::mutex lock;
    std::vector<std::unique_ptr<juce::Thread>> readers;
};

std::mutex hookLock;
std::shared_ptr<PresetFileReadAhead::ReadHook> installedHook;

std::shared_ptr<PresetFileReadAhead::ReadHook> getInstalledHook()
{
    const std::scoped_lock held (hookLock);
    return installedHook;
}
} // namespace

struct PresetFileReadAhead::Shared
{
    Shared (const ModelDescriptor& m, juce::Array<juce::File> f)
        : model (m), files (std::move (f)), hook (getInstalledHook())
    {
    }

    struct Slot
    {
        ReadFile file;
        juce::MemoryBlock bytes;
        size_t size = 0; // of the parts, counted in bytesAhead
        std::atomic<int> filled { 0 }; // the number of the file it holds, from 1
    };

    void readFiles();
    void fill (int index);
    // A full reader waits until half of the room is free again rather than
    // being woken after every file taken. One file is always let through.
    bool isFull() const;
    bool isHalfFree() const;

    const ModelDescriptor model;
    const juce::Array<juce::File> files;
    const std::shared_ptr<ReadHook> hook;
    std::vector<Slot> ring { maxFilesAhead };

    // One reader and one taker pass files through the ring by these counts
    // alone; the lock is only for putting one of them to sleep and waking it.
    std::atomic<int> filesClaimed { 0 }; // by the reader or the taker, to read
    std::atomic<int> filesTaken { 0 };   // given back to the reader
    std::atomic<size_t> bytesAhead { 0 };
    std::atomic<bool> inRead { false }; // from a read's start until it has returned
    std::atomic<bool> readerWaits { false };
    std::atomic<bool> takerWaits { false };
    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::condition_variable readerWake, takerWake;
};

PresetFileReadAhead::PresetFileReadAhead (const ModelDescriptor& model, juce::Array<juce::File> files)
    : shared (std::make_shared<Shared> (model, std::move (files))),
      reader (std::make_unique<FunctionThread> ("Preset file reader", [reading = shared] (juce::Thread&) { reading->readFiles(); }))
{
    LingeringReaders::getInstance().deleteEnded();
    // Without a thread of its own, the taker reads every file itself.
    readsItself = ! reader->startThread();
}

PresetFileReadAhead::~PresetFileReadAhead()
{
    stopReading();
    // A reader outside a read ends at once and is joined: one let go of
    // before it has even begun could still be starting as the program ends,
    // when JUCE's record of its threads is already gone. Only a reader inside
    // a read, which may never return, is let go of, and deleted once that
    // read has returned.
    while (reader->isThreadRunning() && ! shared->inRead)
        reader->waitForThreadToExit (static_cast<int> (exitCheckInterval.count()));
    if (reader->isThreadRunning())
        LingeringReaders::getInstance().add (std::move (reader));
    reader.reset();
    LingeringReaders::getInstance().deleteEnded();
}

void PresetFileReadAhead::stopReading()
{
    const std::scoped_lock held (shared->lock);
    shared->stopping = true;
    shared->readerWake.notify_one();
}

bool PresetFileReadAhead::finishReading (juce::Thread& thread)
{
    stopReading();
    // Between files the reader ends at once. Inside a read it is let go of
    // by the destructor instead: the read may never return, and the job's
    // end must not wait for it.
    while (reader->isThreadRunning())
    {
        if (shared->inRead || thread.threadShouldExit())
            return false;
        reader->waitForThreadToExit (static_cast<int> (exitCheckInterval.count()));
    }
    return true;
}

void PresetFileReadAhead::install (std::shared_ptr<ReadHook> hook)
{
    const std::scoped_lock held (hookLock);
    installedHook = std::move (hook);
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

void PresetFileReadAhead::Shared::fill (int index)
{
    // The slot is the claimer's until it is marked filled.
    auto& slot = ring[static_cast<size_t> (index) % maxFilesAhead];
    const auto& file = files.getReference (index);
    inRead = true;
    if (hook != nullptr)
        hook->beforeRead (file);
    slot.file.result = readInto (model, file, slot.bytes);
    inRead = false;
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

// Taken is read first: both only grow, and no file is taken before it is claimed.
bool PresetFileReadAhead::Shared::isFull() const
{
    const auto taken = filesTaken.load();
    const auto ahead = static_cast<size_t> (filesClaimed.load() - taken);
    return ahead > 0 && (ahead >= maxFilesAhead || bytesAhead.load() >= maxBytesAhead);
}

bool PresetFileReadAhead::Shared::isHalfFree() const
{
    const auto taken = filesTaken.load();
    const auto ahead = static_cast<size_t> (filesClaimed.load() - taken);
    return ahead == 0 || (ahead <= maxFilesAhead / 2 && bytesAhead.load() <= maxBytesAhead / 2);
}

void PresetFileReadAhead::Shared::readFiles()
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

const PresetFileReadAhead::ReadFile* PresetFileReadAhead::takeNext (juce::Thread& thread, const std::function<bool()>& giveUp)
{
    auto& s = *shared;

    // The slot returned last time goes back to the reader first.
    auto taken = s.filesTaken.load();
    if (std::exchange (holdsSlot, false))
    {
        s.bytesAhead -= s.ring[static_cast<size_t> (taken) % maxFilesAhead].size;
        s.filesTaken = ++taken;

        // A wake-up costs the taker about as much as a store, so the waiting
        // reader is woken once, when half of its room is free.
        if (s.readerWaits && s.isHalfFree())
        {
            const std::scoped_lock held (s.lock);
            s.readerWake.notify_one();
        }
    }
    if (taken >= s.files.size() || endedByStop)
        return nullptr;

    auto& slot = s.ring[static_cast<size_t> (taken) % maxFilesAhead];
    const auto isFilled = [&slot, taken] { return slot.filled.load() == taken + 1; };
    if (! isFilled() && readsItself && ! s.stopping)
    {
        // Only without a reader: a read here could hang past the thread's
        // exit flag, which a wait for the reader never does.
        auto unclaimed = taken;
        if (s.filesClaimed.compare_exchange_strong (unclaimed, taken + 1))
            s.fill (taken);
    }

    const auto spinUntil = std::chrono::steady_clock::now() + spinTime;
    while (! isFilled() && ! s.stopping && std::chrono::steady_clock::now() < spinUntil)
        std::this_thread::yield();

    if (! isFilled())
    {
        std::unique_lock held (s.lock);
        s.takerWaits = true;
        while (! isFilled())
        {
            if (thread.threadShouldExit() || s.stopping || (giveUp != nullptr && giveUp()))
            {
                s.takerWaits = false;
                // A taker told that the files have ended must not be handed
                // one later, when a read under way at the stop returns.
                endedByStop = s.stopping;
                return nullptr;
            }
            s.takerWake.wait_for (held, exitCheckInterval);
        }
        s.takerWaits = false;
    }

    holdsSlot = true;
    return &slot.file;
}

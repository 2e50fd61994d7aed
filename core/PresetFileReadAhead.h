#pragma once

#include "core/Sysex.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Preset files read and checked in order on a thread of their own, a few
// files ahead of the one the device is storing, so that each file's read
// overlaps the device's exchange for the one before instead of adding to it.
// What is read ahead is bounded in files and in bytes.
//
// The reader reads, checks and cuts each file into messages in a ring of
// slots whose buffers are reused, and the taker stores from the slot itself:
// memory that one thread allocates and another frees would make both wait
// on the allocator. A taker that finds its next file not yet begun reads it
// itself, so nothing waits for the reader's thread to start.
class PresetFileReadAhead
{
public:
    enum class Result
    {
        preset,     // a valid dump of the model: parts holds its messages
        unreadable, // not a regular file, or its read failed
        notAPreset  // read, but no valid dump of the model
    };

    struct ReadFile
    {
        Result result = Result::unreadable;
        Sysex::Dump parts;
    };

    PresetFileReadAhead (const ModelDescriptor& model, juce::Array<juce::File> files);
    // Stops reading ahead, after the file being read.
    ~PresetFileReadAhead();

    // The next file, in order; waits for its read. It stays valid until the
    // next call, which gives its slot back to the reader. Null once every
    // file has been taken, or when `thread` is told to exit while it waits.
    const ReadFile* takeNext (juce::Thread& thread);

    // One file, read and checked on the calling thread.
    static ReadFile read (const ModelDescriptor& model, const juce::File& file);

    static constexpr size_t maxFilesAhead = 256;
    static constexpr size_t maxBytesAhead = 4 << 20;

private:
    struct Slot
    {
        ReadFile file;
        juce::MemoryBlock bytes;
        size_t size = 0; // of the parts, counted in bytesAhead
        std::atomic<int> filled { 0 }; // the number of the file it holds, from 1
    };

    void fill (int index);
    void readFiles();
    // A full reader waits until half of the room is free again rather than
    // being woken after every file taken. One file is always let through.
    bool isFull() const;
    bool isHalfFree() const;

    const ModelDescriptor model;
    const juce::Array<juce::File> files;
    std::vector<Slot> ring { maxFilesAhead };

    // One reader and one taker pass files through the ring by these counts
    // alone; the lock is only for putting one of them to sleep and waking it.
    std::atomic<int> filesClaimed { 0 }; // by the reader or the taker, to read
    std::atomic<int> filesTaken { 0 };   // given back to the reader
    bool holdsSlot = false; // the taker's: the last slot returned is still in use
    std::atomic<size_t> bytesAhead { 0 };
    std::atomic<bool> readerWaits { false };
    std::atomic<bool> takerWaits { false };
    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::condition_variable readerWake, takerWake;
    std::thread reader;

    JUCE_DECLARE_NON_COPYABLE (PresetFileReadAhead)
};

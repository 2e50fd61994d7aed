#pragma once

#include "core/Sysex.h"

#include <functional>
#include <memory>

// Preset files read and checked in order on a thread of their own, a few
// files ahead of the one the device is storing, so that each file's read
// overlaps the device's exchange for the one before instead of adding to it.
// What is read ahead is bounded in files and in bytes.
//
// The reader reads, checks and cuts each file into messages in a ring of
// slots whose buffers are reused, and the taker stores from the slot itself:
// memory that one thread allocates and another frees would make both wait
// on the allocator.
//
// Only the reader's thread reads; the taker reads for itself only when that
// thread could not be started. The reader's thread is this object's, and is
// joined, but never waited for while it is inside a read: a read that hangs
// (a lost network folder) must hold neither the job past its stop or its
// device's unplugging nor the window that drops the job. A reader let go of
// that way is deleted once its read has returned.
class PresetFileReadAhead
{
public:
    enum class Result
    {
        preset,     // a valid dump of the model: parts holds its messages
        unreadable, // not a regular file, or its read failed
        notAPreset  // no valid dump of the model, or too large to be one
    };

    struct ReadFile
    {
        Result result = Result::unreadable;
        Sysex::Dump parts;
    };

    PresetFileReadAhead (const ModelDescriptor& model, juce::Array<juce::File> files);
    // Stops the reader and waits for its thread to end, unless it is inside
    // a read: that one is let go of and deleted once its read has returned.
    ~PresetFileReadAhead();

    // Ends the reading ahead; the files already read can still be taken.
    void stopReading();
    // Ends the reading ahead and waits for the reader's thread to end, unless
    // `thread` is told to exit or the reader is inside a read, which may never
    // return. True when it has ended.
    bool finishReading (juce::Thread& thread);

    // The next file, in order; waits for its read. It stays valid until the
    // next call, which gives its slot back to the reader. Null once every
    // file has been taken, or when, while it waits, `thread` is told to exit
    // or `giveUp` (asked every few milliseconds) returns true. After a
    // stop, null for good from the first file not yet read.
    const ReadFile* takeNext (juce::Thread& thread, const std::function<bool()>& giveUp = nullptr);

    // One file, read and checked on the calling thread.
    static ReadFile read (const ModelDescriptor& model, const juce::File& file);

    static constexpr size_t maxFilesAhead = 256;
    static constexpr size_t maxBytesAhead = 4 << 20;

    // Called on the reading thread before each file is read. Tests install
    // one to hold a read where it is, as a lost network folder would.
    class ReadHook
    {
    public:
        virtual ~ReadHook() = default;
        virtual void beforeRead (const juce::File& file) = 0;
    };
    // For the read-aheads begun from now on; each keeps the hook it began
    // with, so a reader let go of never calls one that is gone. Empty for none.
    static void install (std::shared_ptr<ReadHook> hook);

private:
    // Shared with the reader's thread, which may outlive this object by a file.
    struct Shared;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<juce::Thread> reader;
    bool readsItself = false; // no thread of its own could be started
    bool holdsSlot = false;   // the last file returned is still in use
    bool endedByStop = false; // nothing was returned for a stop

    JUCE_DECLARE_NON_COPYABLE (PresetFileReadAhead)
};

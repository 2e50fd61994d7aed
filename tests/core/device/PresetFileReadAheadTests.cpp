#include "core/PresetFile.h"
#include "core/PresetFileReadAhead.h"
#include "core/SupportedModels.h"
#include "support/DumpFixtures.h"
#include "support/HeldReads.h"
#include "support/ProcessReads.h"
#include "support/SparseFile.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
ModelDescriptor tolvane() { return getSupportedModels()[0].descriptor; }
ModelDescriptor lusko() { return getSupportedModels()[1].descriptor; }

// A thread that only lends its exit flag to the waits under test.
class IdleThread : public juce::Thread
{
public:
    IdleThread() : juce::Thread ("idle") {}
    void run() override {}
};

class PresetFileReadAheadTest : public ::testing::Test
{
protected:
    juce::File addPreset (const juce::String& fileName, int seed, const ModelDescriptor& model = tolvane())
    {
        const auto file = folder.getChildFile (fileName);
        dumps[fileName] = makePresetDump (model, "Preset " + juce::String (seed), 3, seed % 19, 40, seed);
        writeMessages (file, dumps[fileName]);
        return file;
    }

    // Preset files p0.syx, p1.syx, ...
    juce::Array<juce::File> addPresets (int count)
    {
        juce::Array<juce::File> files;
        for (int i = 0; i < count; ++i)
            files.add (addPreset ("p" + juce::String (i) + ".syx", i));
        return files;
    }

    // Every file, taken in order.
    std::vector<PresetFileReadAhead::ReadFile> takeAll (PresetFileReadAhead& readAhead, int count)
    {
        std::vector<PresetFileReadAhead::ReadFile> taken;
        for (int i = 0; i < count; ++i)
        {
            const auto* next = readAhead.takeNext (thread);
            if (next == nullptr)
                break;
            taken.push_back (*next);
        }
        return taken;
    }

    // Until the reader, stopped, has ended; finishing gives up at once while
    // it is still inside a read.
    bool waitForReaderToEnd (PresetFileReadAhead& readAhead)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (! readAhead.finishReading (thread))
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    TemporaryFolder folder;
    std::map<juce::String, SynthProtocol::Dump> dumps;
    IdleThread thread;
};
} // namespace

TEST_F (PresetFileReadAheadTest, EachFileComesBackInOrderWithWhatItHolds)
{
    const auto junk = folder.getChildFile ("junk.syx");
    junk.replaceWithText ("not a dump");
    const auto empty = folder.getChildFile ("empty.syx");
    empty.create();

    struct Case { juce::File file; PresetFileReadAhead::Result expected; };
    std::vector<Case> cases = {
        { addPreset ("first.syx", 1), PresetFileReadAhead::Result::preset },
        { folder.getChildFile ("missing.syx"), PresetFileReadAhead::Result::unreadable },
        { junk, PresetFileReadAhead::Result::notAPreset },
        { empty, PresetFileReadAhead::Result::notAPreset },
        { addPreset ("other-model.syx", 2, lusko()), PresetFileReadAhead::Result::notAPreset },
        { folder.getFile(), PresetFileReadAhead::Result::unreadable },
        { addPreset ("last.syx", 3), PresetFileReadAhead::Result::preset },
    };
   #if ! JUCE_WINDOWS
    // Opening a FIFO for reading would wait for a writer that never comes.
    const auto fifo = folder.getChildFile ("fifo.syx");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    cases.insert (cases.begin() + 1, { fifo, PresetFileReadAhead::Result::unreadable });
   #endif

    juce::Array<juce::File> files;
    for (const auto& c : cases)
        files.add (c.file);
    PresetFileReadAhead readAhead (tolvane(), files);
    const auto taken = takeAll (readAhead, static_cast<int> (cases.size()));

    ASSERT_EQ (taken.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (cases[i].file.getFileName());
        EXPECT_EQ (taken[i].result, cases[i].expected);
        if (cases[i].expected == PresetFileReadAhead::Result::preset)
            EXPECT_EQ (taken[i].parts, dumps[cases[i].file.getFileName()]);
        else
            EXPECT_TRUE (taken[i].parts.empty());
    }
    EXPECT_EQ (readAhead.takeNext (thread), nullptr) << "nothing is left once every file is taken";
}

// An upload of a folder's files, a sample dump of another device among
// them, read that file whole before it was found to be no preset.
TEST_F (PresetFileReadAheadTest, FilesLargerThanAnyPresetArePassedOverUnread)
{
    const auto largest = getLargestPresetFileSize (tolvane());
    const auto head = joinMessages (makePresetDump (tolvane(), "Sample"));
    juce::Array<juce::File> files { addPreset ("first.syx", 1) };
    for (const auto size : { largest + 1, juce::int64 { 60 } << 20 })
    {
        files.add (folder.getChildFile ("sample " + juce::String (size) + ".syx"));
        ASSERT_TRUE (writeSparseFile (files.getLast(), head, size));
    }
    files.add (addPreset ("last.syx", 2));

    const auto before = countBytesReadByThisProcess();
    PresetFileReadAhead readAhead (tolvane(), files);
    const auto taken = takeAll (readAhead, files.size());
    const auto read = countBytesReadByThisProcess() - before;

    ASSERT_EQ (taken.size(), 4u);
    EXPECT_EQ (taken[0].result, PresetFileReadAhead::Result::preset);
    EXPECT_EQ (taken[1].result, PresetFileReadAhead::Result::notAPreset);
    EXPECT_EQ (taken[2].result, PresetFileReadAhead::Result::notAPreset);
    EXPECT_EQ (taken[3].parts, dumps["last.syx"]);
    if (before >= 0)
    {
        EXPECT_LT (read, juce::int64 { 1 } << 20) << "the large files were read";
    }
    EXPECT_EQ (PresetFileReadAhead::read (tolvane(), files[2]).result, PresetFileReadAhead::Result::notAPreset)
        << "read on the taker's thread";
}

TEST_F (PresetFileReadAheadTest, ManyMoreFilesThanItReadsAheadStayInOrder)
{
    constexpr int count = 3 * static_cast<int> (PresetFileReadAhead::maxFilesAhead) + 5;
    const auto files = addPresets (count);

    PresetFileReadAhead readAhead (tolvane(), files);
    const auto taken = takeAll (readAhead, count);

    ASSERT_EQ (taken.size(), static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (taken[static_cast<size_t> (i)].parts, dumps["p" + juce::String (i) + ".syx"]) << "file " << i;
}

TEST_F (PresetFileReadAheadTest, ReadsNoFurtherAheadThanItsBound)
{
    // Files deleted once the reader has begun the last one its room holds,
    // while nobody takes, show how far it got: a file it had not read by
    // then comes back unreadable.
    constexpr int ahead = static_cast<int> (PresetFileReadAhead::maxFilesAhead);
    constexpr int count = 4 * ahead;
    const auto files = addPresets (count);

    HeldReads reads;
    PresetFileReadAhead readAhead (tolvane(), files);
    ASSERT_TRUE (reads.waitForRead (files[ahead - 1]));
    for (int i = ahead; i < count; ++i)
        ASSERT_TRUE (files[i].deleteFile());

    const auto taken = takeAll (readAhead, count);
    ASSERT_EQ (taken.size(), static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (taken[static_cast<size_t> (i)].result,
                   i < ahead ? PresetFileReadAhead::Result::preset : PresetFileReadAhead::Result::unreadable)
            << "file " << i;
}

TEST_F (PresetFileReadAheadTest, ATakerStopsWaitingForAFileStillBeingRead)
{
    // The reader is held inside the first file's read, as a read from a lost
    // network folder hangs; each of these ends the taker's wait all the same.
    struct Case
    {
        const char* what;
        std::function<const PresetFileReadAhead::ReadFile* (PresetFileReadAhead&, juce::Thread&)> take;
    };
    const Case cases[] = {
        { "told to exit", [] (PresetFileReadAhead& r, juce::Thread& t)
          {
              t.signalThreadShouldExit();
              return r.takeNext (t);
          } },
        { "giving up", [] (PresetFileReadAhead& r, juce::Thread& t) { return r.takeNext (t, [] { return true; }); } },
        { "reading stopped", [] (PresetFileReadAhead& r, juce::Thread& t)
          {
              r.stopReading();
              return r.takeNext (t);
          } },
    };

    const auto first = addPreset ("first.syx", 1);
    const auto after = addPreset ("after.syx", 2);
    HeldReads reads;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        IdleThread taker;
        reads.hold (first);
        {
            PresetFileReadAhead readAhead (tolvane(), { first, after });
            ASSERT_TRUE (reads.waitForRead (first));
            EXPECT_EQ (c.take (readAhead, taker), nullptr);
            EXPECT_EQ (reads.countHeld(), 1) << "the read was not waited for";
        }
        // Let go of while still reading; it ends once its read returns.
        reads.release();
    }
    EXPECT_FALSE (reads.anyOutlasted());
}

TEST_F (PresetFileReadAheadTest, OnlyItsReaderReadsEvenForATakerThatComesFirst)
{
    // Taken the moment the read-ahead begins, before its reader's thread may
    // have run: a read on the taker's own thread would hold it past its exit
    // flag for as long as the read hangs.
    const auto first = addPreset ("first.syx", 1);
    HeldReads reads;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        IdleThread taker;
        taker.signalThreadShouldExit();
        reads.hold (first);
        {
            PresetFileReadAhead readAhead (tolvane(), { first });
            ASSERT_EQ (readAhead.takeNext (taker), nullptr);
            EXPECT_TRUE (reads.waitForRead (first)) << "the reader reads it";
        }
        reads.release();
    }
    EXPECT_FALSE (reads.anyOutlasted());
}

TEST_F (PresetFileReadAheadTest, FinishingDoesNotWaitForAReaderInsideARead)
{
    // A read that hangs must not hold back the end of the job that finishes
    // reading; the reader is let go of as the read-ahead goes, and ends once
    // its read returns.
    const auto files = addPresets (3);
    struct Case
    {
        const char* what;
        int taken;    // files taken before finishing
        int heldFile; // the one whose read hangs
    };
    const Case cases[] = { { "the first file", 0, 0 }, { "a later file", 1, 1 } };

    HeldReads reads;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        IdleThread taker;
        reads.hold (files[c.heldFile]);
        {
            PresetFileReadAhead readAhead (tolvane(), files);
            for (int i = 0; i < c.taken; ++i)
                ASSERT_NE (readAhead.takeNext (taker), nullptr);
            ASSERT_TRUE (reads.waitForRead (files[c.heldFile]));
            EXPECT_FALSE (readAhead.finishReading (taker));
            EXPECT_EQ (reads.countHeld(), 1) << "finished without waiting for the read";
        }
        reads.release();
    }
    EXPECT_FALSE (reads.anyOutlasted());

    // Readers let go of are no hindrance to the next read-ahead.
    IdleThread taker;
    PresetFileReadAhead next (tolvane(), files);
    EXPECT_EQ (takeAll (next, 3).size(), 3u);
    EXPECT_TRUE (next.finishReading (taker));
}

TEST_F (PresetFileReadAheadTest, ATakerThatGetsAheadOfTheReaderStillGetsEveryFileInOrder)
{
    // Taken as fast as possible from the start, while the reader's thread is
    // still starting: every file still comes once, in order.
    constexpr int count = 40;
    const auto files = addPresets (count);

    for (int round = 0; round < 20; ++round)
    {
        PresetFileReadAhead readAhead (tolvane(), files);
        const auto taken = takeAll (readAhead, count);
        ASSERT_EQ (taken.size(), static_cast<size_t> (count));
        for (int i = 0; i < count; ++i)
            ASSERT_EQ (taken[static_cast<size_t> (i)].parts, dumps["p" + juce::String (i) + ".syx"]) << "round " << round << ", file " << i;
    }
}

TEST_F (PresetFileReadAheadTest, ItsReaderIsJoinedEvenWhenItEndsBeforeItsStartHasReturned)
{
    // A reader with nothing (or little) to read ends at once, maybe while
    // its start is still under way on this thread: the thread must still be
    // there for it, which the sanitizer builds check. One that is not inside
    // a read goes with its read-ahead, even when it has not yet begun: let
    // go of, it could begin as the program ends, after what a thread needs.
    const auto file = addPreset ("only.syx", 1);
    HeldReads reads;
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        {
            PresetFileReadAhead nothing (tolvane(), {});
            EXPECT_EQ (nothing.takeNext (thread), nullptr);
        }
        ASSERT_EQ (reads.countReadAheadsLeft(), 0) << "a reader with nothing to read outlasted its read-ahead";

        {
            PresetFileReadAhead one (tolvane(), { file });
            const auto* read = one.takeNext (thread);
            ASSERT_NE (read, nullptr);
            EXPECT_EQ (read->parts, dumps["only.syx"]);
            EXPECT_TRUE (one.finishReading (thread));
        }
        ASSERT_EQ (reads.countReadAheadsLeft(), 0);

        {
            // Dropped without finishing, as a window drops its job.
            PresetFileReadAhead one (tolvane(), { file });
            ASSERT_NE (one.takeNext (thread), nullptr);
        }
        ASSERT_EQ (reads.countReadAheadsLeft(), 0) << "a reader past its last file outlasted its read-ahead";
    }
}

TEST_F (PresetFileReadAheadTest, AfterAStopOnlyFilesAlreadyReadAreTaken)
{
    // Stopped while the reader is held inside a read: the files before it
    // come, in order, then nothing, at once; nor does the file being read
    // as it stopped come once that read has returned.
    constexpr int count = 300;
    constexpr int readBeforeStop = 100;
    const auto files = addPresets (count);

    HeldReads reads;
    reads.hold (files[readBeforeStop]);
    PresetFileReadAhead readAhead (tolvane(), files);
    ASSERT_TRUE (reads.waitForRead (files[readBeforeStop]));
    readAhead.stopReading();

    const auto taken = takeAll (readAhead, count);
    ASSERT_EQ (taken.size(), static_cast<size_t> (readBeforeStop));
    for (int i = 0; i < readBeforeStop; ++i)
        ASSERT_EQ (taken[static_cast<size_t> (i)].parts, dumps["p" + juce::String (i) + ".syx"]) << "file " << i;
    EXPECT_EQ (reads.countHeld(), 1) << "the read was not waited for";

    reads.release();
    ASSERT_TRUE (waitForReaderToEnd (readAhead));
    EXPECT_EQ (readAhead.takeNext (thread), nullptr);
    EXPECT_FALSE (reads.anyOutlasted());
}

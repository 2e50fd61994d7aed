#include "core/PresetFile.h"
#include "core/PresetFileReadAhead.h"
#include "core/SupportedModels.h"
#include "support/DumpFixtures.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>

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

TEST_F (PresetFileReadAheadTest, ManyMoreFilesThanItReadsAheadStayInOrder)
{
    constexpr int count = 3 * static_cast<int> (PresetFileReadAhead::maxFilesAhead) + 5;
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
        files.add (addPreset ("p" + juce::String (i) + ".syx", i));

    PresetFileReadAhead readAhead (tolvane(), files);
    const auto taken = takeAll (readAhead, count);

    ASSERT_EQ (taken.size(), static_cast<size_t> (count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ (taken[static_cast<size_t> (i)].parts, dumps["p" + juce::String (i) + ".syx"]) << "file " << i;
}

TEST_F (PresetFileReadAheadTest, ReadsNoFurtherAheadThanItsBound)
{
    // Files deleted while nobody takes show how far the reader got: a file it
    // had not read by then comes back unreadable.
    constexpr int count = 4 * static_cast<int> (PresetFileReadAhead::maxFilesAhead);
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
        files.add (addPreset ("p" + juce::String (i) + ".syx", i));

    PresetFileReadAhead readAhead (tolvane(), files);
    juce::Thread::sleep (300);
    for (const auto& file : files)
        ASSERT_TRUE (file.deleteFile());

    int readBeforeDeletion = 0;
    for (const auto& read : takeAll (readAhead, count))
        if (read.result == PresetFileReadAhead::Result::preset)
            ++readBeforeDeletion;
    EXPECT_GE (readBeforeDeletion, 1);
    EXPECT_LE (readBeforeDeletion, static_cast<int> (PresetFileReadAhead::maxFilesAhead));
}

TEST_F (PresetFileReadAheadTest, ATakerToldToExitStopsWaitingForAFileStillBeingRead)
{
    // The largest file that is still read keeps the reader busy well past
    // the pause below; once the reader's thread runs, the taker no longer
    // reads for itself.
    const auto large = folder.getChildFile ("large.syx");
    {
        juce::FileOutputStream out (large);
        ASSERT_TRUE (out.openedOk());
        juce::MemoryBlock chunk (1 << 20);
        chunk.fillWith (0x11);
        for (juce::int64 i = 0; i < (maxPresetFileSize >> 20); ++i)
            ASSERT_TRUE (out.write (chunk.getData(), chunk.getSize()));
    }
    PresetFileReadAhead readAhead (tolvane(), { large, addPreset ("after.syx", 1) });
    juce::Thread::sleep (20);
    thread.signalThreadShouldExit();
    EXPECT_EQ (readAhead.takeNext (thread), nullptr);
}

TEST_F (PresetFileReadAheadTest, ATakerThatGetsAheadOfTheReaderReadsForItself)
{
    // Taken as fast as possible from the start, while the reader's thread is
    // still starting: every file still comes once, in order.
    constexpr int count = 40;
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
        files.add (addPreset ("p" + juce::String (i) + ".syx", i));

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
    // there for it, which the sanitizer builds check.
    const auto file = addPreset ("only.syx", 1);
    for (int round = 0; round < 200; ++round)
    {
        PresetFileReadAhead nothing (tolvane(), {});
        EXPECT_EQ (nothing.takeNext (thread), nullptr);

        PresetFileReadAhead one (tolvane(), { file });
        const auto* read = one.takeNext (thread);
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->parts, dumps["only.syx"]);
        EXPECT_TRUE (one.finishReading (thread)) << "round " << round;
    }
}

TEST_F (PresetFileReadAheadTest, AfterAStopOnlyFilesAlreadyReadAreTaken)
{
    constexpr int count = 1000;
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
        files.add (addPreset ("p" + juce::String (i) + ".syx", i));

    PresetFileReadAhead readAhead (tolvane(), files);
    ASSERT_NE (readAhead.takeNext (thread), nullptr);
    readAhead.stopReading();

    // Whatever was read before the stop comes in order; then nothing, at once.
    const auto start = std::chrono::steady_clock::now();
    int taken = 1;
    while (const auto* next = readAhead.takeNext (thread))
    {
        ASSERT_EQ (next->parts, dumps["p" + juce::String (taken) + ".syx"]) << "file " << taken;
        ++taken;
    }
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
    EXPECT_LE (taken, 1 + static_cast<int> (PresetFileReadAhead::maxFilesAhead));
    EXPECT_EQ (readAhead.takeNext (thread), nullptr);
}

#include "core/PresetFile.h"
#include "core/PresetFileWriter.h"
#include "core/SupportedModels.h"
#include "support/DumpFixtures.h"
#include "support/FailingWrites.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
ModelDescriptor tolvane() { return getSupportedModels()[0].descriptor; }

juce::MemoryBlock readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Every entry of the folder, hidden ones included.
juce::StringArray listFolder (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (PresetFileWriter, PutsTheWholeDumpInPlaceOnlyOnCommit)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("005_Pad.syx");
    const auto dump = makePresetDump (tolvane(), "Pad", 3, 2, 150);

    PresetFileWriter writer (target);
    ASSERT_TRUE (writer.isOpen());
    EXPECT_FALSE (target.exists()) << "nothing under the target's name before the commit";

    ASSERT_TRUE (writer.commit (dump));
    EXPECT_EQ (readAll (target), joinMessages (dump));
    EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("005_Pad.syx"));
}

TEST (PresetFileWriter, AWriterLeftWithoutCommitLeavesTheFolderAsItWas)
{
    TemporaryFolder folder;
    const auto existing = folder.getChildFile ("Bass.syx");
    writeMessages (existing, makePresetDump (tolvane(), "Old Bass"));
    const auto before = readAll (existing);

    for (const auto& name : { "Bass.syx", "New.syx" })
    {
        SCOPED_TRACE (name);
        PresetFileWriter writer (folder.getChildFile (name));
        EXPECT_TRUE (writer.isOpen());
    }

    EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Bass.syx"));
    EXPECT_EQ (readAll (existing), before);
}

TEST (PresetFileWriter, DoesNotOpenWhatCannotBeWritten)
{
    TemporaryFolder folder;
    const auto readOnly = folder.getChildFile ("Locked.syx");
    writeMessages (readOnly, makePresetDump (tolvane(), "Locked"));
    const auto lockedBytes = readAll (readOnly);
    ASSERT_TRUE (readOnly.setReadOnly (true));
    ASSERT_TRUE (folder.getChildFile ("Folder.syx").createDirectory());

    struct Case
    {
        const char* what;
        juce::File target;
    };
    const Case cases[] = {
        { "missing folder", folder.getChildFile ("gone/New.syx") },
        { "a folder of that name", folder.getChildFile ("Folder.syx") },
        { "a read-only file", readOnly },
    };
    for (const auto& c : cases)
    {
        // The superuser may write a read-only file, and so may the program it runs.
        if (c.target == readOnly && readOnly.hasWriteAccess())
            continue;
        SCOPED_TRACE (c.what);
        PresetFileWriter writer (c.target);
        EXPECT_FALSE (writer.isOpen());
        EXPECT_FALSE (writer.commit (makePresetDump (tolvane(), "New")));
    }

    EXPECT_EQ (readAll (readOnly), lockedBytes);
    EXPECT_TRUE (folder.getChildFile ("Folder.syx").isDirectory());
    EXPECT_FALSE (folder.getChildFile ("gone").exists());
    EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Folder.syx", "Locked.syx"));
    readOnly.setReadOnly (false);
}

#if ! JUCE_WINDOWS
// Windows has no file-size limit to make a write stop part way.
TEST (PresetFileWriter, AShortWriteIsAFailureAndLeavesTheOldFileWhole)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Big.syx");
    writeMessages (target, makePresetDump (tolvane(), "Old", 1));
    const auto before = readAll (target);
    const auto big = makePresetDump (tolvane(), "New", 30);
    ASSERT_GT (joinMessages (big).getSize(), 1000u);

    bool committed = true;
    {
        PresetFileWriter writer (target);
        ASSERT_TRUE (writer.isOpen());
        const FailingWrites full (target);
        committed = writer.commit (big);
    }

    EXPECT_FALSE (committed);
    EXPECT_EQ (readAll (target), before);
    EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Big.syx")) << "no temporary file left";
}
#endif

// The hidden file beside the target once carried the target's name and
// more, so the longest names a folder takes could not be written at all.
TEST (PresetFileWriter, WritesUnderTheLongestNameTheFolderTakes)
{
    TemporaryFolder folder;
    const auto dump = makePresetDump (tolvane(), "Long");

    // The longest name this folder takes, up to the usual limit of 255.
    juce::File target;
    for (int length = 255; length > 0 && target == juce::File(); --length)
    {
        const auto candidate = folder.getChildFile (juce::String::repeatedString ("n", length - 4) + ".syx");
        if (candidate.create())
        {
            target = candidate;
            ASSERT_TRUE (candidate.deleteFile());
        }
    }
    ASSERT_NE (target, juce::File());

    for (const auto* what : { "a new file", "replacing it" })
    {
        SCOPED_TRACE (what);
        PresetFileWriter writer (target);
        EXPECT_TRUE (writer.isOpen());
        EXPECT_TRUE (writer.commit (dump));
        EXPECT_EQ (readAll (target), joinMessages (dump));
        EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray (target.getFileName())) << "nothing left beside it";
    }
}

#if ! JUCE_WINDOWS
// Windows files carry no mode bits; the new file takes the folder's
// inherited permissions there, and a read-only file is never replaced.
TEST (PresetFileWriter, AReplacedFileKeepsWhoMayReadAndWriteIt)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Pad.syx");

    for (const auto mode : { 0600, 0640, 0664, 0644 })
    {
        SCOPED_TRACE (juce::String::toHexString (mode));
        writeMessages (target, makePresetDump (tolvane(), "Old"));
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), static_cast<mode_t> (mode)), 0);

        PresetFileWriter writer (target);
        ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));

        struct stat info {};
        ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode));
        EXPECT_EQ (readPresetHeader (tolvane(), target).name, "New");
    }
}
#endif

// A file that appears under the name while the writer is open (a download
// waiting for its dump while the user renames a preset to that name) is
// somebody's preset: placing without replacing leaves it and says so.
TEST (PresetFileWriter, KeepingExistingFilesNeverReplacesWhatAppearedMeanwhile)
{
    struct Case
    {
        const char* what;
        bool fileAppears;
        bool folderAppears;
    };
    const Case cases[] = {
        { "the name stays free", false, false },
        { "a file appears under the name", true, false },
        { "a folder appears under the name", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder folder;
        const auto target = folder.getChildFile ("Bass.syx");
        const auto dump = makePresetDump (tolvane(), "Bass");

        PresetFileWriter writer (target);
        ASSERT_TRUE (writer.isOpen());
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);

        if (c.fileAppears)
        {
            writeMessages (target, makePresetDump (tolvane(), "Mine"));
        }
        if (c.folderAppears)
        {
            ASSERT_TRUE (target.createDirectory());
        }
        const auto before = readAll (target);

        const auto taken = c.fileAppears || c.folderAppears;
        EXPECT_EQ (writer.commit (dump), ! taken);
        EXPECT_EQ (writer.wasNameTaken(), taken);
        if (c.fileAppears)
        {
            EXPECT_EQ (readAll (target), before) << "the file that appeared keeps its preset";
        }
        if (c.folderAppears)
        {
            EXPECT_TRUE (target.isDirectory());
        }
        if (! taken)
        {
            EXPECT_EQ (readAll (target), joinMessages (dump));
        }
        EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Bass.syx")) << "no temporary file left";
    }
}

#include "core/PresetFile.h"
#include "core/PresetFileWriter.h"
#include "core/SupportedModels.h"
#include "support/DumpFixtures.h"
#include "support/FailingWrites.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>

#if JUCE_WINDOWS
 #include <windows.h>
#else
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

namespace
{
// The one entry of the folder besides the target: the writer's hidden file.
juce::File findHiddenFile (const juce::File& folder, const juce::File& target)
{
    juce::File found;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (f != target)
            found = f;
    return found;
}
} // namespace

// The hidden file lies beside the target, so a longer name than the
// target's made a path just within Windows' 260 characters unwritable.
// On Windows a leading dot hides nothing: the file is hidden by attribute.
TEST (PresetFileWriter, TheHiddenFileIsHiddenAndItsNameNoLongerThanTheTargets)
{
    TemporaryFolder folder;
    for (const auto* name : { "Pad.syx", "a.syx", ".syx", "012_A name of exactly 24 ch.syx" })
    {
        SCOPED_TRACE (name);
        const auto target = folder.getChildFile (name);
        for (const auto existing : { false, true })
        {
            if (existing)
                writeMessages (target, makePresetDump (tolvane(), "Old"));
            PresetFileWriter writer (target);
            ASSERT_TRUE (writer.isOpen());
            const auto hidden = findHiddenFile (folder.getFile(), target);
            ASSERT_NE (hidden, juce::File());
            EXPECT_LE (hidden.getFileName().length(), juce::jmax (4, target.getFileName().length())) << hidden.getFileName();
            EXPECT_FALSE (hidden.hasFileExtension ("syx"));
           #if JUCE_WINDOWS
            const auto attributes = GetFileAttributesW (hidden.getFullPathName().toWideCharPointer());
            EXPECT_NE (attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << hidden.getFileName();
           #else
            EXPECT_TRUE (hidden.getFileName().startsWithChar ('.'));
           #endif
        }
        target.deleteFile();
    }
}

#if JUCE_WINDOWS
// The file that takes a preset's place is the preset to the user: hidden it
// stays hidden, shown it stays shown (the hidden file was hidden till then),
// and a renamed preset takes along what it had.
TEST (PresetFileWriter, TheWrittenFileKeepsTheAttributesOfTheOneItStandsFor)
{
    TemporaryFolder folder;
    const auto source = folder.getChildFile ("Source.syx");
    writeMessages (source, makePresetDump (tolvane(), "Source"));

    struct Case
    {
        const char* label;
        bool targetExists;
        DWORD targetAttributes;
        DWORD sourceAttributes; // the file a rename comes from
        DWORD expected;
    };
    const Case cases[] = {
        { "a hidden file replaced", true, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN },
        { "a plain file replaced", true, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN, 0 },
        { "a new file", false, 0, FILE_ATTRIBUTE_NORMAL, 0 },
        { "a new name for a hidden file", false, 0, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto target = folder.getChildFile ("Pad.syx");
        SetFileAttributesW (target.getFullPathName().toWideCharPointer(), FILE_ATTRIBUTE_NORMAL);
        target.deleteFile();
        if (c.targetExists)
        {
            writeMessages (target, makePresetDump (tolvane(), "Old"));
            ASSERT_TRUE (SetFileAttributesW (target.getFullPathName().toWideCharPointer(), c.targetAttributes));
        }
        ASSERT_TRUE (SetFileAttributesW (source.getFullPathName().toWideCharPointer(), c.sourceAttributes));

        PresetFileWriter writer (target, source);
        ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));
        const auto attributes = GetFileAttributesW (target.getFullPathName().toWideCharPointer());
        EXPECT_EQ (attributes & FILE_ATTRIBUTE_HIDDEN, c.expected);
        EXPECT_EQ (readPresetHeader (tolvane(), target).name, "New");
    }
}
#else
// A preset written under a new name (a rename) is as private, or as shared,
// as the file it comes from; a new file without one gets the usual mode.
// The hidden file has that mode from its first moment, not only once written.
TEST (PresetFileWriter, ANewNameKeepsWhoMayReadAndWriteThePreset)
{
    TemporaryFolder folder;
    const auto source = folder.getChildFile ("Source.syx");
    writeMessages (source, makePresetDump (tolvane(), "Source"));

    for (const auto mode : { 0600, 0640, 0664 })
    {
        SCOPED_TRACE (juce::String::toHexString (mode));
        ASSERT_EQ (chmod (source.getFullPathName().toRawUTF8(), static_cast<mode_t> (mode)), 0);
        const auto target = folder.getChildFile ("Pad.syx");
        target.deleteFile();

        PresetFileWriter writer (target, source);
        ASSERT_TRUE (writer.isOpen());
        struct stat info {};
        ASSERT_EQ (stat (findHiddenFile (folder.getFile(), target).getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode)) << "the hidden file while it is written";

        ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));
        ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode));
    }

    // Without a file to follow, as any file the program creates.
    const auto plain = folder.getChildFile ("Plain.syx");
    const auto reference = folder.getChildFile ("Reference");
    ASSERT_TRUE (reference.create());
    PresetFileWriter writer (plain);
    ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "Plain")));
    struct stat made {}, usual {};
    ASSERT_EQ (stat (plain.getFullPathName().toRawUTF8(), &made), 0);
    ASSERT_EQ (stat (reference.getFullPathName().toRawUTF8(), &usual), 0);
    EXPECT_EQ (made.st_mode & 0777, usual.st_mode & 0777);
}
#endif

// An answered replace takes the place of the entry it was answered for and
// of nothing else: another file that took the name since is left whole and
// reported, so it can be asked about; a name freed since is simply taken.
TEST (PresetFileWriter, AnAnsweredReplaceTakesOnlyTheEntryItWasGivenFor)
{
    TemporaryFolder folder;
    struct Case
    {
        const char* label;
        std::function<void (const juce::File&)> meanwhile;
        bool placed, taken;
    };
    const Case cases[] = {
        { "the same file", [] (const juce::File&) {}, true, false },
        { "rewritten in place",
          [] (const juce::File& t)
          {
              juce::FileOutputStream out (t);
              EXPECT_TRUE (out.openedOk() && out.setPosition (0) && out.truncate().wasOk());
              const auto bytes = joinMessages (makePresetDump (tolvane(), "Edited"));
              EXPECT_TRUE (out.write (bytes.getData(), bytes.getSize()));
          },
          true, false },
        { "another file moved onto the name",
          [&folder] (const juce::File& t)
          {
              const auto other = folder.getChildFile ("other");
              writeMessages (other, makePresetDump (tolvane(), "Other"));
              EXPECT_TRUE (other.moveFileTo (t));
          },
          false, true },
        { "the name freed", [] (const juce::File& t) { EXPECT_TRUE (t.deleteFile()); }, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto target = folder.getChildFile ("Pad.syx");
        writeMessages (target, makePresetDump (tolvane(), "Old"));
        const auto asked = NameHolder::of (target);
        c.meanwhile (target);
        const auto before = readAll (target);

        PresetFileWriter writer (target);
        writer.replaceOnly (asked);
        EXPECT_EQ (writer.commit (makePresetDump (tolvane(), "New")), c.placed);
        EXPECT_EQ (writer.wasNameTaken(), c.taken);
        EXPECT_EQ (readPresetHeader (tolvane(), target).name, c.placed ? "New" : "Other");
        if (! c.placed)
        {
            EXPECT_EQ (readAll (target), before);
        }
        EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Pad.syx")) << "no hidden file left";
    }
}

#include "core/PresetFile.h"
#include "core/PresetFileWriter.h"
#include "core/SupportedModels.h"
#include "support/ChildProcessRun.h"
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

// As a user without privileges: the superuser may write a read-only file,
// and so may the program it runs.
TEST (PresetFileWriter, DoesNotOpenWhatCannotBeWritten)
{
    runAsUnprivilegedUser ([]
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
    });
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

// Hidden names are counted on from a random start, so the next writer's
// name follows the last one's. Whatever holds the names it tries first (a
// leftover of a run that crashed, a link to nowhere, a folder, a pipe, a
// read-only file) is passed over untouched, a bounded number of times; a
// link to nowhere once ended the writer, as the name then seemed free.
TEST (PresetFileWriter, HiddenNamesHeldByAnythingArePassedOverUntouched)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Pad.syx");
    juce::String first;
    {
        PresetFileWriter writer (target);
        ASSERT_TRUE (writer.isOpen());
        first = findHiddenFile (folder.getFile(), target).getFileName();
    }
    ASSERT_GE (first.length(), 4);
    const auto digits = first.length() - 1;
    const auto nextName = [&] (int after)
    {
        const auto value = first.substring (1).getHexValue64() + after;
        return first.substring (0, 1) + juce::String::toHexString (value).paddedLeft ('0', 16).getLastCharacters (digits);
    };

    juce::StringArray planted;
    const auto plant = [&] (int after) { planted.add (nextName (after)); return folder.getChildFile (planted[planted.size() - 1]); };
    ASSERT_TRUE (plant (1).createDirectory());
    const auto readOnly = plant (2);
    ASSERT_TRUE (readOnly.replaceWithText ("left over"));
    ASSERT_TRUE (readOnly.setReadOnly (true));
   #if ! JUCE_WINDOWS
    ASSERT_TRUE (folder.getChildFile ("Gone").createSymbolicLink (plant (3), false));
    ASSERT_EQ (mkfifo (plant (4).getFullPathName().toRawUTF8(), 0600), 0);
   #endif

    PresetFileWriter writer (target);
    ASSERT_TRUE (writer.isOpen());
    ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "Pad")));
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Pad");

    auto expected = planted;
    expected.add ("Pad.syx");
    expected.sort (false);
    EXPECT_EQ (listFolder (folder.getFile()), expected);
    EXPECT_TRUE (folder.getChildFile (planted[0]).isDirectory());
    EXPECT_EQ (readOnly.loadFileAsString(), "left over");
    readOnly.setReadOnly (false);
}

#if JUCE_WINDOWS
// The file that takes a preset's place is the preset to the user: hidden it
// stays hidden, shown it stays shown (the hidden file was hidden till then),
// and a renamed preset takes along what it had, read-only too, over any file
// it replaces. Read-only is taken once the bytes are in: a hidden file
// read-only from the start could not be written.
TEST (PresetFileWriter, TheWrittenFileKeepsTheAttributesOfTheOneItStandsFor)
{
    TemporaryFolder folder;
    const auto source = folder.getChildFile ("Source.syx");
    writeMessages (source, makePresetDump (tolvane(), "Source"));
    const auto setAttributes = [] (const juce::File& f, DWORD attributes)
    { return SetFileAttributesW (f.getFullPathName().toWideCharPointer(), attributes) != 0; };
    constexpr DWORD compared = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;

    struct Case
    {
        const char* label;
        bool targetExists;
        DWORD targetAttributes;
        bool renamed;
        DWORD sourceAttributes; // the file a rename comes from
        DWORD expected;
    };
    const Case cases[] = {
        { "a hidden file rewritten", true, FILE_ATTRIBUTE_HIDDEN, false, FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN },
        { "a plain file rewritten", true, FILE_ATTRIBUTE_NORMAL, false, FILE_ATTRIBUTE_HIDDEN, 0 },
        { "a hidden file replaced by a plain one's rename", true, FILE_ATTRIBUTE_HIDDEN, true, FILE_ATTRIBUTE_NORMAL, 0 },
        { "a plain file replaced by a read-only one's rename", true, FILE_ATTRIBUTE_NORMAL, true, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY },
        { "a new file", false, 0, true, FILE_ATTRIBUTE_NORMAL, 0 },
        { "a new name for a hidden file", false, 0, true, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN },
        { "a new name for a read-only file", false, 0, true, FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY },
        { "a new name for a hidden read-only file", false, 0, true, compared, compared },
    };
    const auto target = folder.getChildFile ("Pad.syx");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        setAttributes (target, FILE_ATTRIBUTE_NORMAL);
        target.deleteFile();
        if (c.targetExists)
        {
            writeMessages (target, makePresetDump (tolvane(), "Old"));
            ASSERT_TRUE (setAttributes (target, c.targetAttributes));
        }
        ASSERT_TRUE (setAttributes (source, c.sourceAttributes));

        PresetFileWriter writer (target, c.renamed ? source : juce::File());
        ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));
        const auto attributes = GetFileAttributesW (target.getFullPathName().toWideCharPointer());
        EXPECT_EQ (attributes & compared, c.expected);
        EXPECT_EQ (readPresetHeader (tolvane(), target).name, "New");
    }

    // A read-only written file that cannot take the name goes all the same.
    setAttributes (target, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE (target.deleteFile());
    {
        ASSERT_TRUE (setAttributes (source, FILE_ATTRIBUTE_READONLY));
        PresetFileWriter writer (target, source);
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
        writeMessages (target, makePresetDump (tolvane(), "Mine"));
        EXPECT_FALSE (writer.commit (makePresetDump (tolvane(), "New")));
        EXPECT_TRUE (writer.wasNameTaken());
    }
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Mine");
    EXPECT_EQ (listFolder (folder.getFile()).joinIntoString (" "), "Pad.syx Source.syx") << "no hidden file left";
    setAttributes (source, FILE_ATTRIBUTE_NORMAL);
    setAttributes (target, FILE_ATTRIBUTE_NORMAL);
}
#else
// A preset written under a new name (a rename) is as private, or as shared,
// as the file it comes from, read-only included; a new file without one
// gets the usual mode. The hidden file has no more readers than that from
// its first moment, and its owner may write it until it is written. As a
// user without privileges, since the superuser writes read-only files too.
TEST (PresetFileWriter, ANewNameKeepsWhoMayReadAndWriteThePreset)
{
    runAsUnprivilegedUser ([]
    {
        TemporaryFolder folder;
        const auto source = folder.getChildFile ("Source.syx");
        writeMessages (source, makePresetDump (tolvane(), "Source"));

        for (const auto mode : { 0600, 0640, 0664, 0444, 0400 })
        {
            SCOPED_TRACE (juce::String::formatted ("%o", mode));
            ASSERT_EQ (chmod (source.getFullPathName().toRawUTF8(), static_cast<mode_t> (mode)), 0);
            const auto target = folder.getChildFile ("Pad.syx");
            target.deleteFile();

            PresetFileWriter writer (target, source);
            ASSERT_TRUE (writer.isOpen());
            struct stat info {};
            ASSERT_EQ (stat (findHiddenFile (folder.getFile(), target).getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode) | S_IWUSR) << "the hidden file while it is written";

            ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));
            ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
            EXPECT_EQ (info.st_mode & 0777, static_cast<mode_t> (mode));
            EXPECT_EQ (readPresetHeader (tolvane(), target).name, "New");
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
    });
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
              EXPECT_NE (other.moveFileTo (t), heldFileKeepsItsName);
              if (heldFileKeepsItsName)
              {
                  EXPECT_EQ (readPresetHeader (tolvane(), other).name, "Other") << "the refused file is whole";
                  EXPECT_TRUE (other.deleteFile());
              }
          },
          heldFileKeepsItsName, ! heldFileKeepsItsName },
        { "the name freed", [] (const juce::File& t) { EXPECT_TRUE (t.deleteFile()); }, true, false },
        // Saved by deleting and writing anew, as many programs save: the file
        // system may give the new file the deleted one's number.
        { "deleted and written anew",
          [] (const juce::File& t)
          {
              EXPECT_TRUE (t.deleteFile());
              writeMessages (t, makePresetDump (tolvane(), "Other"));
          },
          false, true },
        { "renamed away, and another file renamed onto the name",
          [&folder] (const juce::File& t)
          {
              EXPECT_TRUE (t.moveFileTo (folder.getChildFile ("away")));
              const auto other = folder.getChildFile ("other");
              writeMessages (other, makePresetDump (tolvane(), "Other"));
              EXPECT_TRUE (other.moveFileTo (t));
              EXPECT_TRUE (folder.getChildFile ("away").deleteFile());
          },
          false, true },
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
        // Done with, as a caller drops an answer: a file deleted while it
        // was held goes only now on Windows.
        asked.release();
        EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Pad.syx")) << "no hidden file left";
    }
}

// An answer is used once: the commit lets its entry go, and a second writer
// given the same answer replaces nothing, whatever holds the name.
TEST (PresetFileWriter, AnAnswerIsUsedOnce)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Pad.syx");
    writeMessages (target, makePresetDump (tolvane(), "Old"));
    const auto asked = NameHolder::of (target);
    {
        PresetFileWriter writer (target);
        writer.replaceOnly (asked);
        ASSERT_TRUE (writer.commit (makePresetDump (tolvane(), "New")));
    }
    EXPECT_FALSE (asked.isSameEntryAs (NameHolder::of (target)));

    PresetFileWriter again (target);
    again.replaceOnly (asked);
    EXPECT_FALSE (again.commit (makePresetDump (tolvane(), "Newer")));
    EXPECT_TRUE (again.wasNameTaken()) << "what is there is asked about";
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "New");
}

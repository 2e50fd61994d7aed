#include "core/ImportFolderWriter.h"
#include "core/PresetFile.h"
#include "core/PresetFileWriter.h"
#include "core/SupportedModels.h"
#include "support/ChildProcessRun.h"
#include "support/DumpFixtures.h"
#include "support/FailingWrites.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <optional>

#if ! JUCE_WINDOWS
 #include <cstdio>
 #include <sys/stat.h>
#endif

namespace
{
ModelDescriptor tolvane() { return getSupportedModels()[0].descriptor; }

// Compared as text, so that a failure shows what the file holds.
juce::String readAll (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return juce::String::toHexString (bytes.getData(), static_cast<int> (bytes.getSize()), 0);
}

juce::String bytesOf (const SynthProtocol::Dump& dump)
{
    const auto bytes = joinMessages (dump);
    return juce::String::toHexString (bytes.getData(), static_cast<int> (bytes.getSize()), 0);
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

// The ways a file system may give to place a file without replacing another.
struct Ways
{
    const char* what;
    bool renameWithoutReplacing;
    bool hardLinks;
};
const Ways allWays[] = {
    { "a local file system", true, true },
    { "links but no rename that keeps what is there", false, true },
    { "neither (some network mounts)", false, false },
};

void setWays (PresetFileWriter::FileSystemStandIn& fileSystem, const Ways& ways)
{
    fileSystem.renameWithoutReplacing = ways.renameWithoutReplacing;
    fileSystem.hardLinks = ways.hardLinks;
}
} // namespace

// A file that appears under the name while the writer is open (a download
// waiting for its dump while the user renames a preset to that name) is
// somebody's preset: placing without replacing leaves it and says so, on
// every file system.
TEST (PresetFileWriter, KeepingExistingFilesNeverReplacesWhatAppearedMeanwhile)
{
    enum class Appears
    {
        nothing,
        file,
        folder,
        linkToNowhere
    };
    struct Case
    {
        const char* what;
        Appears appears;
    };
    const Case cases[] = {
        { "the name stays free", Appears::nothing },
        { "a file appears under the name", Appears::file },
        { "a folder appears under the name", Appears::folder },
       #if ! JUCE_WINDOWS
        { "a link to nowhere appears under the name", Appears::linkToNowhere },
       #endif
    };

    for (const auto& ways : allWays)
    {
        PresetFileWriter::FileSystemStandIn fileSystem;
        setWays (fileSystem, ways);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (ways.what) + ", " + c.what);
            TemporaryFolder folder;
            const auto target = folder.getChildFile ("Bass.syx");
            const auto dump = makePresetDump (tolvane(), "Bass");

            PresetFileWriter writer (target);
            ASSERT_TRUE (writer.isOpen());
            writer.setPlacement (PresetFileWriter::Placement::keepExisting);

            if (c.appears == Appears::file)
                writeMessages (target, makePresetDump (tolvane(), "Mine"));
            if (c.appears == Appears::folder)
            {
                ASSERT_TRUE (target.createDirectory());
            }
            if (c.appears == Appears::linkToNowhere)
            {
                ASSERT_TRUE (folder.getChildFile ("Gone.syx").createSymbolicLink (target, false));
            }
            const auto before = readAll (target);

            const auto taken = c.appears != Appears::nothing;
            EXPECT_EQ (writer.commit (dump), ! taken);
            EXPECT_EQ (writer.wasNameTaken(), taken);
            if (c.appears == Appears::file)
            {
                EXPECT_EQ (readAll (target), before) << "the file that appeared keeps its preset";
            }
            if (c.appears == Appears::folder)
            {
                EXPECT_TRUE (target.isDirectory());
            }
            if (c.appears == Appears::linkToNowhere)
            {
                EXPECT_TRUE (target.isSymbolicLink());
            }
            if (! taken)
            {
                EXPECT_EQ (readAll (target), bytesOf (dump));
            }
            EXPECT_EQ (listFolder (folder.getFile()), juce::StringArray ("Bass.syx")) << "no temporary file left";
        }
    }
}

#if ! JUCE_WINDOWS
// Without links, the name is claimed by creating a file under it and the
// preset is written into that claim. Whatever takes the claim's place
// meanwhile (another program's file, renamed there) is not the program's:
// it is neither replaced nor removed, whether the write then succeeds or
// fails. Only a claim that is still the program's own is removed after a
// failed write, so no empty file is left behind.
TEST (PresetFileWriter, WithoutLinksOnlyTheProgramsOwnClaimIsEverRemoved)
{
    struct Case
    {
        const char* what;
        bool replacedByAnother;
        bool writeFails;
        bool claimRemoved;
        bool hiddenFileGone;
        bool committed;
        bool taken;
        const char* left;
    };
    const Case cases[] = {
        { "the claim stays the program's", false, false, false, false, true, false, "written" },
        { "another file takes the claim's place", true, false, false, false, false, true, "mine" },
        { "another file takes its place, then the write fails", true, true, false, false, false, true, "mine" },
        { "another file takes its place and the hidden file is gone", true, false, false, true, false, true, "mine" },
        { "the write fails while the claim is the program's", false, true, false, false, false, false, "nothing" },
        { "somebody removes the claim", false, false, true, false, false, false, "nothing" },
    };

    const Ways neither = allWays[2];
    const auto dump = makePresetDump (tolvane(), "Bass", 30);
    ASSERT_GT (joinMessages (dump).getSize(), 1000u) << "more than a failing write takes";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder folder;
        const auto target = folder.getChildFile ("Bass.syx");
        const auto mine = folder.getChildFile ("Mine.syx");
        writeMessages (mine, makePresetDump (tolvane(), "Mine"));
        const auto mineBytes = readAll (mine);

        std::optional<FailingWrites> failing;
        PresetFileWriter::FileSystemStandIn fileSystem;
        setWays (fileSystem, neither);
        fileSystem.afterClaim = [&] (const juce::File& claimed)
        {
            EXPECT_EQ (claimed, target);
            EXPECT_TRUE (target.existsAsFile());
            if (c.replacedByAnother)
            {
                EXPECT_EQ (std::rename (mine.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()), 0);
            }
            if (c.claimRemoved)
            {
                EXPECT_TRUE (target.deleteFile());
            }
            if (c.hiddenFileGone)
            {
                for (const auto& f : folder.getFile().findChildFiles (juce::File::findFiles, false, ".*"))
                    EXPECT_TRUE (f.deleteFile());
            }
            if (c.writeFails)
                failing.emplace (target);
        };

        PresetFileWriter writer (target);
        ASSERT_TRUE (writer.isOpen());
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
        EXPECT_EQ (writer.commit (dump), c.committed);
        failing.reset();
        EXPECT_EQ (writer.wasNameTaken(), c.taken);

        const juce::String left (c.left);
        if (left == "written")
        {
            EXPECT_EQ (readAll (target), bytesOf (dump));
        }
        if (left == "mine")
        {
            EXPECT_EQ (readAll (target), mineBytes) << "the other file under the name is as it came";
        }
        if (left == "nothing")
        {
            EXPECT_FALSE (target.exists()) << "no claim is left";
        }
        EXPECT_EQ (listFolder (folder.getFile()).joinIntoString (" "),
                   left == "nothing" ? "Mine.syx" : (c.replacedByAnother ? "Bass.syx" : "Bass.syx Mine.syx"))
            << "no temporary file left";
    }
}

// A crash between the claim of the name and its write leaves the claim,
// empty, and the hidden file. Neither is a preset to the scan, and every
// write that later meets the name treats it as a name taken by a file that
// is no preset: the import writes beside it, a rename or a download that
// nobody answered for is told the name is taken, and one answered with
// "Overwrite" replaces it. A crash part way through the write leaves a
// cut-off dump, which is no preset either.
TEST (PresetFileWriter, WithoutLinksACrashAfterTheClaimLeavesNoPresetAndNothingThatBlocksTheName)
{
    TemporaryFolder folder;
    const auto target = folder.getChildFile ("Bass.syx");
    const auto source = folder.getChildFile ("Source.syx");
    const auto dump = makePresetDump (tolvane(), "Bass", 3);
    constexpr int crashed = 42;

    const auto exitCode = runInChildProcess ([&]
    {
        PresetFileWriter::FileSystemStandIn fileSystem;
        setWays (fileSystem, allWays[2]);
        fileSystem.afterClaim = [] (const juce::File&) { std::_Exit (crashed); };
        PresetFileWriter writer (target);
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
        writer.commit (dump);
    });
    ASSERT_EQ (exitCode, crashed) << "the child did not end at the claim";
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (target.getSize(), 0);
    const auto left = listFolder (folder.getFile());
    ASSERT_EQ (left.size(), 2) << left.joinIntoString (" ");
    EXPECT_TRUE (left[0].startsWithChar ('.') && ! left[0].endsWith (".syx")) << "the hidden file: " << left[0];

    writeMessages (source, makePresetDump (tolvane(), "Source"));
    EXPECT_EQ (scanLibraryFolder (tolvane(), folder.getFile()).size(), 1) << "only Source.syx";

    PresetFileWriter::FileSystemStandIn fileSystem;
    setWays (fileSystem, allWays[2]);

    ImportFolderWriter import (folder.getFile());
    EXPECT_EQ (import.write ("Bass.syx", joinMessages (dump)), ImportFolderWriter::Outcome::writtenUnderSibling);
    EXPECT_EQ (target.getSize(), 0);
    EXPECT_EQ (readAll (folder.getChildFile ("Bass(2).syx")), bytesOf (dump));

    auto taken = false;
    EXPECT_FALSE (renamePresetFile (tolvane(), source, target, "Bass", false, &taken)) << "a rename nobody was asked about";
    EXPECT_TRUE (taken);
    EXPECT_EQ (target.getSize(), 0);
    {
        PresetFileWriter download (target);
        download.setPlacement (PresetFileWriter::Placement::keepExisting);
        EXPECT_FALSE (download.commit (dump)) << "a download nobody was asked about";
        EXPECT_TRUE (download.wasNameTaken());
        EXPECT_EQ (target.getSize(), 0);
    }
    EXPECT_TRUE (renamePresetFile (tolvane(), source, target, "Bass")) << "answered with Overwrite";
    EXPECT_EQ (readPresetHeader (tolvane(), target).name, "Bass");

    // Every cut of a dump short of its end.
    const auto whole = joinMessages (dump);
    for (size_t length = 0; length < whole.getSize(); ++length)
    {
        const juce::MemoryBlock cut (whole.getData(), length);
        ASSERT_FALSE (isValidPresetFile (tolvane(), cut)) << "cut after " << length << " bytes";
    }
}
#endif

/*
 * Checks ImportFolderWriter against a table of cases. Each case seeds a fresh temporary folder
 * with files or folders, runs its writes through one writer, then compares the outcome words and a
 * sorted listing of the folder. The cases expect content already at the name, or at a numbered
 * sibling "Name(n).ext", to count as a duplicate and write nothing. Otherwise the first free
 * number from 2 is taken, filling gaps first, and names that only look alike are not siblings. Two
 * more tests cover a dangling symbolic link at the name and a folder that does not exist.
 */
#include "core/ImportFolderWriter.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Outcome = ImportFolderWriter::Outcome;

// Wraps the characters before the terminating null as raw bytes, so "a" gives a one-byte block.
juce::MemoryBlock bytesOf (const char* text) { return { text, std::strlen (text) }; }

// Every entry of the folder with its content ("/" for a folder), sorted by name.
juce::String describeFolder (const juce::File& folder)
{
    // Lists only direct children. The case-sensitive sort orders whole "name=content" strings by
    // character code: a space comes before "(" and "(" before ".", so "Pad (2)" sorts before
    // "Pad(2)", which sorts before "Pad.syx", and each expected after string is written in that
    // order.
    juce::StringArray entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        entries.add (f.getFileName() + "=" + (f.isDirectory() ? juce::String ("/") : f.loadFileAsString()));
    entries.sort (false);
    return entries.joinIntoString (" ");
}

const char* describe (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::written: return "written";
        case Outcome::writtenUnderSibling: return "sibling";
        case Outcome::duplicate: return "duplicate";
        case Outcome::failed: return "failed";
    }
    return "?";
}
} // namespace

TEST (ImportFolderWriter, WritesEachContentOnceUnderItsNameOrTheFirstFreeSibling)
{
    struct Write
    {
        const char* name;
        const char* content;
    };
    struct Case
    {
        const char* what;
        std::vector<Write> before; // content "/" makes a folder
        std::vector<Write> writes;
        const char* outcomes;
        const char* after;
    };
    // Worked case for gaps: with Pad.syx and Pad(3).syx taken, "a" goes to the free Pad(2).syx,
    // "b" passes the differing Pad(3).syx to land in Pad(4).syx, and "c" goes to Pad(5).syx.
    const Case cases[] = {
        { "a free name", {}, { { "Pad.syx", "a" } }, "written", "Pad.syx=a" },
        { "the same preset three times, its name taken by another",
          { { "Pad.syx", "other" } },
          { { "Pad.syx", "a" }, { "Pad.syx", "a" }, { "Pad.syx", "a" } },
          "sibling duplicate duplicate",
          "Pad(2).syx=a Pad.syx=other" },
        { "identical to a sibling past a gap",
          { { "Pad.syx", "x" }, { "Pad(2).syx", "y" }, { "Pad(4).syx", "a" } },
          { { "Pad.syx", "a" } },
          "duplicate",
          "Pad(2).syx=y Pad(4).syx=a Pad.syx=x" },
        { "identical to a sibling while the name itself is free",
          { { "Pad(3).syx", "a" } },
          { { "Pad.syx", "a" }, { "Pad.syx", "b" } },
          "duplicate written",
          "Pad(3).syx=a Pad.syx=b" },
        { "gaps are filled first, then counted on",
          { { "Pad.syx", "x" }, { "Pad(3).syx", "y" } },
          { { "Pad.syx", "a" }, { "Pad.syx", "b" }, { "Pad.syx", "c" } },
          "sibling sibling sibling",
          "Pad(2).syx=a Pad(3).syx=y Pad(4).syx=b Pad(5).syx=c Pad.syx=x" },
        { "a folder at the name", { { "Pad.syx", "/" } }, { { "Pad.syx", "a" } }, "sibling", "Pad(2).syx=a Pad.syx=/" },
        { "a name ending in a number counts on from it",
          { { "Pad (5).syx", "x" }, { "Pad (2).syx", "a" } },
          { { "Pad (5).syx", "a" } },
          "sibling",
          "Pad (2).syx=a Pad (5).syx=x Pad (6).syx=a" },
        { "names that only look alike are no siblings",
          { { "Pad.syx", "x" }, { "Pad(2).txt", "a" }, { "Pad (2).syx", "a" }, { "Pad(02).syx", "a" } },
          { { "Pad.syx", "a" } },
          "sibling",
          "Pad (2).syx=a Pad(02).syx=a Pad(2).syx=a Pad(2).txt=a Pad.syx=x" },
        // A name whose only dot leads it is its own stem and extension: its
        // first sibling is the two together, then the numbers count on.
        { "a dot-name taken by another, the same preset three times",
          { { ".syx", "other" } },
          { { ".syx", "a" }, { ".syx", "a" }, { ".syx", "a" } },
          "sibling duplicate duplicate",
          ".syx.syx=a .syx=other" },
        { "a dot-name and its first sibling taken",
          { { ".syx", "x" }, { ".syx.syx", "y" } },
          { { ".syx", "a" }, { ".syx", "a" }, { ".syx", "b" } },
          "sibling duplicate sibling",
          ".syx(2).syx=a .syx(3).syx=b .syx.syx=y .syx=x" },
        { "a dot-name whose first sibling holds the preset", { { ".Pad", "x" }, { ".Pad.Pad", "a" } }, { { ".Pad", "a" } }, "duplicate",
          ".Pad.Pad=a .Pad=x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryFolder folder;
        for (const auto& b : c.before)
        {
            const auto file = folder.getChildFile (b.name);
            // An ASSERT inside the loop returns from the whole test, so a case whose folder cannot
            // be seeded also stops every later case.
            ASSERT_TRUE (juce::String (b.content) == "/" ? file.createDirectory().wasOk() : file.replaceWithText (b.content));
        }

        // All writes of a case go through one writer on the seeded folder, so a repeated write
        // meets the file an earlier write made and is reported as a duplicate.
        ImportFolderWriter writer (folder.getFile());
        juce::StringArray outcomes;
        for (const auto& w : c.writes)
            outcomes.add (describe (writer.write (w.name, bytesOf (w.content))));

        EXPECT_EQ (outcomes.joinIntoString (" "), c.outcomes);
        EXPECT_EQ (describeFolder (folder.getFile()), c.after);
    }
}

// A link to nowhere is "nothing" to most file tests, but the name is taken:
// no new file can be made under it.
TEST (ImportFolderWriter, ALinkToNowhereAtTheNameGivesASiblingName)
{
    TemporaryFolder folder;
    const auto link = folder.getChildFile ("Lead.syx");
    // The link points at gone.syx, which is never made, so Lead.syx exists only as a dangling
    // link; where links cannot be made, the test is skipped rather than failed.
    if (! folder.getChildFile ("gone.syx").createSymbolicLink (link, false))
        GTEST_SKIP() << "this system makes no symbolic links for this user";

    ImportFolderWriter writer (folder.getFile());
    EXPECT_STREQ (describe (writer.write ("Lead.syx", bytesOf ("a"))), "sibling");
    // The second write of the same content finds it in Lead(2).syx and writes nothing.
    EXPECT_STREQ (describe (writer.write ("Lead.syx", bytesOf ("a"))), "duplicate");
    EXPECT_EQ (folder.getChildFile ("Lead(2).syx").loadFileAsString(), "a");
    EXPECT_TRUE (link.isSymbolicLink()) << "left as it was";
}

TEST (ImportFolderWriter, AMissingFolderFailsEachWrite)
{
    TemporaryFolder folder;
    ImportFolderWriter writer (folder.getChildFile ("gone"));
    EXPECT_STREQ (describe (writer.write ("Pad.syx", bytesOf ("a"))), "failed");
    // A failed write must not create the missing folder.
    EXPECT_FALSE (folder.getChildFile ("gone").exists());
}

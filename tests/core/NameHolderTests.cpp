#include "core/NameHolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

// Whatever is under a name holds it, as a write that places without
// replacing finds it: a link is never followed, so one whose target is gone
// holds its name as a file does.
TEST (NameHolder, AnythingUnderANameHoldsIt)
{
    TemporaryFolder folder;
    const auto file = folder.getChildFile ("File.syx");
    ASSERT_TRUE (file.replaceWithText ("preset"));
    const auto sub = folder.getChildFile ("Folder.syx");
    ASSERT_TRUE (sub.createDirectory());

    struct Case
    {
        const char* label;
        juce::File name;
        NameHolder::Kind kind;
    };
    std::vector<Case> cases = {
        { "nothing", folder.getChildFile ("Free.syx"), NameHolder::Kind::nothing },
        { "in a folder that is not there", folder.getChildFile ("Gone/Free.syx"), NameHolder::Kind::nothing },
        { "under a file's name", file.getChildFile ("Free.syx"), NameHolder::Kind::nothing },
        { "a file", file, NameHolder::Kind::file },
        { "a folder", sub, NameHolder::Kind::folder },
    };
   #if ! JUCE_WINDOWS
    // Windows makes symbolic links only for some users, and has no named pipes in its folders.
    const auto broken = folder.getChildFile ("Broken.syx");
    const auto link = folder.getChildFile ("Link.syx");
    const auto folderLink = folder.getChildFile ("FolderLink.syx");
    const auto pipe = folder.getChildFile ("Pipe.syx");
    ASSERT_TRUE (folder.getChildFile ("Gone.syx").createSymbolicLink (broken, false));
    ASSERT_TRUE (file.createSymbolicLink (link, false));
    ASSERT_TRUE (sub.createSymbolicLink (folderLink, false));
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    cases.push_back ({ "a link to nowhere", broken, NameHolder::Kind::link });
    cases.push_back ({ "a link to a file", link, NameHolder::Kind::link });
    cases.push_back ({ "a link to a folder", folderLink, NameHolder::Kind::link });
    cases.push_back ({ "a named pipe", pipe, NameHolder::Kind::other });
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto holder = NameHolder::of (c.name);
        EXPECT_EQ (holder.getKind(), c.kind);
        EXPECT_EQ (holder.isTaken(), c.kind != NameHolder::Kind::nothing);
        EXPECT_EQ (holder.getIdentity().has_value(), holder.isTaken()) << "every entry here says who it is";
        EXPECT_TRUE (holder.isSameEntryAs (NameHolder::of (c.name)) == holder.isTaken());
    }
}

// An entry is the one looked at only while it is the one under the name:
// never a file made since, whatever number the file system gives it. A freed
// number goes to the next new file at once on some file systems (ext4), so
// the entry looked at is kept from being freed while it is held, and a file
// made since always has another number.
TEST (NameHolder, AnEntryIsTheSameOnlyWhileItIsTheOneUnderTheName)
{
    TemporaryFolder folder;
    const auto name = folder.getChildFile ("Pad.syx");
    const auto away = folder.getChildFile ("Away.syx");

    struct Case
    {
        const char* label;
        std::function<void (const NameHolder&)> meanwhile;
        bool same;
        bool made = false; // a new file under the name
    };
    const auto writeAnew = [&name]
    {
        EXPECT_TRUE (name.deleteFile());
        EXPECT_TRUE (name.replaceWithText ("new"));
    };
    const Case cases[] = {
        { "nothing", [] (const NameHolder&) {}, true },
        { "rewritten in place", [&name] (const NameHolder&) { EXPECT_TRUE (name.appendText ("more")); }, true },
        { "renamed away and back", [&] (const NameHolder&) { EXPECT_TRUE (name.moveFileTo (away) && away.moveFileTo (name)); }, true },
        // Windows keeps a file deleted while held, whole and under its name, until the holder lets go.
        { "deleted", [&name] (const NameHolder&) { EXPECT_TRUE (name.deleteFile()); }, heldFileKeepsItsName },
        { "deleted and written anew", [&] (const NameHolder&) { writeAnew(); }, false, true },
        { "renamed away, and a new file under the name",
          [&] (const NameHolder&)
          {
              EXPECT_TRUE (name.moveFileTo (away));
              EXPECT_TRUE (name.replaceWithText ("new"));
              EXPECT_TRUE (away.deleteFile());
          },
          false, true },
        { "let go, nothing else", [] (const NameHolder& held) { held.release(); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        away.deleteFile();
        name.deleteFile();
        ASSERT_TRUE (name.replaceWithText ("old"));
        const auto looked = NameHolder::of (name);
        ASSERT_TRUE (looked.getIdentity().has_value());
        const auto copy = looked;

        c.meanwhile (copy);
        const auto now = NameHolder::of (name);
        EXPECT_EQ (looked.isSameEntryAs (now), c.same);
        EXPECT_EQ (copy.isSameEntryAs (now), c.same) << "a copy holds the same entry";
        if (c.made)
        {
            EXPECT_NE (now.getIdentity(), looked.getIdentity()) << "a file made since has a number of its own";
        }
    }
}

// A held entry is closed with the last copy of its holder, or with
// release(), and never before: a program that asks about many files would
// otherwise run out of descriptors or handles, and on Windows keep others
// from replacing the files for good.
TEST (NameHolder, AHeldEntryIsClosedWithItsLastHolder)
{
    TemporaryFolder folder;
    const auto name = folder.getChildFile ("Pad.syx");
    const auto other = folder.getChildFile ("Other.syx");
    ASSERT_TRUE (name.replaceWithText ("old"));

    // Whether anything in this process holds the entry under the name open.
    const auto isHeld = [&]
    {
       #if JUCE_WINDOWS
        // Windows refuses a rename over a file held open.
        EXPECT_TRUE (other.replaceWithText ("other"));
        const auto held = MoveFileExW (other.getFullPathName().toWideCharPointer(), name.getFullPathName().toWideCharPointer(),
                                       MOVEFILE_REPLACE_EXISTING)
                          == 0;
        other.deleteFile();
        return held;
       #else
        int open = 0;
        for (const auto& fd : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
            if (fd.getLinkedTarget() == name)
                ++open;
        EXPECT_LE (open, 1) << "copies share one descriptor";
        return open > 0;
       #endif
    };

    for (const auto releasedFirst : { false, true })
    {
        SCOPED_TRACE (releasedFirst ? "released" : "dropped");
        {
            std::optional<NameHolder> looked (NameHolder::of (name));
            ASSERT_TRUE (looked->getIdentity().has_value());
            const auto copy = *looked;
            EXPECT_TRUE (isHeld());
            looked.reset();
            EXPECT_TRUE (isHeld()) << "a copy still holds it";
            if (releasedFirst)
            {
                copy.release();
                EXPECT_FALSE (isHeld());
            }
        }
        EXPECT_FALSE (isHeld());
    }
}

// The free sibling is chosen as the write will find names: a link to nowhere
// under "Pad(2).syx" is passed over, a gap in the numbers is taken, and the
// search ends at once where a name cannot be examined.
TEST (NameHolder, TheFreeSiblingIsOneThatNothingHolds)
{
    TemporaryFolder folder;
    const auto hold = [&folder] (const juce::String& name) { return folder.getChildFile (name).replaceWithText ("x"); };
    ASSERT_TRUE (hold ("Pad.syx"));
    ASSERT_TRUE (hold ("Lead(7).syx"));
    ASSERT_TRUE (hold (".syx"));
    for (const auto* name : { "Keys.syx", "Keys(2).syx", "Keys(4).syx", "Keys(03).syx" })
        ASSERT_TRUE (hold (name));
   #if JUCE_WINDOWS
    ASSERT_TRUE (hold ("Pad(2).syx"));
   #else
    ASSERT_TRUE (folder.getChildFile ("Gone.syx").createSymbolicLink (folder.getChildFile ("Pad(2).syx"), false));
    // A name longer than the file system takes cannot be examined.
    const auto longStem = juce::String::repeatedString ("L", 250);
    ASSERT_TRUE (folder.getChildFile (longStem + ".syx").create());
   #endif

    struct Case
    {
        juce::String file;
        const char* expected; // nullptr: none
    };
    std::vector<Case> cases = {
        { "Free.syx", "Free.syx" },
        { "Pad.syx", "Pad(3).syx" },
        { "Lead(7).syx", "Lead(8).syx" },
        { ".syx", ".syx.syx" },
        { "Keys.syx", "Keys(3).syx" }, // "Keys(03).syx" is another name
    };
   #if ! JUCE_WINDOWS
    cases.push_back ({ longStem + ".syx", nullptr });
   #endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto sibling = NameHolder::findFreeSibling (folder.getChildFile (c.file));
        ASSERT_EQ (sibling.has_value(), c.expected != nullptr);
        if (sibling.has_value())
        {
            EXPECT_EQ (sibling->getFileName(), c.expected);
        }
    }
}

// However many numbered names a folder holds, the next one is found: a user
// who keeps both at every download gathers hundreds of each name.
TEST (NameHolder, TheFreeSiblingIsFoundBeyondAThousandNumberedNames)
{
    TemporaryFolder folder;
    constexpr int held = 2500;
    ASSERT_TRUE (folder.getChildFile ("Init.syx").replaceWithText ("x"));
    for (int n = 2; n <= held; ++n)
        ASSERT_TRUE (folder.getChildFile ("Init(" + juce::String (n) + ").syx").replaceWithText ("x"));

    const auto sibling = NameHolder::findFreeSibling (folder.getChildFile ("Init.syx"));
    ASSERT_TRUE (sibling.has_value());
    EXPECT_EQ (sibling->getFileName(), "Init(" + juce::String (held + 1) + ").syx");
}

#include "core/NameHolder.h"
#include "core/OpenFileLimit.h"
#include "core/PresetFileWriter.h"
#include "support/OpenFileRoom.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The descriptors that a question's holds leave to the program's own work
// grow with the limit, within bounds: never so few that a download, the
// Bin's own records or the window's fonts run short, never so many that a
// Bin of thousands of presets, ten times over, is not held whole under the
// limit that start-up raises to (the hard one: 524288 where systemd sets it,
// 1048576 in many containers, 65536 or 4096 on some systems).
TEST (NameHolder, TheReserveOfDescriptorsScalesWithTheLimit)
{
    struct Case
    {
        juce::int64 limit;
        juce::int64 heldAtLeast; // question holds the limit has room for
    };
    const Case cases[] = {
        { 1024, 700 }, { 4096, 3800 }, { 65536, 60000 }, { 524288, 500000 }, { 1048576, 1000000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.limit);
        const auto reserve = getOpenFileReserve (c.limit);
        EXPECT_GE (reserve, 256) << "room for the program's own work";
        EXPECT_LE (reserve, 4096);
        EXPECT_GE (c.limit - reserve, c.heldAtLeast);
    }
    // A tiny limit keeps half; none keeps none.
    EXPECT_EQ (getOpenFileReserve (100), 50);
    EXPECT_EQ (getOpenFileReserve (0), 0);

    // A higher limit never leaves a question fewer files.
    for (juce::int64 limit = 1; limit < 200000; ++limit)
        ASSERT_LE (limit - 1 - getOpenFileReserve (limit - 1), limit - getOpenFileReserve (limit)) << limit;
}

#if JUCE_LINUX
// Holds for a question take descriptors only while the reserve stays free:
// past it, a name is looked at but not held, and the program's own work
// (a hold of its own, a preset file written) still gets its descriptors.
TEST (NameHolder, HoldsForAQuestionLeaveTheReserveToTheProgramsOwnWork)
{
    TemporaryFolder folder;
    constexpr int count = 60;
    constexpr int room = 10;
    std::vector<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        files.push_back (folder.getChildFile ("Many " + juce::String (i) + ".syx"));
        ASSERT_TRUE (files.back().replaceWithText ("preset"));
    }
    const auto written = folder.getChildFile ("Written.syx");
    const auto limit = OpenFileRoom::limitForQuestionRoom (room);
    ASSERT_GT (limit, 0);
    const auto reserve = getOpenFileReserve (limit);

    // The numbers of the reserve, the top ones under the limit, that are free.
    const auto freeInReserve = [&] { return OpenFileRoom::countFreeBelow (limit) - OpenFileRoom::countFreeBelow (limit - reserve); };
    const auto freeInReserveBefore = freeInReserve();
    ASSERT_GT (freeInReserveBefore, reserve / 2);

    std::vector<NameHolder> held;
    held.reserve (files.size());
    juce::int64 freeInReserveAfterHolds = 0;
    std::optional<NameHolder> own;
    bool wrote = false;
    {
        OpenFileRoom::Lowered lowered (limit);
        ASSERT_TRUE (lowered.isLowered());
        for (const auto& file : files)
            held.push_back (NameHolder::ofLeavingReserve (file));
        freeInReserveAfterHolds = freeInReserve();
        own = NameHolder::of (files.back());
        PresetFileWriter writer (written);
        wrote = writer.isOpen() && writer.commit (juce::MemoryBlock ("\xf0\xf7", 2));
    }

    const auto heldCount = std::count_if (held.begin(), held.end(), [] (const NameHolder& h) { return h.getIdentity().has_value(); });
    EXPECT_EQ (heldCount, room);
    EXPECT_EQ (freeInReserveAfterHolds, freeInReserveBefore) << "the reserve is left free";
    for (const auto& h : held)
        EXPECT_EQ (h.getKind(), NameHolder::Kind::file) << "a name not held is still looked at";
    EXPECT_TRUE (own->getIdentity().has_value()) << "the program's own hold";
    EXPECT_TRUE (wrote) << "the program's own write";
    EXPECT_TRUE (written.existsAsFile());

    // Let go of, the holds give their descriptors back.
    const auto openBefore = OpenFileRoom::countOpenBelow (limit);
    for (const auto& h : held)
        h.release();
    EXPECT_EQ (OpenFileRoom::countOpenBelow (limit), openBefore - room);
}
#endif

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

#include "core/NameHolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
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

// The free sibling is chosen as the write will find names: a link to nowhere
// under "Pad(2).syx" is passed over, and the search ends however many names
// are held.
TEST (NameHolder, TheFreeSiblingIsOneThatNothingHolds)
{
    TemporaryFolder folder;
    const auto hold = [&folder] (const char* name) { return folder.getChildFile (name).replaceWithText ("x"); };
    ASSERT_TRUE (hold ("Pad.syx"));
    ASSERT_TRUE (hold ("Lead(7).syx"));
    ASSERT_TRUE (hold (".syx"));
    ASSERT_TRUE (hold ("Keys.syx"));
    ASSERT_TRUE (hold ("Keys(2).syx"));
    ASSERT_TRUE (hold ("Keys(3).syx"));
   #if JUCE_WINDOWS
    ASSERT_TRUE (hold ("Pad(2).syx"));
   #else
    ASSERT_TRUE (folder.getChildFile ("Gone.syx").createSymbolicLink (folder.getChildFile ("Pad(2).syx"), false));
   #endif

    struct Case
    {
        const char* file;
        int maxNames;
        const char* expected; // nullptr: none
    };
    const Case cases[] = {
        { "Free.syx", 10, "Free.syx" },
        { "Pad.syx", 10, "Pad(3).syx" },
        { "Lead(7).syx", 10, "Lead(8).syx" },
        { ".syx", 10, ".syx.syx" },
        { "Keys.syx", 2, nullptr },
        { "Keys.syx", 3, "Keys(4).syx" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto sibling = NameHolder::findFreeSibling (folder.getChildFile (c.file), c.maxNames);
        ASSERT_EQ (sibling.has_value(), c.expected != nullptr);
        if (sibling.has_value())
        {
            EXPECT_EQ (sibling->getFileName(), c.expected);
        }
    }
}

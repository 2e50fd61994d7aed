#include "core/FileIdentity.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <unistd.h>
#endif

namespace
{
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

bool makeHardLink (const juce::File& existing, const juce::File& link)
{
   #if JUCE_WINDOWS
    return CreateHardLinkW (link.getFullPathName().toWideCharPointer(), existing.getFullPathName().toWideCharPointer(), nullptr) != 0;
   #else
    return ::link (existing.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
   #endif
}
} // namespace

// Two names are one entry exactly when writing under one rewrites the other:
// letter case counts only where the folder tells it apart, for every letter
// that has a case, and a short name reaches its file's entry. A link, or a
// hard link under another name, is an entry of its own, though it reaches
// the same file.
TEST (FileIdentity, TwoNamesAreOneEntryOnlyWhereTheyAreOneDirectoryEntry)
{
    TemporaryFolder folder;
    const auto pad = folder.getChildFile ("pad.syx");
    const auto emile = folder.getChildFile (utf8 ("\xc3\xa9mile.syx"));
    const auto other = folder.getChildFile ("Other.syx");
    const auto longName = folder.getChildFile ("A preset with a long name.syx");
    const auto shared = folder.getChildFile ("shared.syx");
    for (const auto& f : { pad, emile, other, longName, shared })
        ASSERT_TRUE (f.replaceWithText (f.getFileName()));
    const auto hardLink = folder.getChildFile ("Hard.syx");
    const auto linked = makeHardLink (shared, hardLink);

    // A name of other case reaches the file exactly where the folder ignores case.
    const auto upperPad = folder.getChildFile ("Pad.syx");
    const auto upperEmile = folder.getChildFile (utf8 ("\xc3\x89mile.syx"));
    const auto upperShared = folder.getChildFile ("SHARED.syx");

    struct Case
    {
        const char* label;
        juce::File a, b;
        bool same;
    };
    std::vector<Case> cases = {
        { "one path", pad, pad, true },
        { "two files", pad, other, false },
        { "a folder and a file in it", folder.getFile(), pad, false },
        { "A to Z in other case", pad, upperPad, upperPad.existsAsFile() },
        { "an accented letter in other case", emile, upperEmile, upperEmile.existsAsFile() },
        { "a file and a free name", pad, folder.getChildFile ("Free.syx"), false },
        { "one free name", folder.getChildFile ("Free.syx"), folder.getChildFile ("Free.syx"), true },
        { "two free names", folder.getChildFile ("Free.syx"), folder.getChildFile ("Gone.syx"), false },
    };
    if (linked)
    {
        cases.push_back ({ "a hard link under another name", shared, hardLink, false });
        cases.push_back ({ "a hard-linked file in other case", shared, upperShared, upperShared.existsAsFile() });
    }

   #if JUCE_WINDOWS
    // Windows keeps a short 8.3 name beside a long one where the volume makes them.
    WCHAR shortPath[MAX_PATH] {};
    if (GetShortPathNameW (longName.getFullPathName().toWideCharPointer(), shortPath, MAX_PATH) > 0)
    {
        const juce::File shortName { juce::String (shortPath) };
        if (shortName.getFileName() != longName.getFileName())
            cases.push_back ({ "a short name", longName, shortName, true });
    }
   #else
    // Windows makes symbolic links only for some users.
    const auto link = folder.getChildFile ("Link.syx");
    const auto broken = folder.getChildFile ("Broken.syx");
    ASSERT_TRUE (pad.createSymbolicLink (link, false));
    ASSERT_TRUE (folder.getChildFile ("nowhere.syx").createSymbolicLink (broken, false));
    cases.push_back ({ "a link and the file it leads to", pad, link, false });
    cases.push_back ({ "a link to nowhere and itself", broken, broken, true });
    cases.push_back ({ "a link to nowhere and its target's name", broken, folder.getChildFile ("nowhere.syx"), false });
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (FileIdentity::isSameEntry (c.a, c.b), c.same);
        EXPECT_EQ (FileIdentity::isSameEntry (c.b, c.a), c.same);
    }
}

// A link's own identity is not its target's, and one whose target is gone
// still has one: it holds its name.
TEST (FileIdentity, AnEntrysIdentityIsItsOwnAndTheFilesIsWhereItLeads)
{
   #if JUCE_WINDOWS
    GTEST_SKIP() << "Windows makes symbolic links only for some users";
   #else
    TemporaryFolder folder;
    const auto pad = folder.getChildFile ("Pad.syx");
    ASSERT_TRUE (pad.replaceWithText ("Pad"));
    const auto link = folder.getChildFile ("Link.syx");
    const auto broken = folder.getChildFile ("Broken.syx");
    ASSERT_TRUE (pad.createSymbolicLink (link, false));
    ASSERT_TRUE (folder.getChildFile ("Gone.syx").createSymbolicLink (broken, false));

    EXPECT_EQ (FileIdentity::of (link), FileIdentity::of (pad));
    ASSERT_TRUE (FileIdentity::ofEntry (link).has_value());
    EXPECT_NE (FileIdentity::ofEntry (link), FileIdentity::ofEntry (pad));
    EXPECT_FALSE (FileIdentity::of (broken).has_value());
    EXPECT_TRUE (FileIdentity::ofEntry (broken).has_value());
    EXPECT_FALSE (FileIdentity::ofEntry (folder.getChildFile ("Gone.syx")).has_value());
   #endif
}

// Windows names a file by a 64-bit index, which ReFS shares between files
// and some network redirectors give as 0, and by a 128-bit id, which
// FileIdInfo gives where the file system has one. An id that
// names no file is no identity, and nothing may be decided from it.
TEST (FileIdentity, OnWindowsOnlyAnIdThatNamesOneFileIsAnIdentity)
{
    using Answer = FileIdentity::WindowsAnswer;
    const auto id = [] (juce::uint64 volume, std::initializer_list<int> bytes)
    {
        Answer::IdInfo info;
        info.volume = volume;
        size_t i = 0;
        for (auto b : bytes)
            info.id[i++] = static_cast<juce::uint8> (b);
        return info;
    };
    const auto index = [] (juce::uint32 volume, juce::uint64 i) { return Answer::HandleInfo { volume, i, 1 }; };
    std::array<juce::uint8, 16> ones {};
    ones.fill (0xff);
    Answer::IdInfo allOnes;
    allOnes.id = ones;

    struct Case
    {
        const char* label;
        Answer a, b;
        bool aKnown, bKnown, same;
    };
    const Case cases[] = {
        { "one 128-bit id", { id (7, { 1, 2 }), index (7, 5) }, { id (7, { 1, 2 }), index (7, 5) }, true, true, true },
        { "ReFS: one 64-bit index, two 128-bit ids", { id (7, { 5, 0, 0, 0, 0, 0, 0, 0, 1 }), index (7, 5) },
          { id (7, { 5, 0, 0, 0, 0, 0, 0, 0, 2 }), index (7, 5) }, true, true, false },
        { "one id on two volumes", { id (7, { 1 }), index (7, 1) }, { id (8, { 1 }), index (8, 1) }, true, true, false },
        { "a 128-bit id of zeros", { id (7, {}), index (7, 5) }, { id (7, {}), index (7, 5) }, false, false, false },
        { "a 128-bit id of ones", { allOnes, index (7, 5) }, { allOnes, index (7, 5) }, false, false, false },
        { "no 128-bit id given, one index", { std::nullopt, index (7, 9) }, { std::nullopt, index (7, 9) }, true, true, true },
        { "no 128-bit id given, two indexes", { std::nullopt, index (7, 9) }, { std::nullopt, index (7, 10) }, true, true, false },
        { "a redirector's index 0", { std::nullopt, index (7, 0) }, { std::nullopt, index (7, 0) }, false, false, false },
        { "nothing answered", { std::nullopt, std::nullopt }, { std::nullopt, std::nullopt }, false, false, false },
        { "a 128-bit id and an index of the same value", { id (7, { 9 }), index (7, 9) }, { std::nullopt, index (7, 9) }, true,
          true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto a = FileIdentity::fromWindowsAnswer (c.a);
        const auto b = FileIdentity::fromWindowsAnswer (c.b);
        EXPECT_EQ (a.has_value(), c.aKnown);
        EXPECT_EQ (b.has_value(), c.bKnown);
        EXPECT_EQ (a.has_value() && b.has_value() && *a == *b, c.same);
    }
}

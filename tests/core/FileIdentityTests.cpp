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

// Two names reach one file exactly when the file system says so, whatever
// their texts: letter case counts only where the folder tells it apart, for
// every letter that has a case, and links and short names reach the file too.
TEST (FileIdentity, TwoNamesAreOneFileExactlyWhereTheFileSystemSaysSo)
{
    TemporaryFolder folder;
    const auto pad = folder.getChildFile ("pad.syx");
    const auto emile = folder.getChildFile (utf8 ("\xc3\xa9mile.syx"));
    const auto other = folder.getChildFile ("Other.syx");
    const auto longName = folder.getChildFile ("A preset with a long name.syx");
    for (const auto& f : { pad, emile, other, longName })
        ASSERT_TRUE (f.replaceWithText (f.getFileName()));
    const auto link = folder.getChildFile ("Link.syx");
    const auto linked = makeHardLink (pad, link);

    // A name of other case reaches the file exactly where the folder ignores case.
    const auto upperPad = folder.getChildFile ("Pad.syx");
    const auto upperEmile = folder.getChildFile (utf8 ("\xc3\x89mile.syx"));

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
        cases.push_back ({ "a hard link", pad, link, true });

   #if JUCE_WINDOWS
    // Windows keeps a short 8.3 name beside a long one where the volume makes them.
    WCHAR shortPath[MAX_PATH] {};
    if (GetShortPathNameW (longName.getFullPathName().toWideCharPointer(), shortPath, MAX_PATH) > 0)
    {
        const juce::File shortName { juce::String (shortPath) };
        if (shortName.getFileName() != longName.getFileName())
            cases.push_back ({ "a short name", longName, shortName, true });
    }
   #endif

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (FileIdentity::isSameFile (c.a, c.b), c.same);
        EXPECT_EQ (FileIdentity::isSameFile (c.b, c.a), c.same);
    }
}

#include "support/TestPaths.h"
#include "workflows/RecycleBin.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX
namespace
{
// Points the desktop's folders at a fresh home for the object's lifetime.
// GLib reads them once per process, on first use: nothing before this test
// may have moved a file to the real bin (ctest runs each test on its own).
class FreshHome
{
public:
    FreshHome()
    {
        for (const auto* name : { "HOME", "XDG_DATA_HOME" })
            if (const auto* value = std::getenv (name))
                saved.set (name, value);
        setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_DATA_HOME", getDataHome().getFullPathName().toRawUTF8(), 1);
    }

    ~FreshHome()
    {
        for (const auto* name : { "HOME", "XDG_DATA_HOME" })
        {
            if (saved.containsKey (name))
                setenv (name, saved[name].toRawUTF8(), 1);
            else
                unsetenv (name);
        }
    }

    juce::File getDataHome() const { return home.getChildFile (".local/share"); }
    juce::File getTrash() const { return getDataHome().getChildFile ("Trash"); }

private:
    TemporaryFolder home;
    juce::StringPairArray saved;
};
} // namespace

TEST (SystemRecycleBin, MovesFilesToTheDesktopsBinWhereTheyCanBeRestored)
{
    FreshHome fresh;
    TemporaryFolder library;
    auto& bin = RecycleBin::getCurrent();
    ASSERT_FALSE (fresh.getDataHome().exists()) << "no bin yet";

    const auto first = library.getChildFile ("Pad.syx");
    const auto second = library.getChildFile ("Sub/Pad.syx");
    ASSERT_TRUE (first.replaceWithText ("first"));
    ASSERT_TRUE (second.getParentDirectory().createDirectory());
    ASSERT_TRUE (second.replaceWithText ("second"));

    ASSERT_TRUE (bin.moveToBin (first));
    ASSERT_TRUE (bin.moveToBin (second));
    EXPECT_FALSE (first.exists());
    EXPECT_FALSE (second.exists());
    EXPECT_FALSE (bin.moveToBin (library.getChildFile ("never-there.syx"))) << "nothing was taken";

    // Both kept, each with the record that puts it back where it was.
    const auto files = fresh.getTrash().getChildFile ("files");
    const auto info = fresh.getTrash().getChildFile ("info");
    const auto binned = files.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (binned.size(), 2);
    juce::StringArray contents, origins;
    for (const auto& f : binned)
    {
        contents.add (f.loadFileAsString());
        const auto record = info.getChildFile (f.getFileName() + ".trashinfo").loadFileAsString();
        origins.add (record.fromFirstOccurrenceOf ("Path=", false, false).upToFirstOccurrenceOf ("\n", false, false));
    }
    contents.sort (false);
    origins.sort (false);
    EXPECT_EQ (contents.joinIntoString (","), "first,second");
    EXPECT_EQ (origins.joinIntoString (","), first.getFullPathName() + "," + second.getFullPathName());

    // Where the bin cannot be made, the file stays where it is and is not reported as moved.
    const auto kept = library.getChildFile ("Kept.syx");
    ASSERT_TRUE (kept.replaceWithText ("kept"));
    const auto aside = fresh.getDataHome().getChildFile ("Trash-aside");
    ASSERT_TRUE (fresh.getTrash().moveFileTo (aside));
    ASSERT_TRUE (fresh.getTrash().replaceWithText ("not a folder"));

    EXPECT_FALSE (bin.moveToBin (kept));
    EXPECT_EQ (kept.loadFileAsString(), "kept");
}
#endif

#if JUCE_WINDOWS
// A drive without a bin, where the file would be deleted for good, cannot be
// made here; this shows that the check for one lets a file on a drive with a
// bin through.
TEST (SystemRecycleBin, MovesAFileOnADriveWithABin)
{
    TemporaryFolder library;
    const auto file = library.getChildFile ("Pad.syx");
    ASSERT_TRUE (file.replaceWithText ("pad"));

    EXPECT_TRUE (RecycleBin::getCurrent().moveToBin (file));
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (RecycleBin::getCurrent().moveToBin (file)) << "a file already gone was not moved";
}
#endif

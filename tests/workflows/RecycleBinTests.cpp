#include "support/TestPaths.h"
#include "workflows/RecycleBin.h"
#include "workflows/ShellDeleteWatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

// What the shell reports while it deletes a file "to the bin", and what the
// program makes of it: a delete the shell could not recycle is refused, and
// only a file that reached the bin counts as moved.
TEST (ShellDeleteWatch, RefusesADeleteForGoodAndCountsOnlyWhatReachedTheBin)
{
    struct Case
    {
        const char* what;
        std::function<void (ShellDeleteWatch&)> shell;
        bool fileStillThere;
        bool reachedBin;
    };
    const auto recycled = [] (ShellDeleteWatch& w)
    {
        EXPECT_TRUE (w.allowDelete (true));
        w.deleted (true, true);
    };
    const Case cases[] = {
        { "recycled", recycled, false, true },
        { "the shell will not recycle (a bin set to delete at once, a share, a file too large for the bin)",
          [] (ShellDeleteWatch& w) { EXPECT_FALSE (w.allowDelete (false)); }, true, false },
        { "deleted for good all the same after a refusal", [] (ShellDeleteWatch& w)
          {
              EXPECT_FALSE (w.allowDelete (false));
              w.deleted (true, false);
          }, false, false },
        { "asked about recycling, then deleted for good", [] (ShellDeleteWatch& w)
          {
              EXPECT_TRUE (w.allowDelete (true));
              w.deleted (true, false);
          }, false, false },
        { "a refusal is kept when the shell asks again", [] (ShellDeleteWatch& w)
          {
              EXPECT_FALSE (w.allowDelete (false));
              EXPECT_FALSE (w.allowDelete (true));
              w.deleted (true, true);
          }, false, false },
        { "the delete failed", [] (ShellDeleteWatch& w)
          {
              EXPECT_TRUE (w.allowDelete (true));
              w.deleted (false, false);
          }, true, false },
        { "reported in the bin without being asked about", [] (ShellDeleteWatch& w) { w.deleted (true, true); }, false, false },
        { "the shell said nothing (no file operation on this system)", [] (ShellDeleteWatch&) {}, true, false },
        { "reported in the bin, but the file is still there", recycled, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShellDeleteWatch watch;
        c.shell (watch);
        EXPECT_EQ (watch.reachedBin (c.fileStillThere), c.reachedBin);
    }
}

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
// A drive without a bin, where the shell would delete the file for good,
// cannot be made here (ShellDeleteWatch's cases stand for it). A file is
// either reported moved and gone from its folder, or kept where it was.
TEST (SystemRecycleBin, ReportsAFileMovedOnlyWhenItLeftItsFolder)
{
    TemporaryFolder library;
    const auto file = library.getChildFile ("Pad.syx");
    ASSERT_TRUE (file.replaceWithText ("pad"));

    if (RecycleBin::getCurrent().moveToBin (file))
    {
        EXPECT_FALSE (file.exists());
        EXPECT_FALSE (RecycleBin::getCurrent().moveToBin (file)) << "a file already gone was not moved";
    }
    else
    {
        EXPECT_EQ (file.loadFileAsString(), "pad");
    }
}
#endif

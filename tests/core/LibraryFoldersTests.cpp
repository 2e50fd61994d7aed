/*
 * Tests LibraryFolders, a list built from a fixed table of four defaults plus user folders, where
 * defaults are hidden by key. The defaults are a "Pelmora" child of documents, music, desktop and
 * the profile's Downloads. A TemporaryShellFolders fixture supplies the shell folders, so a test
 * edits them before building the list. It then checks visibleDefaults, customFolders, hiddenKeys
 * and the combined allFolders after add, remove and restore. The cases expect allFolders to be the
 * visible defaults in table order followed by user folders, paths to be compared as exact text,
 * and at most ten user folders to be kept.
 */
#include "core/LibraryFolders.h"
#include "support/TemporaryShellFolders.h"

#include <gtest/gtest.h>

namespace
{
// Builds an array from a brace list so that expected lists can be written inline in EXPECT_EQ.
juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray array;
    for (const auto& item : items)
        array.add (item);
    return array;
}

class LibraryFoldersTest : public ::testing::Test
{
protected:
    // Expected default paths, read from the fixture's shell folders at call time, so they follow
    // any edit a test makes to shell.
    juce::String pelmora() const { return shell.documents.getChildFile ("Pelmora").getFullPathName(); }
    juce::String music() const { return shell.music.getFullPathName(); }
    juce::String desktop() const { return shell.desktop.getFullPathName(); }
    juce::String downloads() const { return shell.profile.getChildFile ("Downloads").getFullPathName(); }

    // A user folder that exists, under the temporary root.
    juce::String makeFolder (const juce::String& name) const
    {
        const auto f = shell.getRoot().getChildFile ("user").getChildFile (name);
        f.createDirectory();
        return f.getFullPathName();
    }

    juce::StringArray makeFolders (int count) const
    {
        juce::StringArray paths;
        for (int i = 0; i < count; ++i)
            paths.add (makeFolder ("f" + juce::String (i)));
        return paths;
    }

    TemporaryShellFolders shell;
};
} // namespace

TEST_F (LibraryFoldersTest, DefaultsInTableOrderAndTheDocumentsChildIsCreated)
{
    // The Pelmora child is absent before construction; building the list is what creates it.
    ASSERT_FALSE (shell.documents.getChildFile ("Pelmora").exists());
    const LibraryFolders folders;

    EXPECT_TRUE (shell.documents.getChildFile ("Pelmora").isDirectory());
    EXPECT_EQ (folders.visibleDefaults, strings ({ pelmora(), music(), desktop(), downloads() }));
    EXPECT_EQ (folders.allFolders, folders.visibleDefaults);
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
    EXPECT_TRUE (folders.customFolders.isEmpty());

    const char* keys[] = { "pelmora", "music", "desktop", "downloads" };
    for (size_t i = 0; i < folders.defaults.size(); ++i)
    {
        EXPECT_EQ (folders.defaults[i].key, keys[i]);
        EXPECT_TRUE (folders.defaults[i].exists);
    }
}

TEST_F (LibraryFoldersTest, MissingDefaultsAreNotShown)
{
    // With music and Downloads deleted and documents replaced by a plain file, only desktop is
    // shown, and the Pelmora entry stays in the table with exists false.
    shell.music.deleteRecursively();
    shell.profile.getChildFile ("Downloads").deleteRecursively();
    // A file where the documents folder should be: the child cannot be created.
    shell.documents.deleteRecursively();
    shell.documents.create();

    const LibraryFolders folders;
    EXPECT_EQ (folders.allFolders, strings ({ desktop() }));
    EXPECT_FALSE (folders.defaults[0].exists);
}

TEST_F (LibraryFoldersTest, TwoDefaultsWithOnePathAppearOnceAndGoTogether)
{
    // As on a desktop whose unused XDG folders all point at the home folder.
    shell.desktop = shell.music;
    // Here desktop() and music() give the same path, which the list shows once, in music's place.
    LibraryFolders folders;
    EXPECT_EQ (folders.visibleDefaults, strings ({ pelmora(), music(), downloads() }));

    // Removing that one path hides both keys, in table order, and adding it back clears both.
    folders.remove (music());
    EXPECT_FALSE (folders.allFolders.contains (music())) << "a removed folder must leave the list";
    EXPECT_EQ (folders.hiddenKeys, strings ({ "music", "desktop" }));

    folders.add (music());
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
    EXPECT_EQ (folders.visibleDefaults, strings ({ pelmora(), music(), downloads() }));
}

TEST_F (LibraryFoldersTest, UserFoldersFollowTheVisibleDefaults)
{
    LibraryFolders folders;
    const auto a = makeFolder ("a");
    const auto b = makeFolder ("b");
    folders.add (a);
    folders.add (b);
    // With desktop hidden, user folders follow the three visible defaults in the order they were
    // added, so a sits at index 3.
    folders.remove (desktop());

    EXPECT_EQ (folders.allFolders, strings ({ pelmora(), music(), downloads(), a, b }));
    EXPECT_EQ (folders.allFolders.indexOf (a), folders.visibleDefaults.size());
    EXPECT_EQ (folders.customFolders, strings ({ a, b }));
}

TEST_F (LibraryFoldersTest, AddingPastTenDropsTheOldest)
{
    LibraryFolders folders;
    const auto paths = makeFolders (11);
    for (int i = 0; i < 10; ++i)
        folders.add (paths[i]);
    ASSERT_EQ (folders.customFolders.size(), 10);

    folders.add (paths[3]); // already there: keeps its place
    EXPECT_EQ (folders.customFolders[3], paths[3]);
    EXPECT_EQ (folders.customFolders.size(), 10);

    // The eleventh folder drops the oldest, paths[0]: paths[1] becomes first and paths[10] last.
    folders.add (paths[10]);
    ASSERT_EQ (folders.customFolders.size(), LibraryFolders::maxCustomFolders);
    EXPECT_EQ (folders.customFolders.getReference (0), paths[1]);
    EXPECT_EQ (folders.customFolders.getReference (9), paths[10]);
    EXPECT_FALSE (folders.allFolders.contains (paths[0]));
}

TEST_F (LibraryFoldersTest, RemovingAndAddingADefaultHidesAndRestoresItInItsPlace)
{
    LibraryFolders folders;
    folders.add (makeFolder ("mine"));

    folders.remove (music());
    EXPECT_EQ (folders.hiddenKeys, strings ({ "music" }));
    EXPECT_FALSE (folders.allFolders.contains (music()));
    folders.remove (music());
    EXPECT_EQ (folders.hiddenKeys, strings ({ "music" })) << "each key once";

    // Adding a hidden default's path unhides it instead of making a user folder, and it returns to
    // its table place, index 1, right after pelmora.
    folders.add (music());
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
    EXPECT_EQ (folders.allFolders.indexOf (music()), 1) << "back before desktop, not at the end";
    EXPECT_FALSE (folders.customFolders.contains (music()));
}

TEST_F (LibraryFoldersTest, AddingADefaultThatAppearedLaterShowsIt)
{
    shell.music.deleteRecursively();
    LibraryFolders folders;
    ASSERT_FALSE (folders.allFolders.contains (music()));

    // Music did not exist when the list was built, so it was left out; add checks again, marks it
    // as existing and shows it in its table place.
    shell.music.createDirectory();
    folders.add (music());
    EXPECT_TRUE (folders.findDefaultByPath (music())->exists);
    EXPECT_EQ (folders.allFolders.indexOf (music()), 1);
}

TEST_F (LibraryFoldersTest, RemovingAUserFolderDropsIt)
{
    LibraryFolders folders;
    const auto a = makeFolder ("a");
    folders.add (a);
    folders.remove (a);
    EXPECT_TRUE (folders.customFolders.isEmpty());
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
    EXPECT_FALSE (folders.allFolders.contains (a));
}

TEST_F (LibraryFoldersTest, AddIgnoresWhatIsNotAnExistingFolder)
{
    LibraryFolders folders;
    const auto file = shell.getRoot().getChildFile ("file.txt");
    file.create();

    // Each of these is refused: a relative path, the empty string, a path with nothing there, and
    // a plain file.
    const juce::String rejected[] = { "relative/path", "", shell.getRoot().getChildFile ("missing").getFullPathName(),
                                      file.getFullPathName() };
    for (const auto& path : rejected)
    {
        SCOPED_TRACE (path);
        const auto before = folders.allFolders;
        folders.add (path);
        EXPECT_EQ (folders.allFolders, before);
        EXPECT_TRUE (folders.customFolders.isEmpty());
    }
}

TEST_F (LibraryFoldersTest, PathsAreComparedAsExactText)
{
    LibraryFolders folders;
    // The trailing separator gives other text for the desktop folder: it is accepted as a user
    // folder because the folder exists, but it matches no default. A folder whose name differs
    // only in letter case is treated the same way.
    const auto withSeparator = desktop() + juce::File::getSeparatorString();
    folders.add (withSeparator);
    EXPECT_EQ (folders.customFolders, strings ({ withSeparator }));
    EXPECT_EQ (folders.findDefaultByPath (withSeparator), nullptr);
    EXPECT_NE (folders.findDefaultByPath (desktop()), nullptr);

    const auto otherCase = shell.getRoot().getChildFile ("MUSIC");
    otherCase.createDirectory();
    folders.add (otherCase.getFullPathName());
    EXPECT_TRUE (folders.customFolders.contains (otherCase.getFullPathName()));
    EXPECT_EQ (folders.findDefaultByPath (otherCase.getFullPathName()), nullptr);
}

TEST_F (LibraryFoldersTest, RestoreDropsWhatNoLongerHolds)
{
    const auto a = makeFolder ("a");
    const auto b = makeFolder ("b");
    // Worked case: desktop is a default, the relative and vanished paths fail, and the second a
    // repeats, so a and b remain. Among the keys, bogus names no default and music repeats,
    // leaving music and downloads in table order.
    const juce::StringArray savedUser { a, desktop(), "relative/folder", shell.getRoot().getChildFile ("vanished").getFullPathName(), a, b };
    const juce::StringArray savedHidden { "downloads", "bogus", "music", "music" };

    LibraryFolders folders;
    folders.restore (savedUser, savedHidden);

    EXPECT_EQ (folders.customFolders, strings ({ a, b }));
    EXPECT_EQ (folders.hiddenKeys, strings ({ "music", "downloads" })) << "table order, each once";
    EXPECT_EQ (folders.allFolders, strings ({ pelmora(), desktop(), a, b }));
}

TEST_F (LibraryFoldersTest, RestoreKeepsTheLastTen)
{
    const auto paths = makeFolders (12);
    LibraryFolders folders;
    // Of twelve saved folders, only the last ten, paths[2] to paths[11], are kept, which is what
    // removeRange builds.
    folders.restore (paths, {});

    juce::StringArray lastTen (paths);
    lastTen.removeRange (0, 2);
    EXPECT_EQ (folders.customFolders, lastTen);
}

TEST_F (LibraryFoldersTest, RestoreReplacesEarlierLists)
{
    LibraryFolders folders;
    folders.add (makeFolder ("old"));
    folders.remove (music());

    const auto fresh = makeFolder ("fresh");
    // Restore replaces both lists rather than merging them: the earlier user folder and the hidden
    // music key are gone.
    folders.restore ({ fresh }, {});
    EXPECT_EQ (folders.customFolders, strings ({ fresh }));
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
}

TEST_F (LibraryFoldersTest, CopiesAreIndependentForUndo)
{
    LibraryFolders folders;
    const auto a = makeFolder ("a");
    folders.add (a);

    // A copy taken before the removals keeps its own lists, so it can serve as an undo snapshot.
    const auto saved = folders;
    folders.remove (a);
    folders.remove (pelmora());

    EXPECT_EQ (saved.customFolders, strings ({ a }));
    EXPECT_TRUE (saved.hiddenKeys.isEmpty());
    EXPECT_TRUE (saved.allFolders.contains (pelmora()));
}

TEST (LibraryFolders, APlatformWithoutBaseFoldersShowsNoDefaults)
{
    struct NoFolders final : ShellFolders
    {
        juce::File getDocumentsFolder() const override { return {}; }
        juce::File getMusicFolder() const override { return {}; }
        juce::File getDesktopFolder() const override { return {}; }
        juce::File getUserProfileFolder() const override { return {}; }
    } none;

    // The previous shell folders are put back right after construction so later tests see them
    // again.
    const auto* previous = &ShellFolders::getCurrent();
    ShellFolders::install (&none);
    LibraryFolders folders;
    ShellFolders::install (previous);

    EXPECT_TRUE (folders.allFolders.isEmpty());
    EXPECT_EQ (folders.findDefaultByPath ({}), nullptr);
    folders.remove ({});
    EXPECT_TRUE (folders.hiddenKeys.isEmpty());
}

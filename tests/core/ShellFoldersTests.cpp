/*
 * Reads the folders that ShellFolders::getCurrent reports and checks them against the platform.
 * The profile folder must exist and equal USERPROFILE on Windows or HOME elsewhere. On Windows the
 * Documents, Music and Desktop folders must also exist, carry exactly those names, and be distinct
 * from the profile and from each other.
 */
#include "core/ShellFolders.h"

#include <gtest/gtest.h>

// The folders the platform itself gives when no test has installed its own.
// They are only read here: nothing is created in the real account.
TEST (ShellFolders, PlatformFoldersAreTheAccountsOwn)
{
    const auto& shell = ShellFolders::getCurrent();
    const auto profile = shell.getUserProfileFolder();
    ASSERT_TRUE (profile.isDirectory()) << profile.getFullPathName();

#if JUCE_WINDOWS
    EXPECT_EQ (profile.getFullPathName(), juce::File (juce::SystemStats::getEnvironmentVariable ("USERPROFILE", {})).getFullPathName());

    struct Row
    {
        const char* what;
        juce::File folder;
        const char* name;
    };
    const Row rows[] = {
        { "documents", shell.getDocumentsFolder(), "Documents" },
        { "music", shell.getMusicFolder(), "Music" },
        { "desktop", shell.getDesktopFolder(), "Desktop" },
    };

    // Seeded with the profile so that a folder resolving to the profile itself fails the
    // distinctness check; each row's path is added only after its own check, so later rows are
    // compared against it.
    juce::StringArray paths { profile.getFullPathName() };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        EXPECT_TRUE (row.folder.isDirectory()) << row.folder.getFullPathName();
        EXPECT_EQ (row.folder.getFileName(), row.name);
        EXPECT_FALSE (paths.contains (row.folder.getFullPathName())) << "each is a folder of its own";
        paths.add (row.folder.getFullPathName());
    }
#else
    EXPECT_EQ (profile.getFullPathName(), juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getFullPathName());
#endif
}

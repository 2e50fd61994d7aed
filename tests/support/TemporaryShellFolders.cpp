/*
 * Builds the four shell folders under one temporary root, creates them and the profile's
 * Downloads, installs itself as current, and reinstates the previously current folders when
 * destroyed.
 */
#include "support/TemporaryShellFolders.h"

TemporaryShellFolders::TemporaryShellFolders()
    : documents (root.getChildFile ("Documents")),
      music (root.getChildFile ("Music")),
      desktop (root.getChildFile ("Desktop")),
      profile (root.getChildFile ("Home")),
      previous (&ShellFolders::getCurrent())
{
    for (const auto& folder : { documents, music, desktop, profile.getChildFile ("Downloads") })
        folder.createDirectory();

    ShellFolders::install (this);
}

TemporaryShellFolders::~TemporaryShellFolders()
{
    ShellFolders::install (previous);
}

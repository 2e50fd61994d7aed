#pragma once

#include "core/ShellFolders.h"
#include "support/TestPaths.h"

// Shell folders inside a fresh temporary folder, installed for the object's
// lifetime: "Documents", "Music", "Desktop" and the profile "Home" with its
// "Downloads", all created.
class TemporaryShellFolders final : public ShellFolders
{
public:
    TemporaryShellFolders();
    ~TemporaryShellFolders() override;

    juce::File getDocumentsFolder() const override { return documents; }
    juce::File getMusicFolder() const override { return music; }
    juce::File getDesktopFolder() const override { return desktop; }
    juce::File getUserProfileFolder() const override { return profile; }

    const juce::File& getRoot() const noexcept { return root.getFile(); }

private:
    TemporaryFolder root;

public:
    // A test may point these elsewhere (inside getRoot()) before it builds LibraryFolders.
    juce::File documents, music, desktop, profile;

private:
    const ShellFolders* previous = nullptr;

    JUCE_DECLARE_NON_COPYABLE (TemporaryShellFolders)
};

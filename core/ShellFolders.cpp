/*
 * Gives the user's base folders through ShellFolders::getCurrent, which returns the installed
 * replacement when one is set and otherwise one platform object built on its first use. On Windows
 * each folder is asked of the shell by its CSIDL; elsewhere it comes from JUCE's special
 * locations. install only stores the pointer, so a replacement must stay alive while it is
 * installed.
 */
#include "core/ShellFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

namespace
{
#if JUCE_WINDOWS
// The shell's own folders of the user's account.
class PlatformShellFolders final : public ShellFolders
{
public:
    juce::File getDocumentsFolder() const override { return get (CSIDL_PERSONAL); }
    juce::File getMusicFolder() const override { return get (CSIDL_MYMUSIC); }
    juce::File getDesktopFolder() const override { return get (CSIDL_DESKTOP); }
    juce::File getUserProfileFolder() const override { return get (CSIDL_PROFILE); }

private:
    // Empty when the shell has no such folder for this account.
    static juce::File get (int csidl)
    {
        // Zeroed so the text is terminated even where the call leaves the buffer untouched; the
        // last argument FALSE asks the shell not to create a missing folder.
        WCHAR path[MAX_PATH] = {};
        if (! SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE))
            return {};
        const juce::String text (path);
        // A result that is not an absolute path becomes the empty File the interface promises,
        // rather than a File built from relative text.
        return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
    }
};
#else
// Elsewhere the folders follow the platform's conventions, as JUCE knows them.
class PlatformShellFolders final : public ShellFolders
{
public:
    juce::File getDocumentsFolder() const override { return get (juce::File::userDocumentsDirectory); }
    juce::File getMusicFolder() const override { return get (juce::File::userMusicDirectory); }
    juce::File getDesktopFolder() const override { return get (juce::File::userDesktopDirectory); }
    juce::File getUserProfileFolder() const override { return get (juce::File::userHomeDirectory); }

private:
    static juce::File get (juce::File::SpecialLocationType type) { return juce::File::getSpecialLocation (type); }
};
#endif

// nullptr while nothing is installed; not owned.
const ShellFolders* installed = nullptr;
} // namespace

const ShellFolders& ShellFolders::getCurrent()
{
    // A function-local static, built once on the first call and reused after that.
    static const PlatformShellFolders platform;
    return installed != nullptr ? *installed : platform;
}

void ShellFolders::install (const ShellFolders* replacement)
{
    installed = replacement;
}

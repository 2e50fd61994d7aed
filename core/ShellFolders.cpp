#include "core/ShellFolders.h"

namespace
{
// On Windows JUCE answers these from SHGetSpecialFolderPathW (CSIDL_PERSONAL,
// CSIDL_MYMUSIC, CSIDL_DESKTOP, CSIDL_PROFILE, empty on failure); elsewhere
// from the platform's own conventions. So one implementation serves all.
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

const ShellFolders* installed = nullptr;
} // namespace

const ShellFolders& ShellFolders::getCurrent()
{
    static const PlatformShellFolders platform;
    return installed != nullptr ? *installed : platform;
}

void ShellFolders::install (const ShellFolders* replacement)
{
    installed = replacement;
}

#include "core/FileIdentity.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

std::optional<FileIdentity> FileIdentity::of (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return std::nullopt;

   #if JUCE_WINDOWS
    // No access asked for, so a file held open elsewhere or one the user may
    // not read still tells who it is; backup semantics open folders too.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    if (! known)
        return std::nullopt;
    return FileIdentity (info.dwVolumeSerialNumber,
                         (static_cast<juce::uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow);
   #else
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity (static_cast<juce::uint64> (info.st_dev), static_cast<juce::uint64> (info.st_ino));
   #endif
}

bool FileIdentity::isSameFile (const juce::File& a, const juce::File& b)
{
    // juce::File's own comparison ignores letter case on Windows, and only
    // for the letters A to Z: it would take two presets of a folder that
    // tells case apart for one, and one file named with É and é for two.
    const auto ia = of (a);
    const auto ib = of (b);
    if (ia.has_value() && ib.has_value())
        return *ia == *ib;
    return a.getFullPathName() == b.getFullPathName();
}

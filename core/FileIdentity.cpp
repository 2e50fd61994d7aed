#include "core/FileIdentity.h"

#include <algorithm>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

std::optional<FileIdentity> FileIdentity::of (const juce::File& file)
{
    return query (file, true);
}

std::optional<FileIdentity> FileIdentity::ofEntry (const juce::File& file)
{
    return query (file, false);
}

std::optional<FileIdentity> FileIdentity::query (const juce::File& file, bool followLinks)
{
    if (file.getFullPathName().isEmpty())
        return std::nullopt;

   #if JUCE_WINDOWS
    // No access asked for, so a file held open elsewhere or one the user may
    // not read still tells who it is; backup semantics open folders too.
    const auto flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     static_cast<DWORD> (flags), nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    const auto identity = ofOpenFile (handle);
    CloseHandle (handle);
    return identity;
   #else
    struct stat info {};
    const auto path = file.getFullPathName().toRawUTF8();
    if ((followLinks ? stat (path, &info) : lstat (path, &info)) != 0)
        return std::nullopt;
    return FileIdentity (Source::posix, static_cast<juce::uint64> (info.st_dev), 0, static_cast<juce::uint64> (info.st_ino),
                         static_cast<juce::uint32> (info.st_nlink));
   #endif
}

#if JUCE_WINDOWS
std::optional<FileIdentity> FileIdentity::ofOpenFile (void* handle)
{
    WindowsAnswer answer;
    FILE_ID_INFO idInfo {};
    if (GetFileInformationByHandleEx (static_cast<HANDLE> (handle), FileIdInfo, &idInfo, sizeof (idInfo)) != 0)
    {
        WindowsAnswer::IdInfo given;
        given.volume = idInfo.VolumeSerialNumber;
        std::copy (std::begin (idInfo.FileId.Identifier), std::end (idInfo.FileId.Identifier), given.id.begin());
        answer.idInfo = given;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (GetFileInformationByHandle (static_cast<HANDLE> (handle), &info) != 0)
        answer.handleInfo = WindowsAnswer::HandleInfo { info.dwVolumeSerialNumber,
                                                        (static_cast<juce::uint64> (info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                                                        info.nNumberOfLinks };
    return fromWindowsAnswer (answer);
}
#else
std::optional<FileIdentity> FileIdentity::ofOpenFile (int descriptor)
{
    struct stat info {};
    if (fstat (descriptor, &info) != 0)
        return std::nullopt;
    return FileIdentity (Source::posix, static_cast<juce::uint64> (info.st_dev), 0, static_cast<juce::uint64> (info.st_ino),
                         static_cast<juce::uint32> (info.st_nlink));
}
#endif

std::optional<FileIdentity> FileIdentity::fromWindowsAnswer (const WindowsAnswer& answer)
{
    const auto links = answer.handleInfo.has_value() ? answer.handleInfo->links : 0u;

    // The 128-bit id is the only one unique on every file system that gives
    // it (ReFS shares 64-bit indexes between files). One of zeros, or of
    // ones, names no file.
    if (answer.idInfo.has_value())
    {
        const auto& id = answer.idInfo->id;
        const auto all = [&id] (juce::uint8 value) { return std::all_of (id.begin(), id.end(), [value] (juce::uint8 b) { return b == value; }); };
        if (all (0) || all (0xff))
            return std::nullopt;
        juce::uint64 low = 0, high = 0;
        for (int i = 7; i >= 0; --i)
        {
            low = (low << 8) | id[static_cast<size_t> (i)];
            high = (high << 8) | id[static_cast<size_t> (i + 8)];
        }
        return FileIdentity (Source::windowsFileId, answer.idInfo->volume, high, low, links);
    }

    // File systems without 128-bit ids (FAT) give a 64-bit index that is
    // unique on them; some network redirectors give 0, which is none.
    if (answer.handleInfo.has_value())
    {
        const auto index = answer.handleInfo->index;
        if (index == 0 || index == ~juce::uint64 { 0 })
            return std::nullopt;
        return FileIdentity (Source::windowsIndex, answer.handleInfo->volume, 0, index, links);
    }
    return std::nullopt;
}

bool FileIdentity::isSameEntry (const juce::File& a, const juce::File& b)
{
    if (a.getFullPathName() == b.getFullPathName())
        return true;

    // juce::File's own comparison ignores letter case on Windows, and only
    // for the letters A to Z: it would take two presets of a folder that
    // tells case apart for one, and one file named with É and é for two.
    const auto ia = ofEntry (a);
    const auto ib = ofEntry (b);
    if (! ia.has_value() || ! ib.has_value() || *ia != *ib)
        return false;

    // A file of one name: both texts reach that one name.
    if (ia->links == 1)
        return true;

    // Hard links are names of their own; only other letter case of one name
    // in one folder reaches the same entry.
    const auto folderA = of (a.getParentDirectory());
    return folderA.has_value() && folderA == of (b.getParentDirectory())
           && a.getFileName().equalsIgnoreCase (b.getFileName());
}

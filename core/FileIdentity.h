#pragma once

#include <JuceHeader.h>

#include <array>
#include <optional>

// What the file system knows a file by, whatever name reached it: the device
// and inode on Linux, the volume serial number and file id on Windows. Two
// names reach one file exactly when their identities are equal, however
// their texts compare: letter case counts in some folders and not in others,
// which letters have a case is the file system's own table, and a file may
// also be reached through a short (8.3) name, a hard link or a link.
//
// Some file systems do not say which file a name reaches (the id is missing
// or zero): such a file has no identity, and nothing may be decided from it.
class FileIdentity
{
public:
    // The identity of the file this path reaches, links followed; none when
    // nothing is there or the file system will not say.
    static std::optional<FileIdentity> of (const juce::File& file);
    // The same for the directory entry itself: a link is the link, never the
    // file it leads to, so a link whose target is gone has one too.
    static std::optional<FileIdentity> ofEntry (const juce::File& file);
    // The same for the entry an open handle (Windows) or descriptor holds:
    // while it stays open, its number is given to no other file.
   #if JUCE_WINDOWS
    static std::optional<FileIdentity> ofOpenFile (void* handle);
   #else
    static std::optional<FileIdentity> ofOpenFile (int descriptor);
   #endif

    // Whether the two names are one directory entry, so that writing under
    // one rewrites the other: the same path, or one entry reached through
    // other letter case or a short name. A link, or a hard link under another
    // name, is an entry of its own. False wherever an identity is not known.
    static bool isSameEntry (const juce::File& a, const juce::File& b);

    // What Windows answered for one opened file, from which its identity is
    // decided; given here so the rules are the same, and tested, everywhere.
    struct WindowsAnswer
    {
        // GetFileInformationByHandleEx (FileIdInfo): 64-bit volume serial and 128-bit id.
        struct IdInfo
        {
            juce::uint64 volume = 0;
            std::array<juce::uint8, 16> id {};
        };
        // GetFileInformationByHandle: 32-bit volume serial, 64-bit index, number of names.
        struct HandleInfo
        {
            juce::uint32 volume = 0;
            juce::uint64 index = 0;
            juce::uint32 links = 0;
        };
        std::optional<IdInfo> idInfo; // none where the call was refused
        std::optional<HandleInfo> handleInfo;
    };
    static std::optional<FileIdentity> fromWindowsAnswer (const WindowsAnswer& answer);

    // How many names the file has in all its folders; 0 where that is not known.
    juce::uint32 getLinkCount() const noexcept { return links; }

    bool operator== (const FileIdentity& other) const noexcept
    {
        return source == other.source && volume == other.volume && high == other.high && low == other.low;
    }
    bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }

private:
    // An identity is compared only with one told the same way.
    enum class Source : juce::uint8
    {
        posix,
        windowsFileId,
        windowsIndex
    };

    FileIdentity (Source s, juce::uint64 v, juce::uint64 h, juce::uint64 l, juce::uint32 n) noexcept
        : source (s), volume (v), high (h), low (l), links (n)
    {
    }

    static std::optional<FileIdentity> query (const juce::File& file, bool followLinks);

    Source source = Source::posix;
    juce::uint64 volume = 0;
    juce::uint64 high = 0;
    juce::uint64 low = 0;
    juce::uint32 links = 0;
};

#pragma once

#include <JuceHeader.h>

#include <optional>

// What the file system knows a file by, whatever name reached it: the device
// and inode on Linux, the volume serial number and file index on Windows.
// Two names reach one file exactly when their identities are equal, however
// their texts compare: letter case counts in some folders and not in others,
// which letters have a case is the file system's own table, and a file may
// also be reached through a short (8.3) name or a hard link.
class FileIdentity
{
public:
    // The identity of what is at this path now (a file or a folder); none
    // when nothing is there or the file system will not say.
    static std::optional<FileIdentity> of (const juce::File& file);

    // Whether the two names reach one file. When either is not there, only
    // the very same path text counts: there is no file to ask about.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    bool operator== (const FileIdentity& other) const noexcept { return volume == other.volume && index == other.index; }
    bool operator!= (const FileIdentity& other) const noexcept { return ! operator== (other); }

private:
    FileIdentity (juce::uint64 v, juce::uint64 i) noexcept : volume (v), index (i) {}

    juce::uint64 volume = 0;
    juce::uint64 index = 0;
};

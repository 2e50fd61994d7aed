#pragma once

#include "core/FileIdentity.h"

#include <optional>

// What holds a name in a folder, as a write that places a file without
// replacing one sees it: the directory entry itself, a link never followed.
// A link whose target is gone, a folder, a named pipe or a file that Windows
// still holds after its deletion all hold their names as a file does, though
// juce::File::exists() may say nothing is there.
class NameHolder
{
public:
    enum class Kind
    {
        nothing,
        file,   // a regular file
        folder,
        link,   // whatever it leads to, if anything
        other,  // a named pipe, a socket, a device
        unknown // something the file system will not describe
    };

    static NameHolder of (const juce::File& name);

    Kind getKind() const noexcept { return kind; }
    bool isTaken() const noexcept { return kind != Kind::nothing; }
    // The entry's identity (FileIdentity::ofEntry); none for a free name and
    // where the file system does not say.
    const std::optional<FileIdentity>& getIdentity() const noexcept { return identity; }

    // Whether `now` is the very entry this holder was: both known, and one.
    bool isSameEntryAs (const NameHolder& now) const noexcept
    {
        return isTaken() && now.isTaken() && identity.has_value() && identity == now.identity;
    }

    // The first name that nothing holds among those juce::File::getNonexistentSibling
    // offers ("Pad.syx", then "Pad(2).syx", "Pad(3).syx" ...). None when the
    // first `maxNames` are all held, or the folder cannot be looked into.
    static std::optional<juce::File> findFreeSibling (const juce::File& file, int maxNames = 1000);

private:
    NameHolder() = default;

    Kind kind = Kind::nothing;
    std::optional<FileIdentity> identity;
};

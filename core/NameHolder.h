#pragma once

#include "core/FileIdentity.h"

#include <memory>
#include <optional>

// What holds a name in a folder, as a write that places a file without
// replacing one sees it: the directory entry itself, a link never followed.
// A link whose target is gone, a folder, a named pipe or a file that Windows
// still holds after its deletion all hold their names as a file does, though
// juce::File::exists() may say nothing is there.
//
// An entry's number (inode, file id) tells it apart from others only while
// both exist: a file system gives a freed number to the next new file at
// once. So the entry is kept open from the look on, by every copy of the
// holder, until release(): its number stays its own, and a file made under
// the name since can never pass for it.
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
    // The same for one of many holds kept through a question (the Bin's, of
    // thousands of files at once): the entry is held only while that leaves
    // the reserve of descriptors (getOpenFileReserve) free for the program's
    // own work. Past it, the name is looked at but not held, as where a file
    // cannot be held open: no identity. Windows has no such limit to keep.
    static NameHolder ofLeavingReserve (const juce::File& name);

    Kind getKind() const noexcept { return kind; }
    bool isTaken() const noexcept { return kind != Kind::nothing; }
    // The held entry's identity; none for a free name and where the entry
    // could not be held open or the file system does not say who it is.
    const std::optional<FileIdentity>& getIdentity() const noexcept { return identity; }

    // Whether `now` is the very entry this holder was, still held and still
    // under a name: never a file made since, whatever number it was given.
    // False once released, and wherever either entry is not known.
    bool isSameEntryAs (const NameHolder& now) const;

    // Lets the entry go, for every copy of this holder, once the answer it
    // stood for is used: Windows will not replace or move a file held open.
    void release() const;
    // What holds the name now, to compare with this holder. A name that
    // nothing can hold may be this very entry, deleted: Windows keeps its
    // name, and opens it for no one, until its last holder lets go; so this
    // holder lets go and the name is looked at again.
    NameHolder lookAgain (const juce::File& name) const;

    // On Windows, lets go every holder's entry that this name reaches now,
    // before the program itself replaces, moves or deletes it: Windows would
    // refuse, or keep the name of a deleted file until the last holder
    // closes it. An answer let go covers nothing any more; what is there is
    // asked about. Elsewhere a held entry blocks nothing, and stays held.
    static void letGoOf (const juce::File& name);

    // The first name that nothing holds among those juce::File::getNonexistentSibling
    // offers ("Pad.syx", then "Pad(2).syx", "Pad(3).syx" ...). None when a
    // candidate cannot be examined, the folder cannot be listed, or more
    // candidates are taken than the folder has entries (and a margin for
    // those made during the search).
    static std::optional<juce::File> findFreeSibling (const juce::File& file);

    // The entry kept open (defined where it is used).
    class HeldEntry;

private:
    NameHolder() = default;
    static NameHolder hold (const juce::File& name, bool leaveReserve);

    Kind kind = Kind::nothing;
    std::optional<FileIdentity> identity;
    std::shared_ptr<HeldEntry> held;
};

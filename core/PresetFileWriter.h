#pragma once

#include "core/NameHolder.h"
#include "core/Sysex.h"

#include <functional>
#include <memory>
#include <optional>

// One preset file written so that nothing is ever left half done: the bytes
// go to a hidden file beside the target, which takes the target's place only
// once every byte has been written. Until then, and after any failure, the
// target is as it was and no new file is left in its folder.
//
// Opening and writing are separate steps, so that a target that cannot be
// written is known before the preset is fetched from the device.
class PresetFileWriter
{
public:
    // Whether the bytes are forced to the disk before the file takes the
    // target's place, so that not even a crash of the system can lose the
    // preset the target held. Forcing costs far more than the write itself.
    enum class Sync
    {
        always,
        whenReplacing
    };

    // Creates the hidden file. Fails for a folder that takes no new file, a
    // target that is a folder, and a target the program may not write. The
    // written file takes the permissions (and on Windows the attributes) of
    // `permissionsOf` when given (the file a rename comes from), else those
    // of the file it replaces, else the usual ones of a new file.
    explicit PresetFileWriter (const juce::File& target, const juce::File& permissionsOf = {});
    // Deletes the hidden file unless it took the target's place.
    ~PresetFileWriter();

    bool isOpen() const noexcept { return stream != nullptr; }

    // The messages back to back, then into place. False when any byte did not
    // reach the file (a full disk, a size limit) or the move failed; the
    // target is then untouched. One commit per writer.
    bool commit (const Sysex::Dump& parts, Sync sync = Sync::always);
    // The same for bytes kept exactly as they are (a copy of a file).
    bool commit (const juce::MemoryBlock& bytes, Sync sync = Sync::always);

    // Whether the commit may take the place of a file under the target's
    // name. With keepExisting the name is tested and taken in one step of the
    // file system, so a file that appeared there since the caller looked
    // (the user's, nobody was asked about) is never replaced: the commit
    // then fails, leaves that file and the folder as they were, and
    // wasNameTaken() says why. Where the file system has no such step for
    // a whole file (no links), the name is claimed by creating it and the
    // bytes are written into that claim; a crash meanwhile leaves an empty
    // or cut-off dump there, which is no preset. Set before the commit.
    enum class Placement
    {
        replace,
        keepExisting
    };
    void setPlacement (Placement p) noexcept { placement = p; }
    bool wasNameTaken() const noexcept { return nameTaken; }

    // For tests: a file system without the ways of placing without replacing
    // that some lack (network mounts may have neither), so that each way is
    // reached, and a call at the moment the last way has claimed the name,
    // where a crash or another program may come. Applies to the commits
    // begun while the object lives.
    struct FileSystemStandIn
    {
        bool renameWithoutReplacing = true;
        bool hardLinks = true;
        std::function<void (const juce::File& claimed)> afterClaim;
        // Called once every byte is written, before the written file is
        // placed: between a rewrite's read and its placing, where another
        // program may save the target anew. Every way of placing meets it.
        std::function<void (const juce::File& target)> beforePlacing;

        FileSystemStandIn();
        ~FileSystemStandIn();
        JUCE_DECLARE_NON_COPYABLE (FileSystemStandIn)
    };

    // Replaces only the entry the user was asked about, as it held the name
    // then, or places without replacing where the name is free now. Another
    // file under the name is left as it is: the commit fails and
    // wasNameTaken() says so, so that it can be asked about. An entry whose
    // identity the file system does not give, or that could not be held
    // open since the question, is never replaced. The commit lets the entry
    // go (NameHolder::release) once it has been compared.
    void replaceOnly (const NameHolder& askedAbout)
    {
        placement = Placement::replace;
        answered = askedAbout;
    }

private:
    void discard();
    bool placeWritten (const juce::MemoryBlock& bytes, bool sync);

    juce::File target;
    juce::File model; // whose permissions the written file takes, if any
    bool replacing = false;
    juce::File temporary;
    std::unique_ptr<juce::FileOutputStream> stream;
    Placement placement = Placement::replace;
    std::optional<NameHolder> answered;
    bool nameTaken = false;

    JUCE_DECLARE_NON_COPYABLE (PresetFileWriter)
};

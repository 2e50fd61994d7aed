/*
 * Fills the model from the world as it stands: each tracked folder is read from disk entry by
 * entry, and each synth's slots are fetched and joined into one byte block per slot. readEntry is
 * the one place an entry is recorded. It first drops the name from all four records, so a caller
 * can reread a single name after changing it on disk.
 */
#include "ChaosModel.h"

#include "ChaosWorld.h"
#include "support/DumpFixtures.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

void ChaosModel::takeAll (ChaosWorld& world)
{
    // The folder map is rebuilt from scratch, so folders no longer tracked leave nothing behind.
    folders.clear();
    for (const auto& f : world.trackedFolders())
        folders[f.getFullPathName()] = readFolder (f);

    for (int i = 0; i < ChaosWorld::synthCount; ++i)
    {
        auto& s = synths[static_cast<size_t> (i)];
        // Resetting the whole Synth clears uncertain and overwriteAgreed too. Slots are pushed in
        // order 1..slotCount, so slot s lands at index s - 1.
        s = {};
        for (int slot = 1; slot <= world.synth (i).getModel().slotCount; ++slot)
            s.slots.push_back (readSlot (world, i, slot));
    }
}

ChaosModel::Folder ChaosModel::readFolder (const juce::File& folder)
{
    Folder result;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        readEntry (f, result);
    return result;
}

void ChaosModel::readEntry (const juce::File& f, Folder& into)
{
    const auto name = f.getFileName();
    // With every record cleared first, a vanished entry ends up in none of them, and one whose
    // kind changed (say file to link) keeps no stale record.
    into.files.erase (name);
    into.subfolders.erase (name);
    into.links.erase (name);
    into.readOnly.erase (name);
    if (f.isSymbolicLink())
        into.links[name] = f.getNativeLinkedTarget();
    else if (! f.exists())
        return;

    // A link that leads to a folder is still no folder of the user's.
    if (f.isDirectory() && into.links.count (name) == 0)
    {
        into.subfolders.insert (name);
        return;
    }
    // A link to a folder falls through to here and is kept as a file with empty bytes, as is a
    // broken link whose load fails. Anything of 1 << 20 bytes (1 MiB) or more is stored as the
    // five bytes "(big)".
    juce::MemoryBlock bytes;
    // Big files are named, not read: nothing the program writes is that big.
    if (f.isDirectory())
        ;
    else if (f.getSize() < (1 << 20))
        f.loadFileAsData (bytes);
    else
        bytes.append ("(big)", 5);
    into.files[name] = std::move (bytes);
    if (into.links.count (name) == 0 && isReadOnly (f))
        into.readOnly.insert (name);
}

bool ChaosModel::isReadOnly (const juce::File& file)
{
#if JUCE_WINDOWS
    return file.existsAsFile() && ! file.hasWriteAccess();
#else
    struct stat info;
    // Mask 0222 covers the owner, group and other write bits. The file counts as read-only only
    // when all three are clear: mode 0444 is, 0644 is not. A failed stat counts as writable.
    return stat (file.getFullPathName().toRawUTF8(), &info) == 0 && (info.st_mode & 0222) == 0;
#endif
}

juce::MemoryBlock ChaosModel::readSlot (ChaosWorld& world, int synth, int slot)
{
    return joinMessages (world.synth (synth).getPreset (slot));
}

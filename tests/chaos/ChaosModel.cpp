#include "ChaosModel.h"

#include "ChaosWorld.h"
#include "support/DumpFixtures.h"

void ChaosModel::takeAll (ChaosWorld& world)
{
    folders.clear();
    for (const auto& f : world.trackedFolders())
        folders[f.getFullPathName()] = readFolder (f);

    for (int i = 0; i < ChaosWorld::synthCount; ++i)
    {
        auto& s = synths[static_cast<size_t> (i)];
        s = {};
        for (int slot = 1; slot <= world.synth (i).getModel().slotCount; ++slot)
            s.slots.push_back (readSlot (world, i, slot));
    }
}

ChaosModel::Folder ChaosModel::readFolder (const juce::File& folder)
{
    Folder result;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        if (f.isDirectory())
        {
            result.subfolders.insert (f.getFileName());
            continue;
        }
        juce::MemoryBlock bytes;
        // Big files are named, not read: nothing the program writes is that big.
        if (f.getSize() < (1 << 20))
            f.loadFileAsData (bytes);
        else
            bytes.append ("(big)", 5);
        result.files[f.getFileName()] = std::move (bytes);
    }
    return result;
}

juce::MemoryBlock ChaosModel::readSlot (ChaosWorld& world, int synth, int slot)
{
    return joinMessages (world.synth (synth).getPreset (slot));
}

#pragma once

#include <JuceHeader.h>

#include <array>
#include <map>
#include <set>
#include <vector>

class ChaosWorld;

// What the harness believes the world holds, kept apart from the program and
// never read from it: each tracked folder's files with their bytes, and each
// synth's slots. It changes only through what the harness did and what the
// world was seen to do (files on disk, what a synth stored and deleted),
// after the invariants have judged each change.
class ChaosModel
{
public:
    struct Folder
    {
        std::map<juce::String, juce::MemoryBlock> files; // a link as what it leads to; a broken one as empty
        std::set<juce::String> subfolders;
        std::map<juce::String, juce::String> links;      // symbolic links, with the path each holds
        std::set<juce::String> readOnly;                 // files whose mode lets nobody write them
    };

    struct Synth
    {
        std::vector<juce::MemoryBlock> slots; // slot s at s - 1, as the synth holds it
        // Slots whose outcome the program could not know (a store or delete
        // cut off before its answer): the device pane may show either name
        // until the next name list.
        std::set<int> uncertain;
        // Slots the user agreed to overwrite, with what they held then: an
        // upload taken up again may still store there.
        std::map<int, juce::MemoryBlock> overwriteAgreed;
    };

    // Everything from the world as it is now, before the first step.
    void takeAll (ChaosWorld& world);
    // The folder as it is on disk, files and subfolders, hidden ones included.
    static Folder readFolder (const juce::File& folder);
    // One entry of a folder read into it again, or taken out when it is gone.
    static void readEntry (const juce::File& file, Folder& into);
    // By its mode, whoever runs the walk (root may write any file).
    static bool isReadOnly (const juce::File& file);
    static juce::MemoryBlock readSlot (ChaosWorld& world, int synth, int slot);

    Folder& folder (const juce::File& f) { return folders[f.getFullPathName()]; }

    std::map<juce::String, Folder> folders;
    std::array<Synth, 4> synths;
    // Per folder: files the world changed since the program last read that
    // folder; its rows may show them as they were.
    std::map<juce::String, std::set<juce::String>> staleNames;
};

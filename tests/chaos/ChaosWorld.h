#pragma once

#include "support/EditorBench.h"

#include <map>
#include <memory>
#include <vector>

// Everything around the program in a chaos walk: four synthesizers (the
// bench's Tolvane, a second Tolvane, a Lusko, and a Lusko behind a port
// whose name no model matches, found only by the port picker's probe), the
// library folders, a
// folder of files to import, a folder outside the library and the bin. The
// world changes only through the harness and through the program; the
// harness's faults are made here.
class ChaosWorld
{
public:
    static constexpr int synthCount = 4;

    ChaosWorld (EditorBench& bench, juce::uint64 seed);
    ~ChaosWorld();

    // Before the program's first start: presets in the synths and the folders.
    void setUp();

    EditorBench& bench;
    const juce::uint64 seed;

    // ---- synthesizers ----
    EmulatedSynth& synth (int i);
    bool isPluggedIn (int i) { return synth (i).isPluggedIn(); }
    void plugIn (int i);
    void unplug (int i);
    // The synth whose output port has this identifier; -1 for none.
    int synthOf (const juce::String& deviceKey);
    // The synth the program has current, -1 when it is none of them.
    int currentSynth();

    // ---- folders ----
    // The four default folders first (documents/Pelmora, music, desktop, downloads), then the user's.
    std::vector<juce::File> libraryFolders() const;
    // Folders the user may add with "+ Choose folder...".
    std::vector<juce::File> addableFolders() const;
    juce::File incoming() const { return root.getChildFile ("Incoming"); }
    juce::File outside() const { return root.getChildFile ("Outside"); }
    juce::File binFolder() const { return bench.bin.getFolder(); }
    // Every folder whose files the model follows.
    std::vector<juce::File> trackedFolders() const;

    // What each file to import holds: the joined bytes of each preset in it.
    std::map<juce::String, std::vector<juce::MemoryBlock>> importContents;
    std::vector<juce::File> importFiles;

    // ---- presets made by the harness, from SynthProtocol ----
    juce::MemoryBlock makePreset (int modelIndex, const juce::String& name, int parts, int category, int seedNumber) const;
    static const juce::StringArray& presetNames();

private:
    void fillSynth (int i);
    void fillLibrary (const juce::File& folder, int count, int stream);
    void makeImportFiles();
    juce::uint64 rnd (juce::uint64 stream, juce::uint64 n) const;

    juce::File root;
    std::vector<std::unique_ptr<EmulatedSynth>> extraSynths;
};

#pragma once

#include <JuceHeader.h>

#include <array>
#include <vector>

// One step of a chaos walk: what the user or the world does next, with the
// random numbers that shape it. A step is made from the seed and its own
// index alone, never from what the program did before, so that a seed
// replays the same steps and any subset of them can be run again.
struct ChaosStep
{
    enum class Kind
    {
        // selection and filters
        clickLibraryRow,
        clickDeviceRow,
        dragSelectLibrary,
        dragSelectDevice,
        filterLibrary,
        filterDevice,
        categoryLibrary,
        categoryDevice,
        escapeKey,
        deleteKey,
        keysAfterClick,
        // transfers
        upload,
        download,
        dragToDevice,
        dragToLibrary,
        renameDevicePreset,
        deleteDevicePresets,
        // library files
        renameLibraryPreset,
        saveAs,
        moveToBin,
        importFiles,
        exportBank,
        // library folders
        addFolder,
        switchFolder,
        removeFolder,
        undoFolderRemoval,
        refreshLibrary,
        slotNumberToggle,
        // device and app menus
        deviceMenu,
        connectToggle,
        refreshDevice,
        selectAllOnDevice,
        clearSelection,
        restart,
        // the world
        unplugSynth,
        plugInSynth,
        deviceFault,
        unsolicitedDump,
        libraryFileFault,
        binRefuses,
        oddEntry,
        count
    };

    // What may happen while the step's action is under way.
    enum class During
    {
        nothing,
        stopBox,         // the stop box, once a job runs
        unplug,          // the current synth unplugged once a job runs or a prompt is open
        plugInOther,     // another synth plugged in while a prompt is open
        fileFault,       // a library file changed under the program while a prompt is open
        diskFull,        // writes fail for the whole step
        restart,         // the program quits and starts again once a job runs or a prompt is open
        refreshDevice,   // "Refresh Device" once a job runs
        switchDevice,    // another device chosen in the device menu once a job runs
        libraryWrite,    // a library file put under the name a download will write, while its dump is awaited
        lostMessage,     // one message to the synth or one answer from it lost, at some moment of the job
        oddEntry         // something that is no preset file under the name the action will write
    };

    int index = 0;
    Kind kind = Kind::clickLibraryRow;
    During during = During::nothing;
    std::array<juce::uint32, 8> r {};

    // r[i] reduced to 0 ... n - 1.
    int pick (int i, int n) const noexcept { return n > 0 ? static_cast<int> (r[static_cast<size_t> (i) % r.size()] % static_cast<juce::uint32> (n)) : 0; }
    // r[i] as a fraction from 0 up to below 1.
    double unit (int i) const noexcept { return r[static_cast<size_t> (i) % r.size()] / 4294967296.0; }
    bool chance (int i, double p) const noexcept { return unit (i) < p; }
    // A number of its own for the n-th prompt or choice within the step.
    juce::uint32 mix (int i, int n) const noexcept;

    juce::String describe() const;
    static const char* nameOf (Kind kind);
    static const char* nameOf (During during);
    bool isWorldFault() const noexcept { return kind >= Kind::unplugSynth; }

    // The step of this index in the walk of this seed.
    static ChaosStep make (juce::uint64 seed, int index);
    // Steps 0 ... count - 1, or only the listed indices when `only` is not empty.
    static std::vector<ChaosStep> makeWalk (juce::uint64 seed, int count, const std::vector<int>& only = {});
    // The seed's own numbers for setting up the world before the first step.
    static juce::uint64 random (juce::uint64 seed, juce::uint64 stream, juce::uint64 n);
};

#pragma once

#include "core/PresetFile.h"
#include "core/PresetFileReadAhead.h"

#include <atomic>
#include <memory>

class PelmoraAudioProcessorEditor;

// Library presets into device slots: the target slots planned from the two
// panes' selections, the occupied-slot prompt, and one job on the device's
// worker thread that stores each file with acknowledged store messages,
// shows each stored preset in the device pane as it lands, and ends with one
// summary in the status line.
//
// A slot is only ever taken for free when the device's names are known: with
// no complete name list the upload refuses and says how to load it. A store
// the device acknowledged counts as uploaded whatever happens next, so a stop
// or an unplug right after it neither hides nor repeats it. A store that
// failed once a part went out that the device may have taken shows its slot
// holding the preset sent, whether the job went on or ended there, until the
// device's names say otherwise: nothing is taken for free or stored over
// there unasked. A store that failed before any part went out, or was
// refused at its first part, leaves its slot as it was. An upload taken
// up again after a replug first compares its slots with the names the device
// now reports, and asks before it stores over a preset it did not expect.
class UploadWorkflow
{
public:
    explicit UploadWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // What a job holds: its own copies of the items and where they go.
    struct Job
    {
        PelmoraAudioProcessorEditor* editor = nullptr;
        juce::Array<LibraryPreset> presets;
        juce::Array<int> slots;
        int count = 0; // items with a slot: min (presets, slots)
        int total = 0; // presets
        juce::String deviceKey; // of currentDevice when the job was built
        // The name each slot held when the job was built: a resumed upload
        // may store over these without asking again.
        juce::StringArray namesBefore;
        // Reading the files from when the job is built, so that the first
        // ones are ready when its thread begins; the job starts its own when
        // there is none.
        std::shared_ptr<PresetFileReadAhead> readAhead;
    };

    // The read-ahead of the job's files, for the device's model.
    static std::shared_ptr<PresetFileReadAhead> startReadAhead (const Job& job);

    // How a job ended. Unfinished items run from the first item not stored
    // (acknowledged stores never count as unfinished) to item count - 1.
    struct Outcome
    {
        juce::Array<int> uploadedSlots; // in upload order
        int count = 0;
        int total = 0;
        bool interrupted = false;
        bool stopped = false;
        juce::String deviceKey;
        juce::Array<LibraryPreset> unfinishedPresets;
        juce::Array<int> unfinishedSlots;
        juce::StringArray unfinishedNamesBefore;
    };

    // "UPLOAD", or library rows dropped on the device pane: the selected
    // library presets, into the selected device rows or planned slots.
    void doUpload();
    // Asks before storing over used slots; the answer runs onSlotOccupiedAnswer.
    void checkOverwrite (const juce::Array<LibraryPreset>& presets, const juce::Array<int>& slots,
                         const juce::Array<int>& emptySlots);
    // What the occupied-slot prompt asked about: the plan, and the device
    // and the names of the planned slots as they were when it opened.
    struct OccupiedPrompt
    {
        juce::Array<LibraryPreset> presets;
        juce::Array<int> slots, emptySlots;
        juce::StringArray slotNames, emptySlotNames;
        juce::String deviceKey;
    };
    // An answer given after the names were loaded again (a replug, "Refresh
    // Device") stores nothing when a slot it would take now holds another
    // name: the user agreed to what the prompt showed, not to what is there now.
    void onSlotOccupiedAnswer (int result, const OccupiedPrompt& asked);
    void runUpload (juce::Array<LibraryPreset> presets, juce::Array<int> slots);

    // Worker thread.
    static void uploadPresetsJob (const Job& job, juce::Thread& thread);
    // One file into one slot: false when it cannot be read, is no valid dump
    // of the device's model (both reported by name, nothing sent) or a store
    // is not acknowledged.
    bool uploadPresetFile (const juce::File& file, int slot, juce::Thread& thread);
    // The same for a file already read (the job reads ahead while the device
    // stores); `mayHaveStored` as MidiDevice::storePresetDump tells it.
    bool storePreset (const juce::File& file, const PresetFileReadAhead::ReadFile& read, int slot, juce::Thread& thread,
                      bool* mayHaveStored = nullptr);

    // Posted by the job; deviceKey is the job's, so that a preset stored on
    // one device never shows in another's slots.
    void onPresetUploaded (int slot, const juce::String& name, int category, const juce::String& deviceKey);
    // What the job posts after each item.
    struct ItemDone
    {
        int slot = 0; // stored, or perhaps stored by a store that failed; 0 for none
        juce::String name;
        int category = -1;
        juce::String deviceKey;
        int done = 0; // items done, as the progress shows them
        int count = 0;
        int lastStoredSlot = 0; // the pane follows the upload to this slot
    };
    // Shared by a job's item posts: the number of the latest one posted, and
    // (message thread) the slot the pane was last brought to.
    struct ItemPosts
    {
        std::atomic<int> latest { 0 };
        int lastShownSlot = 0;
    };
    // Each stored preset is shown in its row at once. The controls, the
    // scroll and the progress text are brought up to date by the latest
    // item's post alone when the window runs behind: the posts of a batch
    // all run before the window paints.
    void onItemDone (const ItemDone& item, bool isLatest, int& lastShownSlot);
    void finishUpload (const Outcome& outcome);

    // The resume function of an interrupted upload: the same slots, asked
    // again only where the device now holds a preset not expected there.
    void resumeUpload (const juce::Array<LibraryPreset>& presets, const juce::Array<int>& slots,
                       const juce::StringArray& namesBefore);

    // "Uploaded 3 presets to Tolvane (1 skipped): slots 5...7"
    static juce::String makeUploadSummary (const juce::Array<int>& uploadedSlots, int total, const juce::String& deviceName);

private:
    // False, and says how to load them, while the device's names are not known.
    bool checkSlotNamesKnown();
    // The stored preset in the device's slot table and its row; false, and
    // nothing changed, when the job's device is no longer the current one.
    bool showStoredPreset (int slot, const juce::String& name, int category, const juce::String& deviceKey);
    // As the device pane lists it, blanks kept: a blank name is a used slot.
    juce::String slotName (int slot) const;
    juce::StringArray slotNames (const juce::Array<int>& slots, int count) const;
    void storeResume (const Outcome& outcome);

    PelmoraAudioProcessorEditor& editor;
};

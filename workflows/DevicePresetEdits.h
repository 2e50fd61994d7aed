#pragma once

#include "core/ModelDescriptor.h"

class PelmoraAudioProcessorEditor;

// Changing presets in place on the device, each asked first and run as a job.
//
// Rename: the new name shows at once in the slot table and the device pane;
// the job fetches the slot's dump, writes the name into it and stores it
// back; a store that does not succeed puts the old name back. A completion
// that finds another device current does nothing at all.
//
// Both prompts hold the names they showed: an answer that comes after the
// names were loaded again, and finds another preset in one of its slots,
// changes nothing on the device.
//
// Delete: one 0x14 request per slot, in slot order; the completion empties
// exactly the acknowledged slots, and only in the table of the device they
// were deleted on, and its summary names that device. A slot acknowledged
// before a stop or a lost device counts as deleted.
class DevicePresetEdits
{
public:
    explicit DevicePresetEdits (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // ---- rename ----
    struct RenameJob
    {
        PelmoraAudioProcessorEditor* editor = nullptr;
        int slot = 0;
        juce::String newName, oldName;
        juce::String deviceKey;
        // The name field's place, copied on the message thread: the job never
        // reads currentDevice, whose name a label may change meanwhile.
        ModelDescriptor model;
    };
    struct RenameOutcome
    {
        int slot = 0;
        juce::String newName, oldName;
        bool ok = false, stopped = false, disconnected = false;
        juce::String deviceKey;
    };

    // The device pane's inline rename of one slot, committed with a changed name.
    void confirmDeviceRename (int slot, const juce::String& name);
    void onDeviceRenameAnswer (int result, int slot, const juce::String& newName, const juce::String& oldName,
                               const juce::String& deviceKey);
    void startRenameTransfer (int slot, const juce::String& newName, const juce::String& oldName);
    static void renamePresetJob (const RenameJob& job, juce::Thread& thread);
    void finishRenameTransfer (const RenameOutcome& outcome);

    // ---- delete ----
    struct DeleteJob
    {
        PelmoraAudioProcessorEditor* editor = nullptr;
        juce::Array<int> slots;
        juce::String deviceKey;  // whose slot table the completion may change
        juce::String deviceName; // said in the summary once another device is current
    };
    struct DeleteOutcome
    {
        juce::Array<int> deleted; // acknowledged, in the order sent
        int total = 0;
        bool disconnected = false, stopped = false;
        juce::String deviceKey;
        juce::String deviceName;
    };

    // Delete key or the row menu: the selected device presets.
    void doDelete();
    // Answered after the names were loaded again (a replug, "Refresh
    // Device"), it deletes nothing when a slot no longer holds what it held.
    void onDeleteAnswer (int result, const juce::Array<int>& slots, const juce::StringArray& names,
                         const juce::String& deviceKey);
    void startDeleteTransfer (const juce::Array<int>& slots);
    static void deleteSlotsJob (const DeleteJob& job, juce::Thread& thread);
    void finishDeleteTransfer (const DeleteOutcome& outcome);

private:
    // As the device pane lists them, blanks kept; empty for a slot it does not list.
    juce::StringArray namesOf (const juce::Array<int>& slots) const;
    // The slot table, then the device pane from it.
    void showSlotName (int slot, const juce::String& name);
    void showSlotTable();

    PelmoraAudioProcessorEditor& editor;
};

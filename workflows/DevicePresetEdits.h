#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Renaming one device preset (fetch its dump, write the new name, store it
// back) and deleting the selected device presets, each asked first and run
// as a job.
//
// To come with the workflows: onDeviceRenameAnswer, startRenameTransfer and
// its job and finishRenameTransfer; onDeleteAnswer, startDeleteTransfer and
// its job and finishDeleteTransfer.
class DevicePresetEdits
{
public:
    explicit DevicePresetEdits (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // The device pane's inline rename of one slot, committed with a changed name.
    void confirmDeviceRename (int slot, const juce::String& name);
    // Delete key or the row menu: the selected device presets, whichever pane has focus.
    void doDelete();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

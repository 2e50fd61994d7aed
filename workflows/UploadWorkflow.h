#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Library presets into device slots: the target slots planned from the
// selections, the occupied-slot prompt, and one job storing each file.
//
// To come with the workflow: checkOverwrite, runUpload, uploadPresetFile,
// the job function, the posted onPresetUploaded and finishUpload, and
// makeUploadSummary.
class UploadWorkflow
{
public:
    explicit UploadWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // "UPLOAD", or library rows dropped on the device pane: the selected
    // library presets, into the selected device rows or planned free slots.
    void doUpload();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Device presets into ".syx" files of the shown library folder, one job on
// the device's worker thread, with the overwrite prompt for existing files.
//
// To come with the workflow: runDownload (names, slots, folder, prefix flag),
// the job function, showOverwriteWarning and onOverwriteAnswer, and the
// posted onPresetDownloaded and finishDownload.
class DownloadWorkflow
{
public:
    explicit DownloadWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // "DOWNLOAD", or device rows dropped on the library pane: the selected
    // device presets, once a transfer may start and the shown folder exists.
    void doDownload();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// The selected library presets as one bank file, optionally with slot
// markers. Runs on the message thread, inside the prompt's and the
// chooser's completions.
//
// To come with the workflow: onExportOptionsAnswer, exportPresets (presets,
// preserve slots), createExportBankChooser and writeBankFile.
class ExportWorkflow
{
public:
    explicit ExportWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // App menu or the library pane's row menu: builds the export list and
    // asks about slot numbers when needed.
    void doExportPresets();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

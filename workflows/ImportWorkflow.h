#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// ".syx" files picked in a chooser, presets or banks of either model, into
// the shown library folder. Runs on the message thread, inside the chooser's
// completion.
//
// To come with the workflow: importPresetFiles (the chooser's results) and
// importOnePreset (one bank entry, its target file).
class ImportWorkflow
{
public:
    explicit ImportWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // App menu: checks the shown folder, then opens the multiple-file chooser.
    void doImportPresets();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

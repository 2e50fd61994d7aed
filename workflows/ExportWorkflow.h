#pragma once

#include "core/PresetFile.h"
#include "workflows/FileDialogs.h"
#include "workflows/LibraryFileActions.h"

class PelmoraAudioProcessorEditor;

// Two or more selected library presets as one bank file, with the slot
// numbers of their file names as slot markers when the user keeps them. Runs
// on the message thread; the file is written in the chooser's completion.
class ExportWorkflow
{
public:
    explicit ExportWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // App menu or the library pane's row menu: builds the export list and
    // asks about slot numbers when a file name carries one.
    void doExportPresets();
    void onExportOptionsAnswer (int result, bool preserveSlots, const juce::Array<LibraryPreset>& presets);
    // Opens the save chooser.
    void exportPresets (const juce::Array<LibraryPreset>& presets, bool preserveSlots);
    static FileDialogs::Request createExportBankChooser (const juce::File& initialFile);
    // The chooser's answer.
    void writeBankFile (const juce::Array<juce::File>& results, const juce::Array<LibraryPreset>& presets, bool preserveSlots);

private:
    // askedAbout: what the user agreed to replace under the target's name; anything else there is asked about first.
    void writeBank (const juce::File& target, const juce::Array<LibraryPreset>& presets, bool preserveSlots,
                    const LibraryFileActions::Replaceable& askedAbout);

    PelmoraAudioProcessorEditor& editor;
};

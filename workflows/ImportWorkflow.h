#pragma once

#include "core/BankFile.h"
#include "core/PresetFile.h"

class ImportFolderWriter;

class PelmoraAudioProcessorEditor;

// ".syx" files picked in a chooser, presets or banks of either model, into
// the shown library folder, one preset per file. Identical files are not
// written again and taken names get a free sibling name; nothing is
// overwritten. Runs on the message thread, inside the chooser's completion.
class ImportWorkflow
{
public:
    // A picked file larger than this is no bank: it is not read at all.
    static constexpr juce::int64 maxImportFileSize = maxPresetFileSize;

    struct Counts
    {
        int imported = 0;     // preset files written
        int renamed = 0;      // of those, written under a sibling name
        int duplicates = 0;   // not written: an identical file already had the name
        int incompatible = 0; // picked files holding no preset of a supported model
        int tooLarge = 0;     // picked files over maxImportFileSize, not read
        int failed = 0;       // picked files not read, preset files not written
    };

    explicit ImportWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // App menu: checks the shown folder, then opens the multiple-file chooser.
    void doImportPresets();
    // The chooser's answer; importFolder is the folder shown when it opened.
    void importPresetFiles (const juce::Array<juce::File>& files, const juce::String& importFolder);
    // Writes one preset, unless an identical file has the name or one of its siblings already.
    static void importOnePreset (const BankEntry& entry, const juce::String& fileName, ImportFolderWriter& folder,
                                 Counts& counts);

    // The one status line of a run.
    static juce::String makeSummary (const Counts& counts, const juce::String& folderName);
    // The name of a folder in messages: its last part, else the whole path (a drive root).
    static juce::String getFolderName (const juce::String& folder);

private:
    void importFile (const juce::File& file, ImportFolderWriter& folder, Counts& counts);

    PelmoraAudioProcessorEditor& editor;
};

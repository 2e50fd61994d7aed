#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// One library preset saved elsewhere or renamed (its name inside the file and
// the file's name), and the selected library files moved to the Bin. Runs on
// the message thread, inside prompt and chooser completions.
//
// To come with the workflows: createSavePresetChooser, saveLibraryPresetAs,
// onLibraryRenameAnswer, renameLibraryFile and moveLibraryPresetsToBin.
class LibraryFileActions
{
public:
    explicit LibraryFileActions (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Start folder of the library file choosers: the remembered folder when it
    // is an existing absolute directory, else the fallback when it exists,
    // else the user's profile folder.
    static juce::File getChooserStartFolder (const juce::String& remembered, const juce::File& fallback);

    void doLibrarySaveAs (int id);
    void doLibraryRename (int id, const juce::String& name);
    void doLibraryDelete();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

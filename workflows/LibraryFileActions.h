#pragma once

#include "core/PresetFile.h"

#include <functional>

class PelmoraAudioProcessorEditor;

// One library preset saved elsewhere or renamed (its name inside the file and
// the file's name), and the selected library files moved to the Bin. Runs on
// the message thread; the file work happens in prompt and chooser completions.
class LibraryFileActions
{
public:
    explicit LibraryFileActions (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Start folder of the library file choosers: the remembered folder when it
    // is an existing absolute directory, else the fallback when it exists,
    // else the user's profile folder.
    static juce::File getChooserStartFolder (const juce::String& remembered, const juce::File& fallback);

    void doLibrarySaveAs (int id);
    void saveLibraryPresetAs (const juce::File& source, const juce::Array<juce::File>& results);

    void doLibraryRename (int id, const juce::String& name);
    void onLibraryRenameAnswer (int result, int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name);
    // mayReplace: "Overwrite" was answered for the new file. A file found
    // there otherwise (one that appeared since the name was looked at) is
    // asked about before anything is written.
    void renameLibraryFile (int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name,
                            bool mayReplace = false);

    void doLibraryDelete();
    void moveLibraryPresetsToBin (int result, const juce::Array<LibraryPreset>& presets);

    // ---- shared with the import and the export ----

    // The chosen name with the extension ".syx", added or put in place of another.
    static juce::File withPresetExtension (const juce::File& chosen);

    // The save choosers warn about the name as chosen. When the extension was
    // fixed afterwards and the fixed name is taken, that is another file, so
    // the user is asked about it before `write` runs; otherwise it runs at once.
    static void confirmFixedTarget (PelmoraAudioProcessorEditor& editor, const juce::File& chosen, const juce::File& target,
                                    std::function<void (PelmoraAudioProcessorEditor&)> write);

    // The library pane's entry with this id; nullptr when there is none.
    static const LibraryPreset* findLibraryPreset (const PelmoraAudioProcessorEditor& editor, int id);

    // The library pane's entries whose ids are selected, in the pane's full-list order.
    static juce::Array<LibraryPreset> getSelectedLibraryPresets (const PelmoraAudioProcessorEditor& editor);

private:
    // mayReplace: the user was asked about a file under the target's name.
    // A file found there otherwise is asked about before it is replaced.
    void copyPresetFile (const juce::File& source, const juce::File& target, bool mayReplace);
    // False with nameTaken when the name was taken and replacing was not agreed.
    static bool writeCopy (const juce::File& target, const juce::MemoryBlock& bytes, bool mayReplace, bool& nameTaken);

    PelmoraAudioProcessorEditor& editor;
};

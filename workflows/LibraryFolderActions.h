#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Which library folder the library pane shows and which folders its dropdown
// lists: show (and rescan) a folder, add one picked in a folder chooser,
// remove one, and undo the last removal.
//
// To come with the workflow: addChosenLibraryFolder, the folder chooser's completion.
class LibraryFolderActions
{
public:
    explicit LibraryFolderActions (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Shows the folder (may be empty): saves it, rescans it, refreshes the pane and the status line.
    void setLibraryFolder (const juce::String& path);
    void chooseLibraryFolder();
    // Adds a folder to the list without showing it.
    void addLibraryFolder (const juce::String& path);
    void removeLibraryFolder (const juce::String& path);
    void undoFolderRemoval();

private:
    [[maybe_unused]] PelmoraAudioProcessorEditor& editor;
};

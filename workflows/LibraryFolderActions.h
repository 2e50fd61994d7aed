#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Which library folder the library pane shows and which folders its dropdown
// lists: show (and rescan) a folder, add one picked in a folder chooser,
// remove one, and undo the last removal. Message thread only.
class LibraryFolderActions
{
public:
    explicit LibraryFolderActions (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Shows the folder (may be empty): saves it, rescans it, refreshes the pane
    // and the status line. A path that is not an existing directory changes
    // nothing but the status line, and gives false.
    bool setLibraryFolder (const juce::String& path);
    // Opens the folder chooser; its answer is added to the list and shown.
    void chooseLibraryFolder();
    // The folder chooser's answer: an empty folder is a cancel.
    void addChosenLibraryFolder (const juce::File& folder);
    // Adds a folder to the list without showing it; ends any pending undo.
    void addLibraryFolder (const juce::String& path);
    void removeLibraryFolder (const juce::String& path);
    void undoFolderRemoval();

    // Not empty and a directory that exists now.
    static bool isExistingDirectory (const juce::String& path);

private:
    // The processor keeps the lists that reach the settings file.
    void writeBackFolders();
    void showFolderList();
    juce::String findFirstExistingFolder() const;

    PelmoraAudioProcessorEditor& editor;
};

#include "workflows/LibraryFolderActions.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

void LibraryFolderActions::setLibraryFolder (const juce::String&) {}

void LibraryFolderActions::chooseLibraryFolder() {}

void LibraryFolderActions::addLibraryFolder (const juce::String&) {}

void LibraryFolderActions::removeLibraryFolder (const juce::String&) {}

void LibraryFolderActions::undoFolderRemoval() {}

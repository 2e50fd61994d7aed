#include "workflows/LibraryFileActions.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

juce::File LibraryFileActions::getChooserStartFolder (const juce::String&, const juce::File&)
{
    return {};
}

void LibraryFileActions::doLibrarySaveAs (int) {}

void LibraryFileActions::doLibraryRename (int, const juce::String&) {}

void LibraryFileActions::doLibraryDelete() {}

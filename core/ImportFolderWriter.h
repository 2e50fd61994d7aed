#pragma once

#include <JuceHeader.h>

#include <memory>

// Writes the presets of one import run into a library folder, each as a new
// file: under its own name when that is free, else under the first free
// sibling name with a number in brackets (juce::File::getNonexistentSibling's
// names). Nothing at a taken name is ever touched, and a preset whose bytes
// already lie under its name or one of those sibling names is not written
// again.
//
// The folder is listed once per run and each file in it read at most once
// more, so a run costs about as much as its presets and the folder, however
// many of them share a name.
class ImportFolderWriter
{
public:
    enum class Outcome
    {
        written,
        writtenUnderSibling,
        duplicate,
        failed
    };

    explicit ImportFolderWriter (const juce::File& folder);
    ~ImportFolderWriter();

    Outcome write (const juce::String& fileName, const juce::MemoryBlock& bytes);

private:
    struct Index;
    Index& getIndex();

    juce::File folder;
    std::unique_ptr<Index> index;

    JUCE_DECLARE_NON_COPYABLE (ImportFolderWriter)
};

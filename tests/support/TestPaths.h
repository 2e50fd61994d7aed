#pragma once

#include <JuceHeader.h>

// A fresh folder under the system's temp folder, deleted with the object, so
// that no test touches the user's real folders.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFile() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};

// Whether a file held open (as an answer holds its file) keeps its name
// until the holder lets go: Windows refuses a rename over it, and keeps it
// under its name even once another program has deleted it.
#if JUCE_WINDOWS
constexpr bool heldFileKeepsItsName = true;
#else
constexpr bool heldFileKeepsItsName = false;
#endif

// Where tests write files meant for people to look at (the build folder when known).
juce::File getTestOutputFolder();

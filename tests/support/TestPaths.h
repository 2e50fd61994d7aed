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

// Where tests write files meant for people to look at (the build folder when known).
juce::File getTestOutputFolder();

#pragma once

#include <JuceHeader.h>

#include <array>

struct DefaultLibraryFolder
{
    juce::String key; // saved in "HiddenDefaultLibraryFolders"
    juce::File path;
    bool exists = false; // an existing directory at construction, or added since
};

// The folders the library pane can show: the visible defaults, then up to ten
// folders the user added. A plain value; the folder undo keeps a whole copy.
// Paths are compared as exact text.
class LibraryFolders
{
public:
    static constexpr int maxCustomFolders = 10;

    // Creates the "Pelmora" folder in the user's documents.
    LibraryFolders();

    // Takes the saved lists, dropping what no longer holds: unknown keys,
    // relative or vanished folders, defaults, repeats, all but the last ten.
    void restore (const juce::StringArray& savedUserFolders, const juce::StringArray& savedHiddenKeys);
    // Unhides the defaults with this path or appends a user folder; only existing
    // directories given by absolute path.
    void add (const juce::String& path);
    // Hides the defaults with this path or drops a user folder.
    void remove (const juce::String& path);
    DefaultLibraryFolder* findDefaultByPath (const juce::String& path);
    const DefaultLibraryFolder* findDefaultByPath (const juce::String& path) const;
    void rebuild();

    juce::StringArray visibleDefaults;
    std::array<DefaultLibraryFolder, 4> defaults;
    juce::StringArray hiddenKeys;
    juce::StringArray customFolders;
    juce::StringArray allFolders;

private:
    void dropOldestBeyondLimit();
};

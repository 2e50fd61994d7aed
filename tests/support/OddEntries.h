#pragma once

#include <JuceHeader.h>

// Entries that hold a name in a library folder without being a preset file
// there: what a user's folder may hold under the name a write will use.
class OddEntries
{
public:
    enum class Kind
    {
        linkToNowhere, // a link whose target is gone (a drive not mounted, a file moved)
        linkToPreset,  // a link to another preset of the folder
        hardLink,      // a second name of another preset's file
        folder,
        pipe           // a named pipe
    };

    static const char* describe (Kind kind);

    // Puts one under `name`, leading to (or sharing the file of) `preset`
    // where the kind leads anywhere. False where the platform makes none
    // (Windows makes symbolic links only for some users and has no named
    // pipes in its folders).
    static bool make (Kind kind, const juce::File& name, const juce::File& preset);
};

#pragma once

#include <JuceHeader.h>

// The user's base folders as the platform names them. The real one is the
// default; tests install their own so that nothing touches the real home.
class ShellFolders
{
public:
    virtual ~ShellFolders() = default;

    // An empty juce::File where the platform has no such folder.
    virtual juce::File getDocumentsFolder() const = 0;
    virtual juce::File getMusicFolder() const = 0;
    virtual juce::File getDesktopFolder() const = 0;
    virtual juce::File getUserProfileFolder() const = 0;

    // The installed folders, else the platform's.
    static const ShellFolders& getCurrent();
    // Not owned; nullptr goes back to the platform's. Message thread only.
    static void install (const ShellFolders* replacement);
};

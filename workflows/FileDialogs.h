#pragma once

#include <JuceHeader.h>

#include <functional>

// Asks the user for files or a folder. The real one shows the platform's
// native chooser without blocking the message loop; tests install one that
// answers from a script.
class FileDialogs
{
public:
    struct Request
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String filePatterns;      // for example "*.syx"; empty for every file
        int flags = 0;                  // juce::FileBrowserComponent::FileChooserFlags
    };

    // The chosen files in the order the user gave them; empty when the user
    // cancelled. Called once, later, on the message thread.
    using Completion = std::function<void (const juce::Array<juce::File>& results)>;

    virtual ~FileDialogs() = default;

    // Returns at once. The completion must keep whatever it needs alive, and
    // check for itself that its editor still exists.
    virtual void launch (const Request& request, Completion completion) = 0;

    // The installed dialogs, else the platform's.
    static FileDialogs& getCurrent();
    // Not owned; nullptr goes back to the platform's. Message thread only.
    static void install (FileDialogs* replacement);
};

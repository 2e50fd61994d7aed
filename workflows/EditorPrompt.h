#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// The editor's prompts: alert windows without icon, associated with the
// editor and drawn with its look and feel. The caller adds the parts, then
// shows the window modally without blocking and lets it delete itself.
struct EditorPrompt
{
    static juce::AlertWindow* create (PelmoraAudioProcessorEditor& editor, const juce::String& title,
                                      const juce::String& message);
};

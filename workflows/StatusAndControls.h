#pragma once

#include "ui/ConnectionState.h"

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// Keeps the status line, the transfer buttons, the meter, the counts and the
// four views of the connection state consistent. Every workflow goes through
// these instead of touching the widgets.
class StatusAndControls
{
public:
    explicit StatusAndControls (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    void setStatusText (const juce::String& text);
    void updateSelectionStatus();
    void updateControls();
    void setConnectionState (ConnectionState state);

private:
    PelmoraAudioProcessorEditor& editor;
};

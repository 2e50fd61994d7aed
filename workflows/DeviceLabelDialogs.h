#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessorEditor;

// "Rename Device" and "Name taken": the user's own name for the connected
// device, kept per physical device (deviceKey) in the processor's labels.
// The dialogs keep no state in the editor; their callbacks hold what they need.
class DeviceLabelDialogs
{
public:
    explicit DeviceLabelDialogs (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    static constexpr int maximumLabelLength = 24;

    // Nothing while disconnected. An empty initialText shows the current label.
    void showRenameDevice (const juce::String& initialText);
    // deviceKey: the device that was current when the dialog opened.
    void applyDeviceRename (int result, juce::AlertWindow* dialog, const juce::String& deviceKey);
    void showNameTaken (const juce::String& rejectedLabel);

    // The text under the label field.
    static juce::String describeField (const juce::String& currentLabel, const juce::String& modelName);

private:
    PelmoraAudioProcessorEditor& editor;
};

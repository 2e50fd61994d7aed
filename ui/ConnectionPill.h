#pragma once

#include "core/ModelDescriptor.h"
#include "ui/ConnectionState.h"

#include <JuceHeader.h>

// The header's device button: the model's picture, a state dot and two lines
// of text. A click opens the device menu (wired by the owner via onClick).
class ConnectionPill : public juce::Button
{
public:
    ConnectionPill();

    // A device with another deviceKey clears the information line.
    void setDevice (const ModelDescriptor& model);
    void setDetailText (const juce::String& newText);
    void setConnectionState (ConnectionState state);

    // Wide enough for the longest of its texts, never cutting one.
    int getPreferredWidth() const;

    ConnectionState getConnectionState() const noexcept { return connectionState; }
    const juce::String& getDeviceName() const noexcept { return deviceName; }
    const juce::String& getDetailText() const noexcept { return detailText; }
    int getModelIndex() const noexcept { return modelIndex; }
    const juce::Image& getDevicePicture() const noexcept { return devicePicture; }

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    ConnectionState connectionState = 0;
    juce::String detailText;
    juce::String deviceName;
    juce::String deviceKey;
    int modelIndex = 0;
    juce::Image devicePicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionPill)
};

// The embedded picture of a model index (1 Tolvane, 2 Lusko); null for any other.
juce::Image loadDevicePicture (int modelIndex);

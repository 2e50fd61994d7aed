#pragma once

#include <JuceHeader.h>

// One of the rail's transfer buttons: an arrow over a small label.
class XferButton : public juce::Button
{
public:
    // direction 0 points right (upload), 1 points left (download).
    XferButton (int direction, const juce::String& label);

    int getDirection() const noexcept { return direction; }
    const juce::String& getLabel() const noexcept { return label; }

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    int direction;
    juce::String label;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XferButton)
};

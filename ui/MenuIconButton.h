#pragma once

#include <JuceHeader.h>

// The three-line button that opens the app menu.
class MenuIconButton : public juce::Button
{
public:
    MenuIconButton();

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuIconButton)
};

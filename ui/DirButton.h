#pragma once

#include <JuceHeader.h>

// The library pane's folder button: folder icon, the shown path, a chevron.
class DirButton : public juce::Button
{
public:
    DirButton();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirButton)
};

#pragma once

#include <JuceHeader.h>

// The program's look: colours, fonts and the drawing of JUCE's stock widgets.
class PelmoraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PelmoraLookAndFeel();
    ~PelmoraLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PelmoraLookAndFeel)
};

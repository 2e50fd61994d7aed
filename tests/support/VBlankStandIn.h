#pragma once

#include <JuceHeader.h>

// JUCE's Windows windows paint what was repainted only on the display's
// vertical blank, which they wait for through DXGI. Wine's DXGI never
// reports one, so under Wine a repaint() would reach the screen only when
// the window system asks for a paint itself. While the message loop runs,
// this paints what is pending in every window at about the display's pace.
// It does nothing anywhere else, and it changes nothing where blanks come.
class VBlankStandIn : private juce::Timer
{
public:
    VBlankStandIn();
    ~VBlankStandIn() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (VBlankStandIn)
};

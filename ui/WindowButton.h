#pragma once

#include <JuceHeader.h>

// Minimise, maximise-or-restore and close, drawn in the header because the
// window has no title bar of its own.
class WindowButton : public juce::Button
{
public:
    enum Kind
    {
        minimiseButton = 0,
        maximiseButton = 1,
        closeButton = 2
    };

    explicit WindowButton (int kind);

    int getKind() const noexcept { return kind; }

protected:
    void paintButton (juce::Graphics& g, bool isHighlighted, bool isDown) override;

private:
    int kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowButton)
};

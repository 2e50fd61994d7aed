#pragma once

#include <JuceHeader.h>

#include <functional>
#include <memory>

// Helpers for looking at what a widget paints and for driving it by hand.

// The component and its children painted into a transparent image of its size.
juce::Image paintToImage (juce::Component& component);

// A copy of the image with every pixel composited over an opaque colour, so
// that translucent palette colours can be compared as they would look.
juce::Image flattenOnto (const juce::Image& image, juce::Colour background);

// Pixels in the area (clipped to the image) that pass the test.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test);

// Pixels that differ from the background by more than a little.
int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background = juce::Colours::transparentBlack);

// Smallest rectangle holding every pixel of the area that differs from the
// background; empty when there is none.
juce::Rectangle<int> findInkBounds (const juce::Image& image, juce::Rectangle<int> area,
                                    juce::Colour background = juce::Colours::transparentBlack);

// True when each channel, alpha included, is within the tolerance.
bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance = 2);

// The colour as it reads in an image: stored premultiplied, read back.
juce::Colour asStored (juce::Colour colour);

// A mouse event as JUCE would deliver it to the component.
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                 juce::Point<float> mouseDownPosition = {}, int clicks = 1, bool dragged = false);

// Counts the repaints a component asks for, whatever their area.
class RepaintCounter
{
public:
    explicit RepaintCounter (juce::Component& component);
    ~RepaintCounter();

    int getCount() const noexcept { return *count; }
    void reset() noexcept { *count = 0; }

private:
    juce::Component::SafePointer<juce::Component> component;
    std::shared_ptr<int> count;

    JUCE_DECLARE_NON_COPYABLE (RepaintCounter)
};

// Puts a component in a window of its own so that it can take keyboard focus.
class DesktopHost
{
public:
    explicit DesktopHost (juce::Component& content);
    ~DesktopHost();

    static bool isAvailable();

private:
    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (DesktopHost)
};

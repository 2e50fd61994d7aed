#pragma once

#include "ui/ConnectionState.h"

#include <JuceHeader.h>

// What the device pane shows in place of its rows while it has none to
// show: the turning spinner while names load, else the offline or
// not-responding notice; and the state dot after its title.
struct DeviceBodyPainter
{
    struct Texts
    {
        juce::String modelName;
        juce::String title;  // offline title; empty for the default
        juce::String detail; // offline detail; empty for the default
    };

    // `body` is the area below the header.
    static void paintBody (juce::Graphics& g, juce::Rectangle<int> body, ConnectionState state, bool loading,
                           float spinnerAngle, const Texts& texts, juce::Colour accent);

    // The dot's top left corner; it is 7 x 7.
    static void paintStateDot (juce::Graphics& g, ConnectionState state, juce::Point<float> topLeft, juce::Colour accent);
};

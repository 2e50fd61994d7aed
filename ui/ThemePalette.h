#pragma once

#include <JuceHeader.h>

// The program's named colours. Everything that paints takes its colours from
// here or from a look-and-feel colour id, never from literals of its own.
struct ThemePalette
{
    static const juce::Colour accent;
    static const juce::Colour textPrimary;
    static const juce::Colour textSecondary;
    static const juce::Colour textMuted;
    static const juce::Colour warning;
    static const juce::Colour surface;
    static const juce::Colour panel;
    static const juce::Colour headerBand;
    static const juce::Colour window;
    static const juce::Colour closeHover;

    // Translucent tints of white or black, for lines and fills over any background.
    static const juce::Colour lineSubtle;
    static const juce::Colour divider;
    static const juce::Colour outlineStrong;
    static const juce::Colour hoverFill;
    static const juce::Colour sunken;
    static const juce::Colour warningTint;
};

// Carries the current model's accent, on a look and feel or on one component.
// Outside JUCE's own colour id ranges.
constexpr int accentColourId = 0x2340000;

// The accent as seen from a component: its own colour, else its look and
// feel's, else ThemePalette::accent. Looked up at each paint, never cached,
// so a model change shows on the next repaint.
juce::Colour getAccentColour (const juce::Component& component);
juce::Colour getAccentTint (const juce::Component& component);
juce::Colour getAccentHighlight (const juce::Component& component);

#pragma once

#include <JuceHeader.h>

// Weights of the interface face, as the ints that makeUiFont takes.
struct UiWeight
{
    enum : int
    {
        Regular = 0,
        Medium = 1,
        SemiBold = 2,
        Bold = 3
    };
};

// The embedded Jost face of a weight; any value but Medium, SemiBold or Bold
// gives Regular.
juce::Typeface::Ptr getUiTypeface (int weight);

// Jost of the given weight, sized by point height.
juce::Font makeUiFont (float pointHeight, int weight);

// "IBM Plex Mono" where the machine has it, else the machine's monospaced
// face, else Jost; sized by point height.
juce::Font makeMonoFont (float pointHeight);

// The same font set slanted. The face is carried by the font, so drawing it
// never depends on the machine having an italic of that family.
juce::Font makeItalicFont (const juce::Font& font);

// The face that draws a font asked for by name: the default sans-serif name
// gives Jost (Bold when bold, else Regular), the Jost family gives the
// embedded weight its style names, any other family the machine's own face.
// A family the machine lacks falls back to its monospaced face (for the
// monospace face) or to Jost, so that a missing font never leaves text blank.
juce::Typeface::Ptr findTypefaceForFont (const juce::Font& font);

// The monospace face the program asks for by name.
extern const char* const monoFamilyName;

#pragma once

#include <JuceHeader.h>

// Small line icons drawn on a 24 x 24 grid scaled into a target rectangle,
// stroked in the graphics context's current colour.

// Grid point (gx, gy) in the rectangle.
juce::Point<float> iconPoint (juce::Rectangle<float> area, float gx, float gy);
void strokeIcon (juce::Graphics& g, const juce::Path& path, float thickness);

void drawClearIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness);
void drawSearchIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness);
void drawChevronIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness);
void drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness);

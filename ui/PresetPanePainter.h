#pragma once

#include "ui/PresetPane.h"

// Draws a preset pane from its fields: the panel, its header and the device
// pane's body while it shows no rows; and each list row, with the drop
// highlight of a drag in progress. Nothing is cached between paints.
struct PresetPanePainter
{
    static void paintPane (const PresetPane& pane, juce::Graphics& g);

    // `row` is a visible row of the pane.
    static void paintRow (const PresetPane& pane, juce::Graphics& g, int row, int width, int height,
                          bool rowIsSelected);

    static juce::String getTitleText (const PresetPane& pane);
    static juce::String getCountText (const PresetPane& pane);
};

#pragma once

#include "core/DeviceSlot.h"
#include "core/ModelDescriptor.h"
#include "core/PresetFile.h"

// The columns and drawing of one row of a preset list. Rows draw only what
// they are given; nothing is cached between paints.
struct PresetRowPainter
{
    // Column rectangles in a row's coordinates. The slot column is empty for
    // library rows, which give its room to the name.
    struct Columns
    {
        juce::Rectangle<int> slot, name, category;
    };

    // For rows whose text spans `width` (the row's width, at most the list's
    // content width) and `height`.
    static Columns getColumns (bool hasSlotColumn, int width, int height);

    // The category column for a list of that width: about 0.28 of it, 110 to 160.
    static int getCategoryColumnWidth (int width);

    // The selection backing: a tint over the whole row and a bar at its left.
    static void paintSelection (juce::Graphics& g, int width, int height, juce::Colour accent);

    static void paintDeviceRow (juce::Graphics& g, const DeviceSlot& slot, const ModelDescriptor& model,
                                int slotDigits, int columnsWidth, int height, bool drawnSelected, juce::Colour accent);

    static void paintLibraryRow (juce::Graphics& g, const LibraryPreset& preset, const ModelDescriptor& model,
                                 int columnsWidth, int height);

    // "007" for slot 7 with three digits; never cut below the slot's own digits.
    static juce::String formatSlotNumber (int slot, int digits);
};

#pragma once

#include "ui/PresetPane.h"

// Where a preset pane puts its header rows and children. The rename editor,
// the drop tracking and the painting all measure rows with the same numbers.
struct PresetPaneLayout
{
    static constexpr int rowHeight = 36;
    static constexpr int headerHeight = 120;
    static constexpr int sideInset = 14;

    // The header's rows and the list below it, for a pane of that size.
    static PresetPane::HeaderLayout getHeaderLayout (int width, int height);

    // The width the rows' text spans: the viewport less its scroll bar, whether shown or not.
    static int getListContentWidth (const juce::ListBox& list);

    // The folder button, the list and the filter row, for the pane's current size.
    static void layOutChildren (PresetPane& pane);

    // The search field and the category box, lined up with the rows' category column.
    static void layOutFilterRow (PresetPane& pane);
};

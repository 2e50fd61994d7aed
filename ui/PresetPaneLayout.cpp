/*
 * Works out the pane's header rows and list area from its size and places the folder button, the
 * list, the category box and the search field by them. layOutChildren gives the list its bounds
 * before laying out the filter row, which is measured from the list's viewport.
 */
#include "ui/PresetPaneLayout.h"

#include "ui/PresetRowPainter.h"

namespace
{
// Takes `height` rows off the top of what is left, clipped to it.
juce::Rectangle<int> takeRow (juce::Rectangle<int>& rest, int height)
{
    // A row that no longer fits gets what is left, down to zero height, so a short header never
    // overruns.
    return rest.removeFromTop (juce::jmin (height, rest.getHeight()));
}
} // namespace

PresetPane::HeaderLayout PresetPaneLayout::getHeaderLayout (int width, int height)
{
    // The header is clipped to the pane: at height 80 the rows above take 13 + 27 + 11 + 16 + 11 =
    // 78 and the filter row gets 2.
    const auto header = height < 1 ? 0 : juce::jmin (height, headerHeight);

    PresetPane::HeaderLayout layout;
    juce::Rectangle<int> rest (sideInset, 0, juce::jmax (0, width - 2 * sideInset), header);
    takeRow (rest, 13);
    layout.titleRow = takeRow (rest, 27);
    takeRow (rest, 11);
    layout.countRow = takeRow (rest, 16);
    takeRow (rest, 11);
    layout.filterRow = takeRow (rest, 30);

    const auto below = height - header;
    // The list sits 1 pixel in and leaves 6 at the bottom: a 400 high pane gives a list 400 - 120
    // - 6 = 274 high, and 6 or less below the header gives 0.
    layout.list = { 1, header, juce::jmax (0, width - 2), below > 5 ? below - 6 : 0 };
    return layout;
}

int PresetPaneLayout::getListContentWidth (const juce::ListBox& list)
{
    const auto* viewport = list.getViewport();
    // The scroll bar's thickness is always taken off, so columns do not shift when it appears.
    return juce::jmax (0, viewport->getWidth() - viewport->getScrollBarThickness());
}

void PresetPaneLayout::layOutChildren (PresetPane& pane)
{
    const auto layout = pane.getHeaderLayout();

    if (pane.kind == PresetPane::Kind::Library)
    {
        const auto title = layout.titleRow;
        const auto width = juce::jmin (title.getWidth(), 210);
        // Right aligned, at most 210 wide, 27 high and centred in the title row.
        pane.dirButton.setBounds (pane.getWidth() - sideInset - width, title.getY() + (title.getHeight() - 27) / 2,
                                  width, 27);
    }

    pane.list.setBounds (layout.list);
    layOutFilterRow (pane);
}

void PresetPaneLayout::layOutFilterRow (PresetPane& pane)
{
    const auto row = pane.getHeaderLayout().filterRow;
    const auto contentWidth = getListContentWidth (pane.list);
    const auto right = pane.list.getX() + pane.list.getViewport()->getX() + contentWidth - sideInset;
    // Clamped so `available` is never negative.
    const auto left = juce::jmin (row.getX(), right);
    const auto available = right - left;

    const auto boxWidth = juce::jmin (available, PresetRowPainter::getCategoryColumnWidth (contentWidth));
    pane.categoryBox.setBounds (right - boxWidth, row.getY(), boxWidth, row.getHeight());

    const auto rest = available - boxWidth;
    // A gap of 10 pixels before the box, less when under 10 is left.
    pane.searchField.setBounds (left, row.getY(), rest - juce::jmin (rest, 10), row.getHeight());
}

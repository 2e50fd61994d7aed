/*
 * Places the editor's children and paints the background behind them, all from the editor's
 * present size. computePaneLayout splits the body into library, rail and device columns. resized
 * sets the panes from that layout, and paint reuses it so the rail's groove sits inside the rail.
 * resized lays out the header first, through the same code that can also run on its own.
 */
#include "workflows/EditorLayout.h"

#include "ui/ThemePalette.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/WindowHandling.h"

namespace
{
constexpr int windowButtonSize = 21;
constexpr int windowButtonsWidth = 89; // three buttons, 6 between them, 14 before the menu
constexpr int menuButtonSize = 44;
constexpr int pillHeight = 44;
constexpr int gapBeforeMenu = 10;
constexpr int railGap = 14;
} // namespace

PaneLayout EditorLayout::computePaneLayout (int width, int height)
{
    // Both sizes clamp at zero, so a window smaller than the margins, header and status bar gives
    // an empty body rather than negative sizes.
    const auto bodyWidth = juce::jmax (width - 2 * margin, 0);
    const auto bodyHeight = juce::jmax (height - headerHeight - 2 * margin - statusBarHeight, 0);
    juce::Rectangle<int> body (margin, headerHeight + margin, bodyWidth, bodyHeight);

    // A narrow body gives each column only what is left of it.
    const auto libraryWidth = juce::jlimit (0, bodyWidth, (bodyWidth - railWidth - 2 * railGap) / 2);

    // The library gets half of what is left after the rail and its two gaps, and the device pane
    // gets the rest. For a width of 800: body 772, library (772 - 78 - 28) / 2 = 333 at x 14, rail
    // at 361, device 333 from 453.
    PaneLayout layout;
    layout.library = body.removeFromLeft (libraryWidth);
    body.removeFromLeft (railGap);
    // removeFromLeft takes no more than the body still has, so a body narrower than the rail
    // shrinks the rail and leaves the device pane empty.
    layout.rail = body.removeFromLeft (railWidth);
    body.removeFromLeft (railGap);
    layout.device = body;
    return layout;
}

void EditorLayout::layOutHeader (int width, int height)
{
    const auto h = juce::jmin (height, headerHeight);
    juce::Rectangle<int> row (margin, 0, juce::jmax (width - 2 * margin, 0), h);

    const auto buttonY = h / 2 - 10;
    for (size_t i = 0; i < editor.windowButtons.size(); ++i)
    {
        // Index 2 is the rightmost. For three buttons the offsets from the right edge are 89, 62
        // and 35, so the last button ends one margin inside the window.
        const auto fromRight = margin + windowButtonSize + (2 - static_cast<int> (i)) * (windowButtonSize + 6);
        editor.windowButtons[i].setBounds (width - fromRight, buttonY, windowButtonSize, windowButtonSize);
    }
    row.removeFromRight (windowButtonsWidth);

    const auto centredY = (h - menuButtonSize) / 2;
    editor.menuButton.setBounds (row.removeFromRight (menuButtonSize).withY (centredY).withHeight (menuButtonSize));
    row.removeFromRight (gapBeforeMenu);

    // The pill never shrinks below its texts; short of room it centres on what is left.
    const auto pillWidth = editor.connectionPill.getPreferredWidth();
    const auto pillX = row.getWidth() >= pillWidth ? row.getRight() - pillWidth : row.getCentreX() - pillWidth / 2;
    editor.connectionPill.setBounds (pillX, centredY, pillWidth, pillHeight);

    editor.header.setBounds (0, 0, width, h);
}

void EditorLayout::layOutHeader()
{
    layOutHeader (editor.getWidth(), editor.getHeight());
}

void EditorLayout::resized()
{
    const auto width = editor.getWidth();
    const auto height = editor.getHeight();

    layOutHeader (width, height);

    const auto headerBottom = juce::jmin (height, headerHeight);
    const auto barHeight = juce::jmin (statusBarHeight, height - headerBottom);
    editor.statusBar.setBounds (0, height - barHeight, width, barHeight);

    const auto panes = computePaneLayout (width, height);
    editor.libraryPane.setBounds (panes.library);
    editor.transferRail.setBounds (panes.rail);
    editor.devicePane.setBounds (panes.device);
    editor.capacityMeter.setBounds (panes.device.getRight() - 184, 87, 170, 27);

    editor.processorRef.editorWidth = width;
    editor.processorRef.editorHeight = height;

    WindowHandling (editor).endMaximisedWhenMoved();
}

void EditorLayout::paint (juce::Graphics& g) const
{
    const auto width = editor.getWidth();

    g.fillAll (ThemePalette::window);
    g.setColour (ThemePalette::headerBand);
    g.fillRect (0, 0, width, headerHeight);
    g.setColour (ThemePalette::lineSubtle);
    g.fillRect (0, headerHeight - 1, width, 1);

    // The groove the rail's buttons sit in.
    const auto rail = computePaneLayout (width, editor.getHeight()).rail;
    // The groove is 6 by 64 with corners of radius 3, centred in the same rail that resized gave
    // the rail component.
    const auto x = rail.getX() + (rail.getWidth() - 6) / 2;
    const auto y = rail.getY() + (rail.getHeight() - 64) / 2;
    g.setColour (ThemePalette::sunken);
    g.fillRoundedRectangle (static_cast<float> (x), static_cast<float> (y), 6.0f, 64.0f, 3.0f);
}

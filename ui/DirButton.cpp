/*
 * A button painted as a sunken rounded box with a folder icon on the left, a chevron on the right
 * and the path text between them. Hovering brightens the border, icons and text. It never takes
 * keyboard focus, and setText repaints.
 */
#include "ui/DirButton.h"

#include "ui/LineIcons.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

DirButton::DirButton() : juce::Button ("dir")
{
    setSize (210, 27);
    setWantsKeyboardFocus (false);
}

void DirButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void DirButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (ThemePalette::sunken);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 7.0f);
    g.setColour (isHighlighted ? ThemePalette::textSecondary : ThemePalette::lineSubtle);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), 7.0f, 1.0f);

    g.setColour (isHighlighted ? ThemePalette::textPrimary : ThemePalette::textMuted);
    // Both icons are centred vertically, 13 and 12 pixels square; the text below takes this same
    // colour.
    drawFolderIcon (g, { 9.0f, (float) (h - 13) * 0.5f, 13.0f, 13.0f }, 1.3f);
    drawChevronIcon (g, { (float) (w - 20), (float) (h - 12) * 0.5f, 12.0f, 12.0f }, 1.3f);

    g.setFont (makeMonoFont (10.5f));
    // The text spans from 29 to w - 27, between the folder icon (ending at 22) and the chevron
    // (starting at w - 20).
    g.drawText (text, 29, 0, juce::jmax (0, w - 56), h, juce::Justification::centredLeft, true);
}

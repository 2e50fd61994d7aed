/*
 * Paints the 44 x 44 app-menu button. A rounded outline brightens on hover, where a hover fill is
 * also drawn. Three 14 px lines, 5 px apart, are centred on top.
 */
#include "ui/MenuIconButton.h"

#include "ui/ThemePalette.h"

MenuIconButton::MenuIconButton() : juce::Button ("menu")
{
    setSize (44, 44);
}

void MenuIconButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (isHighlighted ? ThemePalette::textSecondary : ThemePalette::divider);
    // The outline is inset half a pixel so the 1 px stroke stays inside the bounds. jmax keeps the
    // sizes non-negative for tiny buttons.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 10.0f, 1.0f);

    if (isHighlighted)
    {
        g.setColour (ThemePalette::hoverFill);
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 10.0f);
    }

    juce::Path lines;
    for (const auto dy : { -5.0f, 0.0f, 5.0f })
    {
        lines.startNewSubPath (w * 0.5f - 7.0f, h * 0.5f + dy);
        lines.lineTo (w * 0.5f + 7.0f, h * 0.5f + dy);
    }
    g.setColour (ThemePalette::textPrimary);
    g.strokePath (lines, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/*
 * Paints a window button as a rounded outline holding a glyph picked by its kind: a bar for
 * minimise, a square for maximise and a cross for close or any other value. Hover fills the box
 * and recolours outline and glyph.
 */
#include "ui/WindowButton.h"

#include "ui/ThemePalette.h"

WindowButton::WindowButton (int buttonKind) : juce::Button ("win"), kind (buttonKind)
{
    setSize (21, 21);
    // Refusing focus leaves keyboard focus wherever it was when the button is clicked.
    setWantsKeyboardFocus (false);
}

void WindowButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto isClose = kind == closeButton;
    // Close keeps its fixed colour; the other kinds follow the accent, looked up at each paint.
    const auto base = isClose ? ThemePalette::closeHover : getAccentColour (*this);

    auto outline = ThemePalette::outlineStrong;
    if (isHighlighted)
    {
        g.setColour (isClose ? ThemePalette::closeHover : getAccentTint (*this));
        // Inset by one pixel inside the outline; jmax keeps the size non-negative on a button
        // under 2 px.
        g.fillRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 6.0f);
        outline = base;
    }
    g.setColour (outline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 6.0f, 1.0f);

    // Idle glyphs use the secondary text colour; a hovered close glyph is white over its filled
    // box, the others take the base colour.
    g.setColour (! isHighlighted ? ThemePalette::textSecondary : isClose ? juce::Colours::white : base);

    const auto cx = w * 0.5f;
    const auto cy = h * 0.5f;
    juce::Path glyph;
    if (kind == minimiseButton)
    {
        glyph.startNewSubPath (cx - 4.5f, cy);
        glyph.lineTo (cx + 4.5f, cy);
    }
    else if (kind == maximiseButton)
    {
        glyph.addRectangle (cx - 3.8f, cy - 3.8f, 7.6f, 7.6f);
    }
    else
    {
        glyph.startNewSubPath (cx - 4.0f, cy - 4.0f);
        glyph.lineTo (cx + 4.0f, cy + 4.0f);
        glyph.startNewSubPath (cx + 4.0f, cy - 4.0f);
        glyph.lineTo (cx - 4.0f, cy + 4.0f);
    }
    g.strokePath (glyph, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/*
 * Defines the theme's fixed colours and resolves the accent for a component: a colour set on the
 * component wins, then one set on its look and feel, then the fixed accent. The tint and highlight
 * variants keep that resolved colour and only set its alpha, 0.1 and 0.15.
 */
#include "ui/ThemePalette.h"

namespace
{
juce::Colour tint (juce::uint32 rgb, juce::uint8 alpha)
{
    // Forces full alpha onto the 24-bit value before withAlpha replaces it with the given byte, so
    // callers pass only the RGB part.
    return juce::Colour (0xff000000u | rgb).withAlpha (alpha);
}
} // namespace

const juce::Colour ThemePalette::accent { 0xff0089b6 };
const juce::Colour ThemePalette::textPrimary { 0xffe8e9ec };
const juce::Colour ThemePalette::textSecondary { 0xff9aa0aa };
const juce::Colour ThemePalette::textMuted { 0xffc6cad1 };
const juce::Colour ThemePalette::warning { 0xffe8a437 };
const juce::Colour ThemePalette::surface { 0xff131519 };
const juce::Colour ThemePalette::panel { 0xff181b20 };
const juce::Colour ThemePalette::headerBand { 0xff272b32 };
const juce::Colour ThemePalette::window { 0xff0b0c0e };
const juce::Colour ThemePalette::closeHover { 0xffe5484d };

const juce::Colour ThemePalette::lineSubtle = tint (0xffffff, 0x12);
const juce::Colour ThemePalette::divider = tint (0xffffff, 0x21);
const juce::Colour ThemePalette::outlineStrong = tint (0xffffff, 0x38);
const juce::Colour ThemePalette::hoverFill = tint (0xffffff, 0x0a);
const juce::Colour ThemePalette::sunken = tint (0x000000, 0x40);
const juce::Colour ThemePalette::warningTint = tint (0xd8a24a, 0x1a);

juce::Colour getAccentColour (const juce::Component& component)
{
    if (component.isColourSpecified (accentColourId))
        return component.findColour (accentColourId);

    auto& lookAndFeel = component.getLookAndFeel();
    if (lookAndFeel.isColourSpecified (accentColourId))
        return lookAndFeel.findColour (accentColourId);

    return ThemePalette::accent;
}

juce::Colour getAccentTint (const juce::Component& component)
{
    return getAccentColour (component).withAlpha (0.1f);
}

juce::Colour getAccentHighlight (const juce::Component& component)
{
    return getAccentColour (component).withAlpha (0.15f);
}

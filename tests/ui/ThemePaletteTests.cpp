/*
 * Checks the fixed ThemePalette colours against their ARGB values. It also checks the order in
 * which getAccentColour resolves the accent: the component's own accentColourId, then the look and
 * feel it gets from a parent, then ThemePalette::accent. Finally it checks that the tint and
 * highlight are that accent at alpha 0.1 and 0.15.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

TEST (ThemePalette, NamedColoursHaveTheirArgbValues)
{
    struct Row
    {
        const char* name;
        juce::Colour colour;
        juce::uint32 argb;
    };
    const Row rows[] = {
        { "accent", ThemePalette::accent, 0xff0089b6 },
        { "textPrimary", ThemePalette::textPrimary, 0xffe8e9ec },
        { "textSecondary", ThemePalette::textSecondary, 0xff9aa0aa },
        { "textMuted", ThemePalette::textMuted, 0xffc6cad1 },
        { "warning", ThemePalette::warning, 0xffe8a437 },
        { "surface", ThemePalette::surface, 0xff131519 },
        { "panel", ThemePalette::panel, 0xff181b20 },
        { "headerBand", ThemePalette::headerBand, 0xff272b32 },
        { "window", ThemePalette::window, 0xff0b0c0e },
        { "closeHover", ThemePalette::closeHover, 0xffe5484d },
        { "lineSubtle", ThemePalette::lineSubtle, 0x12ffffff },
        { "divider", ThemePalette::divider, 0x21ffffff },
        { "outlineStrong", ThemePalette::outlineStrong, 0x38ffffff },
        { "hoverFill", ThemePalette::hoverFill, 0x0affffff },
        { "sunken", ThemePalette::sunken, 0x40000000 },
        { "warningTint", ThemePalette::warningTint, 0x1ad8a24a },
    };

    for (const auto& row : rows)
    {
        // Tags every failing EXPECT with the row's name, so a mismatch says which colour is wrong.
        SCOPED_TRACE (row.name);
        EXPECT_EQ (row.colour.getARGB(), row.argb);
    }
}

TEST (ThemePalette, AccentIsLookedUpOnComponentThenLookAndFeelThenDefault)
{
    PelmoraLookAndFeel lookAndFeel;
    lookAndFeel.setAccentColour (juce::Colour (0xff998a78));

    juce::Component parent, child;
    parent.addChildComponent (child);

    // Nothing anywhere: JUCE's default look and feel has no accent.
    EXPECT_EQ (getAccentColour (child), ThemePalette::accent);

    // Set on the parent only; the child has no look and feel of its own, so its lookup climbs to
    // the parent's.
    parent.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (getAccentColour (child).getARGB(), 0xff998a78u) << "inherited from the parent's look and feel";

    // A colour set on the component itself is found before any look and feel is asked.
    child.setColour (accentColourId, juce::Colour (0xff112233));
    EXPECT_EQ (getAccentColour (child).getARGB(), 0xff112233u) << "the component's own colour wins";

    // The accent is read afresh each time, never kept.
    child.removeColour (accentColourId);
    // Changing the look and feel after the earlier lookups must show at once, which fails if the
    // first result were stored.
    lookAndFeel.setAccentColour (juce::Colour (0xff0089b6));
    EXPECT_EQ (getAccentColour (child).getARGB(), 0xff0089b6u);

    parent.setLookAndFeel (nullptr);
}

TEST (ThemePalette, TintAndHighlightAreTheAccentAtLowAlpha)
{
    juce::Component component;
    component.setColour (accentColourId, juce::Colour (0xff998a78));

    EXPECT_EQ (getAccentTint (component), juce::Colour (0xff998a78).withAlpha (0.1f));
    EXPECT_EQ (getAccentHighlight (component), juce::Colour (0xff998a78).withAlpha (0.15f));
    // Pins the rounding of the float alpha: 0.1 × 255 = 25.5 is stored as 0x1a (26), and 0.15 ×
    // 255 = 38.25 is stored as 0x26 (38).
    EXPECT_EQ (getAccentTint (component).getAlpha(), 0x1a);
    EXPECT_EQ (getAccentHighlight (component).getAlpha(), 0x26);
}

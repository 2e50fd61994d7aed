/*
 * Paints a transfer button as a rounded box with an arrow above a small monospaced label. Hover
 * uses the accent tint and accent, and a disabled button has every colour's alpha halved. The
 * direction only decides which way the arrow points; the label is drawn here rather than as the
 * button's text.
 */
#include "ui/XferButton.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

XferButton::XferButton (int buttonDirection, const juce::String& buttonLabel)
    : juce::Button ("xfer"), direction (buttonDirection), label (buttonLabel)
{
    // The label is painted under the arrow; JUCE's own text would repeat the name.
    setButtonText ({});
    setSize (64, 62);
}

void XferButton::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto enabled = isEnabled();
    // A disabled button never shows hover, even with the mouse over it.
    const auto highlighted = enabled && isHighlighted;
    const auto factor = enabled ? 1.0f : 0.5f;
    const auto scaled = [factor] (juce::Colour c)
    {
        // Only alpha is scaled: an alpha of 200 becomes 100 when disabled, and jmin caps the
        // result at 255.
        return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
    };

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto accent = getAccentColour (*this);
    const auto box = juce::Rectangle<float> (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    g.setColour (scaled (highlighted ? getAccentTint (*this) : ThemePalette::surface));
    g.fillRoundedRectangle (box, 12.0f);
    g.setColour (scaled (highlighted ? accent : ThemePalette::outlineStrong));
    g.drawRoundedRectangle (box, 12.0f, 1.0f);

    const auto ink = scaled (highlighted ? accent : ThemePalette::textPrimary);
    const auto cx = w * 0.5f;
    // The arrow sits 8.5 px above centre and the label starts 6.5 px below it: at the default 62
    // px height the shaft is at y = 22.5 and the label spans 37.5 to 49.5.
    const auto cy = h * 0.5f - 8.5f;
    // tipSide flips every x offset: direction 0 puts the head at cx + 9, any other value at cx -
    // 9.
    const auto tipSide = direction == 0 ? 1.0f : -1.0f;

    juce::Path arrow;
    arrow.startNewSubPath (cx - 9.0f * tipSide, cy);
    arrow.lineTo (cx + 9.0f * tipSide, cy);
    arrow.startNewSubPath (cx + 3.0f * tipSide, cy - 6.0f);
    arrow.lineTo (cx + 9.0f * tipSide, cy);
    arrow.lineTo (cx + 3.0f * tipSide, cy + 6.0f);
    g.setColour (ink);
    g.strokePath (arrow, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setFont (makeMonoFont (8.0f).withExtraKerningFactor (0.1f));
    g.drawText (label, juce::Rectangle<float> (0.0f, h * 0.5f + 6.5f, w, 12.0f), juce::Justification::centred, false);
}

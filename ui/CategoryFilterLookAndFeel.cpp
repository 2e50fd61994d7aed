/*
 * Draws the category combo box and its popup list. Separators, submenus, items with a shortcut or
 * icon fall back to LookAndFeel_V4; every other item takes the shared plain item drawing. Both
 * paths drop the tick. The box is a filled rounded rectangle, outlined in the accent colour while
 * it or a child holds keyboard focus, with a chevron in its right 20 pixels. positionComboBoxText
 * keeps the label clear of that chevron.
 */
#include "ui/CategoryFilterLookAndFeel.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

void CategoryFilterLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   bool isSeparator, bool isActive, bool isHighlighted, bool,
                                                   bool hasSubMenu, const juce::String& text,
                                                   const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                   const juce::Colour* textColour)
{
    if (isSeparator || hasSubMenu || shortcutKeyText.isNotEmpty() || icon != nullptr)
    {
        // isTicked goes in as false here too, so no item shows a tick.
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, false,
                                                 hasSubMenu, text, shortcutKeyText, icon, textColour);
        return;
    }

    drawPlainMenuItem (g, *this, area, isActive, isHighlighted, text, textColour, 0);
}

void CategoryFilterLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                              juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 8.0f);

    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus may sit on a child of the box rather than the box itself; either counts as focused.
    const auto hasFocus = focused != nullptr && (focused == &box || box.isParentOf (focused));
    g.setColour (hasFocus ? getAccentColour (box) : box.findColour (juce::ComboBox::outlineColourId));
    // The half-pixel inset puts the 1-pixel line on whole pixels; jmax keeps the size from going
    // negative in a box under one pixel.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1), 8.0f, 1.0f);

    // The chevron sits in a 12-pixel cell starting 20 pixels from the right edge, centred
    // vertically: height 28 gives y0 = 8 and the V's tip at 15.5.
    const auto x0 = (float) (width - 20);
    const auto y0 = (float) (height - 12) * 0.5f;
    juce::Path arrow;
    arrow.startNewSubPath (x0 + 3.0f, y0 + 4.5f);
    arrow.lineTo (x0 + 6.0f, y0 + 7.5f);
    arrow.lineTo (x0 + 9.0f, y0 + 4.5f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.strokePath (arrow, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font CategoryFilterLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeUiFont (13.0f, UiWeight::Regular);
}

void CategoryFilterLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 22 pixels before the right edge, clear of the chevron cell that starts at
    // width - 20.
    label.setBounds (1, 1, box.getWidth() - 23, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

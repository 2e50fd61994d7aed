/*
 * Sets popup menu, alert window and text button colours from ThemePalette at construction.
 * setAccentColour derives the accent-dependent colours, so one call recolours highlights, focus
 * outlines, caret, ticks, rotary fills and scrollbar thumbs. Popup items with no separator, tick,
 * submenu, shortcut or icon are drawn by drawPlainMenuItem, which FolderDropdownRow also uses;
 * other items fall back to LookAndFeel_V4. Item sizes are measured with the 14-point popup font,
 * and items have a minimum height of 28 when the menu gives no standard height.
 */
#include "ui/PelmoraLookAndFeel.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

PelmoraLookAndFeel::PelmoraLookAndFeel()
{
    setColour (juce::PopupMenu::backgroundColourId, ThemePalette::panel);
    setColour (juce::PopupMenu::textColourId, ThemePalette::textPrimary);
    setColour (juce::PopupMenu::headerTextColourId, ThemePalette::textSecondary);
    setColour (juce::PopupMenu::highlightedTextColourId, ThemePalette::textPrimary);
    setColour (juce::AlertWindow::backgroundColourId, ThemePalette::panel);
    setColour (juce::AlertWindow::textColourId, ThemePalette::textPrimary);
    setColour (juce::AlertWindow::outlineColourId, ThemePalette::outlineStrong);
    setColour (juce::TextButton::buttonColourId, ThemePalette::headerBand);
    setColour (juce::TextButton::textColourOnId, ThemePalette::textPrimary);
    setColour (juce::TextButton::textColourOffId, ThemePalette::textPrimary);
    // Going through setAccentColour means the starting accent and any later change set the same
    // group of colours.
    setAccentColour (ThemePalette::accent);
}

PelmoraLookAndFeel::~PelmoraLookAndFeel() = default;

void PelmoraLookAndFeel::setAccentColour (juce::Colour accent)
{
    setColour (accentColourId, accent);
    // The menu highlight is the accent at alpha 0x38 of 255, about 22 percent. Text selection
    // below uses 0x4c, about 30 percent.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha ((juce::uint8) 0x38));
    setColour (juce::ComboBox::focusedOutlineColourId, accent);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha ((juce::uint8) 0x4c));
    setColour (juce::TextEditor::focusedOutlineColourId, accent);
    setColour (juce::CaretComponent::caretColourId, accent);
    setColour (juce::ToggleButton::tickColourId, accent);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::ScrollBar::thumbColourId, accent);
}

juce::Typeface::Ptr PelmoraLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return findTypefaceForFont (font);
}

juce::Font PelmoraLookAndFeel::getAlertWindowFont()
{
    // Slanted here rather than restyled by name: a restyled Jost would be
    // looked up among the machine's fonts, which do not have it.
    return makeItalicFont (makeUiFont (12.0f, UiWeight::Regular));
}

void PelmoraLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                            const juce::Colour* textColour)
{
    // Any stock feature goes to LookAndFeel_V4, which draws the tick column, arrows and shortcut
    // text.
    if (isSeparator || isTicked || hasSubMenu || shortcutKeyText.isNotEmpty() || icon != nullptr)
    {
        juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                                 hasSubMenu, text, shortcutKeyText, icon, textColour);
        return;
    }

    // A right inset of 0 leaves the text the full item width minus the 10 px side margins.
    drawPlainMenuItem (g, *this, area, isActive, isHighlighted, text, textColour, 0);
}

juce::Font PelmoraLookAndFeel::getPopupMenuFont()
{
    return makeUiFont (14.0f, UiWeight::Regular);
}

void PelmoraLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                    int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator is a tenth of the standard height, or 10 px when the menu has none.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    // The font is shrunk to fit the standard height. For example, a standard height of 26 caps the
    // font at 26 / 1.3 = 20.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);

    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    // Rounded up: a width rounded down cuts the text with an ellipsis.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;

    // The 28 px floor is applied after the width is computed. For example, font height 20 gives a
    // height of 26 and a width of text 83.4 → 84 + 52 = 136; the height is then raised to 28 and
    // the width stays 136.
    if (standardMenuItemHeight <= 0)
        idealHeight = juce::jmax (idealHeight, 28);
}

void drawPlainMenuItem (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, juce::Rectangle<int> area,
                        bool isActive, bool isHighlighted, const juce::String& text,
                        const juce::Colour* textColour, int rightInset)
{
    if (isHighlighted && isActive)
    {
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (area);
    }

    // A textColour given by the caller wins over both menu colours.
    auto colour = textColour != nullptr ? *textColour
                                        : lookAndFeel.findColour (isHighlighted ? juce::PopupMenu::highlightedTextColourId
                                                                                : juce::PopupMenu::textColourId);
    // Inactive items halve the alpha, so 255 becomes 128 (127.5 rounds up). jmin caps the result
    // at 255.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * (isActive ? 1.0f : 0.5f)));
    g.setColour (colour.withAlpha ((juce::uint8) alpha));
    g.setFont (lookAndFeel.getPopupMenuFont());

    // The text width is the area minus the right inset minus 10 px on each side, floored at 0. For
    // example, a 300 px row with a 32 px inset leaves 248.
    const auto width = juce::jmax (0, juce::jmax (0, area.getWidth() - rightInset) - 20);
    g.drawText (text, area.getX() + 10, area.getY(), width, juce::jmax (0, area.getHeight()),
                juce::Justification::centredLeft, true);
}

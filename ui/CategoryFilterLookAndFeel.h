#pragma once

#include "ui/PelmoraLookAndFeel.h"

// The preset panes' category box: a rounded sunken box with a thin chevron,
// and a list without tick marks, since the box already shows the choice.
class CategoryFilterLookAndFeel : public PelmoraLookAndFeel
{
public:
    CategoryFilterLookAndFeel() = default;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CategoryFilterLookAndFeel)
};

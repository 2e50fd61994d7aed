#pragma once

#include <JuceHeader.h>

// The program's look: colours, fonts and the drawing of JUCE's stock widgets.
class PelmoraLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PelmoraLookAndFeel();
    ~PelmoraLookAndFeel() override;

    // Sets the accent and the stock colours derived from it. Repaints
    // nothing: the caller sends the look-and-feel change.
    void setAccentColour (juce::Colour accent);

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    juce::Font getAlertWindowFont() override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    JUCE_DECLARE_NON_COPYABLE (PelmoraLookAndFeel)
};

// One popup row without a tick column: text 10 px in from the left, dimmed
// to half alpha when inactive. textColour may be null for the menu's own.
void drawPlainMenuItem (juce::Graphics& g, juce::LookAndFeel& lookAndFeel, juce::Rectangle<int> area,
                        bool isActive, bool isHighlighted, const juce::String& text,
                        const juce::Colour* textColour, int rightInset);

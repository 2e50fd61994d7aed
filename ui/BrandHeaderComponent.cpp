/*
 * Draws the header's brand mark: the embedded logo scaled to 26 pixels high, or a text wordmark
 * when no valid image is held. A one-pixel divider and the "LIBRARIAN" label follow to its right.
 * The constructor loads the logo and stops this component and its children from taking presses;
 * setLogo swaps the image and repaints.
 */
#include "ui/BrandHeaderComponent.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "BinaryData.h"

BrandHeaderComponent::BrandHeaderComponent()
{
    int size = 0;
    if (const auto* data = PelmoraBinaryData::getNamedResource ("quorvellogo_png", size))
        logo = juce::ImageCache::getFromMemory (data, size);

    setInterceptsMouseClicks (false, false);
}

void BrandHeaderComponent::setLogo (const juce::Image& image)
{
    logo = image;
    repaint();
}

void BrandHeaderComponent::paint (juce::Graphics& g)
{
    // m is the vertical centre; the logo or wordmark box spans m - 13 to m + 13.
    const auto m = getHeight() / 2;
    // This is the divider's place beside the text wordmark, whose box ends at 14 + 160 = 174.
    auto dividerX = 195;

    if (logo.isValid())
    {
        // Keeps the image's aspect at height 26: a 200 x 40 logo gives 200 / 40 * 26 = 130 wide,
        // so the divider goes at 160.
        const auto logoWidth = juce::roundToInt ((double) logo.getWidth() / (double) logo.getHeight() * 26.0);
        g.drawImageWithin (logo, 14, m - 13, logoWidth, 26, juce::RectanglePlacement::centred);
        dividerX = logoWidth + 30;
    }
    else
    {
        g.setColour (ThemePalette::warning);
        g.setFont (makeUiFont (26.0f, UiWeight::SemiBold));
        g.drawText ("quorvel", 14, m - 13, 160, 26, juce::Justification::centredLeft, true);
    }

    g.setColour (ThemePalette::divider);
    g.fillRect (dividerX, m - 11, 1, 22);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (makeUiFont (14.0f, UiWeight::Medium).withExtraKerningFactor (0.12f));
    g.drawText ("LIBRARIAN", dividerX + 13, m - 9, 300, 24, juce::Justification::centredLeft, true);
}

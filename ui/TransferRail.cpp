/*
 * Lays out the two transfer buttons and the slot-number toggle in a centred column and turns their
 * clicks into the rail's callbacks, each called only when set. The setters change enabled or
 * toggle state without those callbacks firing.
 */
#include "ui/TransferRail.h"

#include "ui/ThemePalette.h"

TransferRail::TransferRail()
{
    slotNumbers.setColour (juce::ToggleButton::textColourId, ThemePalette::textSecondary);

    addAndMakeVisible (upload);
    addAndMakeVisible (download);
    addAndMakeVisible (slotNumbers);

    upload.onClick = [this]
    {
        if (onUpload)
            onUpload();
    };
    download.onClick = [this]
    {
        if (onDownload)
            onDownload();
    };
    slotNumbers.onClick = [this]
    {
        if (onSlotNumbersToggled)
            onSlotNumbersToggled (slotNumbers.getToggleState());
    };
}

void TransferRail::setUploadEnabled (bool enabled)
{
    upload.setEnabled (enabled);
    upload.repaint();
}

void TransferRail::setDownloadEnabled (bool enabled)
{
    download.setEnabled (enabled);
    download.repaint();
}

void TransferRail::setSlotNumbersToggle (bool on)
{
    slotNumbers.setToggleState (on, juce::dontSendNotification);
}

void TransferRail::resized()
{
    // The column is 258 px tall: upload at 0–62, download at 158–220, toggle at 236–258. On a 300
    // px tall rail y0 is (300 - 258) / 2 = 21.
    const auto x = (getWidth() - 64) / 2;
    const auto y0 = (getHeight() - 258) / 2;
    upload.setBounds (x, y0, 64, 62);
    download.setBounds (x, y0 + 158, 64, 62);
    slotNumbers.setBounds (x, y0 + 236, 64, 22);
}

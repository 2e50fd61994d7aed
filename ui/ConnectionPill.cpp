/*
 * A button that paints a device's picture, a state dot, and a name line over a detail line.
 * setDevice, setDetailText and setConnectionState feed it, and paint picks the texts by state.
 * loadDevicePicture maps model index 1 or 2 to an embedded image. getPreferredWidth measures with
 * the same fonts paint uses, so its width matches what is drawn.
 */
#include "ui/ConnectionPill.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "BinaryData.h"

namespace
{
const char* const noDeviceText = "No Device";
const char* const connectDeviceText = "Connect Device";
const char* const noResponseText = "No response";

juce::Font getNameFont() { return makeUiFont (12.5f, UiWeight::Medium); }
juce::Font getDetailFont() { return makeUiFont (9.5f, UiWeight::Regular); }
} // namespace

juce::Image loadDevicePicture (int modelIndex)
{
    // Only indexes 1 and 2 name a resource; any other gives a null image, which paint skips.
    const char* resource = modelIndex == 1 ? "tolvanedevice_png" : modelIndex == 2 ? "luskodevice_png" : nullptr;
    if (resource == nullptr)
        return {};

    int size = 0;
    const auto* data = PelmoraBinaryData::getNamedResource (resource, size);
    // A missing resource also gives a null image rather than failing.
    if (data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

ConnectionPill::ConnectionPill() : juce::Button ("conn")
{
    setSize (218, 44);
}

void ConnectionPill::setDevice (const ModelDescriptor& model)
{
    auto changed = false;
    // The information line was another device's; it waits for this one's answer.
    if (model.deviceKey != deviceKey)
    {
        deviceKey = model.deviceKey;
        // Clearing a line that was already empty needs no repaint of its own.
        changed = detailText.isNotEmpty();
        detailText = {};
    }
    if (model.name != deviceName)
    {
        deviceName = model.name;
        changed = true;
    }
    if (model.modelIndex != modelIndex)
    {
        modelIndex = model.modelIndex;
        devicePicture = loadDevicePicture (modelIndex);
        changed = true;
    }
    if (changed)
        repaint();
}

void ConnectionPill::setDetailText (const juce::String& newText)
{
    detailText = newText;
    repaint();
}

void ConnectionPill::setConnectionState (ConnectionState state)
{
    if (state == connectionState)
        return;
    connectionState = state;
    repaint();
}

int ConnectionPill::getPreferredWidth() const
{
    const auto nameFont = getNameFont();
    const auto detailFont = getDetailFont();
    // Includes the fallback texts paint may show in place of the name and detail. The 113 is
    // paint's fixed space: 9 left inset, 58 picture, 11 gap, 9 dot, 11 gap and 15 right inset.
    const auto widest = std::max ({ 0.0f,
                                      nameFont.getStringWidthFloat (deviceName),
                                      nameFont.getStringWidthFloat (noDeviceText),
                                      detailFont.getStringWidthFloat (detailText),
                                      detailFont.getStringWidthFloat (connectDeviceText) });
    // Rounded up: a column a fraction too narrow ends the text in an ellipsis.
    return 113 + (int) std::ceil (widest);
}

void ConnectionPill::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto w = getWidth();
    const auto hTotal = getHeight();
    // States 1 and 2 count as present: the picture is drawn at full opacity and the device name is
    // shown.
    const auto present = connectionState == 1 || connectionState == 2;

    g.setColour (isHighlighted ? ThemePalette::textSecondary : ThemePalette::divider);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, hTotal - 1), 11.0f, 1.0f);

    // Content is inset 5 pixels top and bottom, 9 on the left and 15 on the right.
    const auto h = juce::jmax (0, hTotal - 10);
    auto content = juce::Rectangle<int> (9, 5, juce::jmax (0, juce::jmax (0, w - 18) - 6), h);

    // Each slice is capped at the width left, so a narrow pill gets empty slots instead of
    // negative ones.
    const auto pictureSlot = content.removeFromLeft (juce::jmin (58, content.getWidth()));
    if (devicePicture.isValid())
    {
        g.setOpacity (present ? 1.0f : 0.4f);
        g.drawImageWithin (devicePicture, pictureSlot.getX(), pictureSlot.getY(), pictureSlot.getWidth(),
                           pictureSlot.getHeight(), juce::RectanglePlacement::centred);
    }

    content.removeFromLeft (juce::jmin (11, content.getWidth()));
    const auto dotSlot = content.removeFromLeft (juce::jmin (9, content.getWidth()));
    // Centres the 9-pixel dot in its slot and vertically in the content.
    const auto dotX = (float) (dotSlot.getX() + (dotSlot.getWidth() - 9) / 2);
    const auto dotY = (float) (5 + (h - 9) / 2);

    if (present)
    {
        g.setColour (connectionState == 2 ? ThemePalette::warningTint : getAccentTint (*this));
        // The 16-pixel halo is offset by (16 - 9) / 2 = 3.5 so it is centred on the dot.
        g.fillEllipse (dotX - 3.5f, dotY - 3.5f, 16.0f, 16.0f);
    }
    g.setColour (connectionState == 1   ? getAccentColour (*this)
                 : connectionState == 2 ? ThemePalette::warning
                                        : ThemePalette::textSecondary);
    g.fillEllipse (dotX, dotY, 9.0f, 9.0f);

    content.removeFromLeft (juce::jmin (11, content.getWidth()));
    // The name fills the top half plus 3 pixels, bottom-aligned; the detail fills the rest,
    // top-aligned. For h 34, top is 20.
    const auto top = juce::jmin (h, h / 2 + 3);

    g.setColour (ThemePalette::textPrimary);
    g.setFont (getNameFont());
    g.drawText (present ? deviceName : juce::String (noDeviceText), content.getX(), 5, content.getWidth(), top,
                juce::Justification::bottomLeft, true);

    g.setColour (ThemePalette::textMuted);
    g.setFont (getDetailFont());
    // Only a connected device shows its own detail line; the other states show fixed texts.
    const auto detail = connectionState == 1 ? detailText : connectionState == 2 ? juce::String (noResponseText) : juce::String (connectDeviceText);
    g.drawText (detail, content.getX(), 5 + top, content.getWidth(), h - top, juce::Justification::topLeft, true);
}

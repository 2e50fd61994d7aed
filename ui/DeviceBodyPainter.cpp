/*
 * Static drawing for the device pane's body while it has no rows. A 33-radius ring is drawn 30
 * pixels above the body's centre, with title and detail text below the centre. Loading takes
 * precedence over state: it shows a turning accent quarter arc. Otherwise a dashed ring holds a
 * warning mark for state 2 or a plug for any other. paintStateDot draws a 7-pixel dot, with an
 * 11-pixel halo for states 1 and 2.
 */
#include "ui/DeviceBodyPainter.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

namespace
{
constexpr float ringRadius = 33.0f;

void strokeRounded (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawExclamationMark (juce::Graphics& g, float cx, float y0)
{
    g.setColour (ThemePalette::warning);
    // The bar runs from y0 - 10 to y0 + 1, and the dot from y0 + 5 to y0 + 8, leaving a gap
    // between them.
    g.fillRoundedRectangle (cx - 1.5f, y0 - 10.0f, 3.0f, 11.0f, 1.5f);
    g.fillEllipse (cx - 1.5f, y0 + 5.0f, 3.0f, 3.0f);
}

void drawPlug (juce::Graphics& g, float cx, float y0)
{
    juce::Path plug;
    // A cable from 14 to 4 pixels above the centre, a 14 x 8 body, and two prongs 4 pixels long
    // under the body.
    plug.startNewSubPath (cx, y0 - 14.0f);
    plug.lineTo (cx, y0 - 4.0f);
    plug.addRectangle (cx - 7.0f, y0 - 4.0f, 14.0f, 8.0f);
    plug.startNewSubPath (cx - 4.0f, y0 + 4.0f);
    plug.lineTo (cx - 4.0f, y0 + 8.0f);
    plug.startNewSubPath (cx + 4.0f, y0 + 4.0f);
    plug.lineTo (cx + 4.0f, y0 + 8.0f);
    g.setColour (ThemePalette::textMuted);
    strokeRounded (g, plug, 1.5f);
}
} // namespace

void DeviceBodyPainter::paintBody (juce::Graphics& g, juce::Rectangle<int> body, ConnectionState state, bool loading,
                                   float spinnerAngle, const Texts& texts, juce::Colour accent)
{
    const auto w = body.getWidth();
    const auto cx = body.getX() + w / 2;
    const auto cy = body.getY() + body.getHeight() / 2;
    const auto centre = juce::Point<float> ((float) cx, (float) (cy - 30));

    juce::Path ring;
    // A full turn from 0 to twoPi, used as the track and as the source of the dashed ring.
    ring.addCentredArc (centre.x, centre.y, ringRadius, ringRadius, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);

    juce::String title, detail;
    if (loading)
    {
        g.setColour (ThemePalette::divider);
        g.strokePath (ring, juce::PathStrokeType (1.5f));

        juce::Path arc;
        // A quarter turn starting at spinnerAngle; the caller moves the angle between paints to
        // turn it.
        arc.addCentredArc (centre.x, centre.y, ringRadius, ringRadius, 0.0f, spinnerAngle,
                           spinnerAngle + juce::MathConstants<float>::halfPi, true);
        g.setColour (accent);
        strokeRounded (g, arc, 2.5f);

        title = "Connecting...";
        detail = "Awaiting response from " + texts.modelName;
    }
    else
    {
        juce::Path dashed;
        const float dashes[] = { 5.0f, 4.0f };
        // createDashedStroke gives an outline of 5-pixel dashes and 4-pixel gaps, which is then
        // filled rather than stroked.
        juce::PathStrokeType (1.5f).createDashedStroke (dashed, ring, dashes, 2);
        // The ring is tinted in half-alpha warning colour when the device does not answer.
        g.setColour (state == 2 ? ThemePalette::warning.withAlpha ((juce::uint8) 0x80) : ThemePalette::divider);
        g.fillPath (dashed);

        if (state == 2)
        {
            drawExclamationMark (g, (float) cx, centre.y);
            title = texts.modelName + " not responding";
            detail = "The device isn't answering. Try reconnecting or updating its firmware.";
        }
        else
        {
            drawPlug (g, (float) cx, centre.y);
            // Empty texts fall back to the default offline wording.
            title = texts.title.isNotEmpty() ? texts.title : juce::String ("No device connected");
            detail = texts.detail.isNotEmpty() ? texts.detail : juce::String ("Plug your device in to browse and transfer presets.");
        }
    }

    g.setColour (ThemePalette::textPrimary);
    g.setFont (makeUiFont (15.0f, UiWeight::SemiBold));
    g.drawText (title, body.getX(), cy + 6, w, 22, juce::Justification::centred, true);

    g.setColour (ThemePalette::textMuted);
    g.setFont (makeUiFont (12.5f, UiWeight::Regular));
    // While loading, the detail is one clipped line. Otherwise it may wrap to two lines within a
    // 32-pixel margin on each side.
    if (loading)
        g.drawText (detail, body.getX(), cy + 28, w, 20, juce::Justification::centred, true);
    else
        g.drawFittedText (detail, body.getX() + 32, cy + 28, juce::jmax (0, w - 64), 36, juce::Justification::centredTop, 2);
}

void DeviceBodyPainter::paintStateDot (juce::Graphics& g, ConnectionState state, juce::Point<float> topLeft,
                                       juce::Colour accent)
{
    // The halo is offset by (11 - 7) / 2 = 2 so it is centred on the dot.
    const auto halo = juce::Rectangle<float> (topLeft.x - 2.0f, topLeft.y - 2.0f, 11.0f, 11.0f);
    const auto dot = juce::Rectangle<float> (topLeft.x, topLeft.y, 7.0f, 7.0f);

    if (state == 1)
    {
        g.setColour (accent.withAlpha (0.1f));
        g.fillEllipse (halo);
        g.setColour (accent);
    }
    else if (state == 2)
    {
        g.setColour (ThemePalette::warningTint);
        g.fillEllipse (halo);
        g.setColour (ThemePalette::warning);
    }
    else
    {
        // State 0 or any other value gets no halo.
        g.setColour (ThemePalette::textSecondary);
    }
    g.fillEllipse (dot);
}

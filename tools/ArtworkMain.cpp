// Draws Pelmora's embedded artwork from code, so the pictures can be made
// again and changed in review like any other source:
//   tolvane-device.png  549 x 383  the keyboard model, seen from above
//   lusko-device.png    549 x 383  the desktop model, seen from above
//   quorvel-logo.png   1181 x 155  the maker's wordmark, light on transparent
// The device pictures are shown as small as 49 x 34 in the connection pill,
// so each is one bold, light silhouette with few large details.

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
const juce::Colour tolvaneBlue { 0xff0089b6 };
const juce::Colour luskoSand { 0xff998a78 };
const juce::Colour wordmarkLight { 0xffe8e9ec };
const juce::Colour makerAmber { 0xffe8a437 };

juce::PathStrokeType roundStroke (float width)
{
    return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
}

// The body's front edge shows below its top face, which makes the flat plan
// read as an object rather than a rectangle.
void drawSlab (juce::Graphics& g, juce::Rectangle<float> top, float depth, float corner,
               juce::Colour topColour, juce::Colour edgeColour)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (top.translated (0.0f, depth + 6.0f).expanded (2.0f, 0.0f), corner);
    g.setColour (edgeColour);
    g.fillRoundedRectangle (top.translated (0.0f, depth), corner);
    g.setColour (topColour);
    g.fillRoundedRectangle (top, corner);
}

void drawKnob (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour body, juce::Colour pointer,
               float angle)
{
    g.setColour (body.darker (0.5f));
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre.translated (0.0f, 3.0f)));
    g.setColour (body);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));
    const auto tip = centre.getPointOnCircumference (radius * 0.75f, angle);
    juce::Path line;
    line.startNewSubPath (centre);
    line.lineTo (tip);
    g.setColour (pointer);
    g.strokePath (line, roundStroke (juce::jmax (3.0f, radius * 0.22f)));
}

juce::Image drawTolvane()
{
    juce::Image image (juce::Image::ARGB, 549, 383, true);
    juce::Graphics g (image);

    const juce::Colour silver { 0xffd3d7dd };
    const juce::Colour silverEdge { 0xff8d939c };
    const juce::Colour graphite { 0xff23272d };

    const juce::Rectangle<float> body (14.0f, 70.0f, 521.0f, 226.0f);
    drawSlab (g, body, 22.0f, 22.0f, silver, silverEdge);

    // End cheeks in graphite frame the keyboard: the shape that says "keyboard" at any size.
    g.setColour (graphite);
    g.fillRoundedRectangle (body.withWidth (34.0f), 18.0f);
    g.fillRoundedRectangle (body.withLeft (body.getRight() - 34.0f), 18.0f);

    // Control panel: a display, the model's blue stripe and a row of big knobs.
    const auto panel = juce::Rectangle<float> (body.getX() + 50.0f, body.getY() + 16.0f, body.getWidth() - 100.0f, 74.0f);
    g.setColour (graphite);
    g.fillRoundedRectangle (panel.withWidth (112.0f).reduced (0.0f, 12.0f), 8.0f);
    g.setColour (tolvaneBlue.brighter (0.4f));
    g.fillRoundedRectangle (panel.withWidth (112.0f).reduced (14.0f, 26.0f), 3.0f);

    for (int i = 0; i < 5; ++i)
        drawKnob (g, { panel.getX() + 160.0f + (float) i * 56.0f, panel.getCentreY() }, 21.0f, graphite, silver,
                  -2.2f + (float) i * 1.1f);

    g.setColour (tolvaneBlue);
    g.fillRoundedRectangle (body.getX() + 50.0f, body.getY() + 98.0f, body.getWidth() - 100.0f, 7.0f, 3.5f);

    // Two octaves and a key: few enough keys that they stay keys when small.
    const auto keybed = juce::Rectangle<float> (body.getX() + 44.0f, body.getY() + 114.0f, body.getWidth() - 88.0f, 100.0f);
    g.setColour (graphite);
    g.fillRoundedRectangle (keybed.expanded (4.0f), 6.0f);

    constexpr int whiteKeys = 15;
    const auto keyWidth = keybed.getWidth() / (float) whiteKeys;
    for (int i = 0; i < whiteKeys; ++i)
    {
        g.setColour (juce::Colour (0xfff7f8fa));
        g.fillRoundedRectangle (keybed.getX() + (float) i * keyWidth + 1.5f, keybed.getY(), keyWidth - 3.0f,
                                keybed.getHeight(), 3.0f);
    }

    // Black keys sit after the 1st, 2nd, 4th, 5th and 6th white key of each octave.
    for (int i = 0; i < whiteKeys - 1; ++i)
    {
        const auto inOctave = i % 7;
        if (inOctave == 2 || inOctave == 6)
            continue;
        g.setColour (graphite);
        g.fillRoundedRectangle (keybed.getX() + ((float) i + 1.0f) * keyWidth - keyWidth * 0.3f, keybed.getY(),
                                keyWidth * 0.6f, keybed.getHeight() * 0.6f, 3.0f);
    }

    return image;
}

juce::Image drawLusko()
{
    juce::Image image (juce::Image::ARGB, 549, 383, true);
    juce::Graphics g (image);

    const juce::Colour sand { 0xffe3d9cc };
    const juce::Colour sandEdge { 0xffa3957f };
    const juce::Colour umber { 0xff2e2924 };

    // Nearly square and tall in the frame, where the keyboard model is wide and low.
    const juce::Rectangle<float> body (104.0f, 22.0f, 341.0f, 318.0f);
    drawSlab (g, body, 24.0f, 30.0f, sand, sandEdge);

    // Screen and three large knobs across the top.
    g.setColour (umber);
    g.fillRoundedRectangle (body.getX() + 26.0f, body.getY() + 26.0f, 128.0f, 64.0f, 10.0f);
    g.setColour (luskoSand.brighter (0.6f));
    g.fillRoundedRectangle (body.getX() + 42.0f, body.getY() + 52.0f, 70.0f, 10.0f, 4.0f);

    for (int i = 0; i < 3; ++i)
        drawKnob (g, { body.getX() + 196.0f + (float) i * 56.0f, body.getY() + 58.0f }, 22.0f, umber, sand,
                  -1.8f + (float) i * 1.3f);

    // A four-by-four grid of pads fills the rest: the model's signature.
    const auto pads = juce::Rectangle<float> (body.getX() + 26.0f, body.getY() + 112.0f, body.getWidth() - 52.0f, 180.0f);
    const auto padW = pads.getWidth() / 4.0f;
    const auto padH = pads.getHeight() / 4.0f;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            const auto pad = juce::Rectangle<float> (pads.getX() + (float) column * padW, pads.getY() + (float) row * padH,
                                                     padW, padH)
                                 .reduced (6.0f);
            const auto lit = (row + column) % 3 == 0;
            g.setColour (umber);
            g.fillRoundedRectangle (pad.translated (0.0f, 3.0f), 8.0f);
            g.setColour (lit ? luskoSand.brighter (0.15f) : juce::Colour (0xff5b534a));
            g.fillRoundedRectangle (pad, 8.0f);
        }
    }

    return image;
}

juce::Image drawWordmark()
{
    juce::Image image (juce::Image::ARGB, 1181, 155, true);
    juce::Graphics g (image);

    constexpr float stroke = 16.0f;
    constexpr float half = stroke * 0.5f;
    constexpr float xTop = 46.0f;     // stroke centre at the x-height
    constexpr float base = 110.0f;    // stroke centre at the baseline
    constexpr float middle = (xTop + base) * 0.5f;
    constexpr float radiusY = (base - xTop) * 0.5f;

    // The mark: a ring holding three level bars, the maker's amber.
    const juce::Point<float> ring (70.0f, 78.0f);
    g.setColour (wordmarkLight);
    g.drawEllipse (juce::Rectangle<float> (124.0f, 124.0f).withCentre (ring), 14.0f);
    const float bars[][2] = { { -26.0f, 20.0f }, { 0.0f, 34.0f }, { 26.0f, 12.0f } };
    g.setColour (makerAmber);
    for (const auto& bar : bars)
    {
        juce::Path line;
        line.startNewSubPath (ring.x + bar[0], ring.y + 30.0f);
        line.lineTo (ring.x + bar[0], ring.y + 30.0f - bar[1] * 1.4f);
        g.strokePath (line, roundStroke (12.0f));
    }

    juce::Path letters;
    auto x = 206.0f;
    const auto gap = 71.0f;

    const auto bowl = [&] (float left, float width)
    {
        letters.addEllipse (left + half, xTop, width - stroke, base - xTop);
    };

    // q
    bowl (x, 96.0f);
    letters.startNewSubPath (x + 96.0f - half, xTop);
    letters.lineTo (x + 96.0f - half, 145.0f);
    x += 96.0f + gap;

    // u
    letters.startNewSubPath (x + half, xTop);
    letters.lineTo (x + half, middle);
    letters.addCentredArc (x + 44.0f, middle, 44.0f - half, radiusY, 0.0f, -juce::MathConstants<float>::halfPi,
                           -juce::MathConstants<float>::pi * 1.5f);
    letters.startNewSubPath (x + 88.0f - half, xTop);
    letters.lineTo (x + 88.0f - half, base);
    x += 88.0f + gap;

    // o
    bowl (x, 96.0f);
    x += 96.0f + gap;

    // r
    letters.startNewSubPath (x + half, xTop);
    letters.lineTo (x + half, base);
    letters.startNewSubPath (x + half, middle + 6.0f);
    letters.quadraticTo (x + half, xTop, x + 62.0f, xTop);
    x += 62.0f + gap;

    // v
    letters.startNewSubPath (x + half, xTop);
    letters.lineTo (x + 46.0f, base);
    letters.lineTo (x + 92.0f - half, xTop);
    x += 92.0f + gap;

    // e: the bar, then the bowl from the bar's right end round to an open lower right.
    const auto eCentre = x + 48.0f;
    letters.startNewSubPath (x + half, middle);
    letters.lineTo (x + 96.0f - half, middle);
    letters.addCentredArc (eCentre, middle, 48.0f - half, radiusY, 0.0f, juce::MathConstants<float>::halfPi,
                           -juce::MathConstants<float>::pi - 0.8f);
    x += 96.0f + gap;

    // l
    letters.startNewSubPath (x + half, 12.0f);
    letters.lineTo (x + half, base);

    g.setColour (wordmarkLight);
    g.strokePath (letters, roundStroke (stroke));

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    // FileOutputStream appends to an existing file; the old picture must go.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: PelmoraArtwork <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<const char*, juce::Image> images[] = { { "tolvane-device.png", drawTolvane() },
                                                           { "lusko-device.png", drawLusko() },
                                                           { "quorvel-logo.png", drawWordmark() } };
    for (const auto& [name, image] : images)
    {
        const auto file = folder.getChildFile (name);
        if (! writePng (image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFullPathName() << "\n";
    }
    return 0;
}

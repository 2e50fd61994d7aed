/*
 * Shows "used/total" right-aligned in a monospaced font, with a 92-pixel rounded track to its left
 * filled in the accent colour by used over total. setCounts clamps total to at least 1, so paint's
 * division never divides by zero, and it repaints only when a count changes.
 */
#include "ui/CapacityMeter.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

CapacityMeter::CapacityMeter()
{
    setSize (140, 12);
}

void CapacityMeter::setCounts (int newUsed, int newTotal)
{
    // Compared after clamping, so a repeated total of 0 is no change.
    newTotal = juce::jmax (1, newTotal);
    if (newUsed == used && newTotal == total)
        return;
    used = newUsed;
    total = newTotal;
    repaint();
}

void CapacityMeter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto font = makeMonoFont (11.0f);
    g.setFont (font);

    // The three parts are measured apart so they can take different colours while sitting together
    // as one block.
    const juce::String usedText (used), slash ("/"), totalText (total);
    const auto wU = juce::roundToInt (font.getStringWidthFloat (usedText));
    // Two extra pixels keep the slash from touching the numbers.
    const auto wS = juce::roundToInt (font.getStringWidthFloat (slash)) + 2;
    const auto wT = juce::roundToInt (font.getStringWidthFloat (totalText));

    // The block is capped at the component's width and starts at w - blockWidth, so the text is
    // right-aligned.
    const auto blockWidth = juce::jmin (w, wU + wS + wT);
    const auto x0 = w - blockWidth;
    auto block = juce::Rectangle<int> (x0, 0, blockWidth, h);

    g.setColour (ThemePalette::textMuted);
    // Each slice is capped at what is left of the block, so a narrow component gets shorter slices
    // rather than negative widths.
    g.drawText (usedText, block.removeFromLeft (juce::jmin (block.getWidth(), wU)), juce::Justification::centredLeft, true);
    g.setColour (ThemePalette::textSecondary);
    g.drawText (slash, block.removeFromLeft (juce::jmin (block.getWidth(), wS)), juce::Justification::centred, true);
    g.setColour (ThemePalette::textMuted);
    g.drawText (totalText, block, juce::Justification::centredLeft, true);

    constexpr float trackWidth = 92.0f;
    // The track ends 9 pixels before the text. With w 140 and text 40 wide, x0 is 100 and 100 -
    // 101 = -1 is clamped to 0.
    const auto left = (float) juce::jmax (0, x0 - 9 - 92);
    const auto top = (float) (h / 2 - 2);
    g.setColour (ThemePalette::sunken);
    g.fillRoundedRectangle (left, top, trackWidth, 5.0f, 2.5f);

    // Clamped, so used 150 of 100 fills the track and a negative used fills none.
    const auto fraction = juce::jlimit (0.0, 1.0, (double) used / (double) total);
    g.setColour (getAccentColour (*this));
    g.fillRoundedRectangle (left, top, juce::jmax (0.0f, (float) fraction * trackWidth), 5.0f, 2.5f);
}

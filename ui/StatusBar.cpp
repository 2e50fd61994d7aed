/*
 * Paints the window's bottom strip and handles its one interactive part, the stop control. The
 * setters store status text, progress text, selection counts and connection state, repainting only
 * on a change. paint lays the strip out from the left (connection dot, progress text with the stop
 * square, status text), right-aligns the count cells and records the stop control's hit area as it
 * goes. The mouse handlers test against that recorded area, so hover and clicks follow the layout
 * of the last paint.
 */
#include "ui/StatusBar.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

void StatusBar::setStatusText (const juce::String& text)
{
    if (text == statusText)
        return;
    statusText = text;
    repaint();
}

void StatusBar::setProgressText (const juce::String& text)
{
    if (text == progressText)
        return;
    progressText = text;

    // The stop control goes with the progress: a pointer resting where it was
    // must not keep the hand, nor bring the hover square back with the next job.
    if (progressText.isEmpty() && stopHovered)
    {
        stopHovered = false;
        setMouseCursor (juce::MouseCursor::NormalCursor);
    }
    repaint();
}

void StatusBar::setCounts (int newLibrarySelected, int newDeviceSelected, int newFreeSlots)
{
    if (newLibrarySelected == librarySelected && newDeviceSelected == deviceSelected && newFreeSlots == freeSlots)
        return;
    librarySelected = newLibrarySelected;
    deviceSelected = newDeviceSelected;
    freeSlots = newFreeSlots;
    repaint();
}

void StatusBar::setConnectionState (ConnectionState state)
{
    if (state == connectionState)
        return;
    connectionState = state;
    repaint();
}

bool StatusBar::isOverStop (juce::Point<int> position) const
{
    // The bounds stay as the last paint left them until the next one, so the text check keeps an
    // ended job's stop area from reacting.
    return progressText.isNotEmpty() && stopButtonBounds.contains (position);
}

void StatusBar::mouseMove (const juce::MouseEvent& e)
{
    const auto over = isOverStop (e.getPosition());
    // Only a change of hover state updates the cursor and repaints, so moves within the same area
    // do nothing.
    if (over == stopHovered)
        return;
    stopHovered = over;
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void StatusBar::mouseExit (const juce::MouseEvent&)
{
    if (! stopHovered)
        return;
    stopHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void StatusBar::mouseDown (const juce::MouseEvent& e)
{
    // A click fires onStop only while progress shows and a handler is set.
    if (isOverStop (e.getPosition()) && onStop)
        onStop();
}

void StatusBar::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (ThemePalette::panel);
    g.setColour (ThemePalette::lineSubtle);
    g.fillRect (0, 0, w, 1);

    // Content is inset 16 pixels on each side; the dot takes 7 and is followed by 9 of space.
    auto content = juce::Rectangle<int> (16, 0, juce::jmax (0, w - 32), h);
    g.setFont (makeMonoFont (10.5f));

    const auto dotSlot = content.removeFromLeft (7);
    // State 1 draws the dot in the accent, state 2 in the warning colour, any other state in the
    // secondary text colour.
    g.setColour (connectionState == 1   ? getAccentColour (*this)
                 : connectionState == 2 ? ThemePalette::warning
                                        : ThemePalette::textSecondary);
    g.fillEllipse ((float) dotSlot.getX(), (float) ((h - 7) / 2), 7.0f, 7.0f);
    content.removeFromLeft (9);

    // The rightmost 250 pixels are kept for the count cells; progress, stop control and status
    // text share the rest.
    auto left = content.withTrimmedRight (250);
    // Reset on every paint, so the hit area is empty whenever no progress is drawn.
    stopButtonBounds = {};

    if (progressText.isNotEmpty())
    {
        // The progress text gets its measured width plus 16, cut to the room left; the stop
        // control takes the next 20 pixels, drawn as a 10-pixel square centred in them over an
        // 18-pixel backing while hovered.
        const auto textWidth = juce::roundToInt (g.getCurrentFont().getStringWidthFloat (progressText)) + 16;
        const auto progressBox = left.removeFromLeft (juce::jmin (left.getWidth(), textWidth));
        g.setColour (getAccentColour (*this));
        g.drawText (progressText, progressBox, juce::Justification::centredLeft, true);

        stopButtonBounds = left.removeFromLeft (juce::jmin (20, left.getWidth()));
        const auto stopX = stopButtonBounds.getX();
        const auto stopW = stopButtonBounds.getWidth();
        if (stopHovered)
        {
            g.setColour (ThemePalette::divider);
            g.fillRoundedRectangle ((float) (stopX + (stopW - 18) / 2), (float) ((h - 18) / 2), 18.0f, 18.0f, 4.0f);
        }
        g.setColour (ThemePalette::textPrimary);
        g.fillRoundedRectangle ((float) (stopX + (stopW - 10) / 2), (float) ((h - 10) / 2), 10.0f, 10.0f, 2.0f);

        left.removeFromLeft (juce::jmin (6, left.getWidth()));
    }

    g.setColour (ThemePalette::textMuted);
    // The status text gets whatever remains and is ellipsised when too long.
    g.drawText (statusText, left, juce::Justification::centredLeft, true);

    const juce::StringArray cells { "LIB " + juce::String (librarySelected),
                                    "DEV " + juce::String (deviceSelected),
                                    connectionState == 1 ? juce::String (freeSlots) + " FREE" : juce::String ("NO DEVICE") };
    const auto cellFont = makeMonoFont (10.5f).withExtraKerningFactor (0.04f);
    constexpr float separatorWidth = 21.0f;

    // Cells are measured first so the row can end 16 pixels from the right edge: cells of widths
    // a, b and c take a + b + c + 42, each of the two separators adding 21 with its 1-pixel line
    // drawn 10 pixels into the gap.
    auto total = separatorWidth * (float) (cells.size() - 1);
    for (const auto& cell : cells)
        total += cellFont.getStringWidthFloat (cell);

    g.setFont (cellFont);
    auto x = (float) (w - 16) - total;
    for (int i = 0; i < cells.size(); ++i)
    {
        if (i > 0)
        {
            g.setColour (ThemePalette::divider);
            g.fillRect (x + 10.0f, (float) (h / 2) - 5.5f, 1.0f, 11.0f);
            x += separatorWidth;
        }
        const auto cellWidth = cellFont.getStringWidthFloat (cells[i]);
        g.setColour (ThemePalette::textSecondary);
        g.drawText (cells[i], juce::Rectangle<float> (x, 0.0f, cellWidth, (float) h), juce::Justification::centredLeft, true);
        x += cellWidth;
    }
}

/*
 * Free drawing helpers for small stroked line icons. Each icon defines its path in 24-unit grid
 * coordinates. iconPoint maps each grid point into the target rectangle, and strokeIcon strokes
 * the path with curved joints and rounded caps in the context's current colour.
 */
#include "ui/LineIcons.h"

juce::Point<float> iconPoint (juce::Rectangle<float> area, float gx, float gy)
{
    // Scales x and y separately. For example, area (10, 20, 48, 48) maps grid point (6, 6) to (22,
    // 32).
    return { area.getX() + gx / 24.0f * area.getWidth(), area.getY() + gy / 24.0f * area.getHeight() };
}

void strokeIcon (juce::Graphics& g, const juce::Path& path, float thickness)
{
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawClearIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path p;
    p.startNewSubPath (iconPoint (area, 6, 6));
    p.lineTo (iconPoint (area, 18, 18));
    p.startNewSubPath (iconPoint (area, 18, 6));
    p.lineTo (iconPoint (area, 6, 18));
    strokeIcon (g, p, thickness);
}

void drawSearchIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    const auto centre = iconPoint (area, 11, 11);
    // The radius scales with the width only, so in a non-square area the lens stays a circle.
    const auto radius = 6.5f / 24.0f * area.getWidth();
    juce::Path p;
    p.addEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
    p.startNewSubPath (iconPoint (area, 20, 20));
    p.lineTo (iconPoint (area, 16, 16));
    strokeIcon (g, p, thickness);
}

void drawChevronIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path p;
    p.startNewSubPath (iconPoint (area, 6, 9));
    p.lineTo (iconPoint (area, 12, 15));
    p.lineTo (iconPoint (area, 18, 9));
    strokeIcon (g, p, thickness);
}

void drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
{
    juce::Path p;
    p.startNewSubPath (iconPoint (area, 3, 18));
    p.lineTo (iconPoint (area, 3, 6));
    p.lineTo (iconPoint (area, 9, 6));
    p.lineTo (iconPoint (area, 11, 8));
    p.lineTo (iconPoint (area, 21, 8));
    p.lineTo (iconPoint (area, 21, 18));
    // Closing the path joins (21, 18) back to (3, 18), which draws the folder's bottom edge.
    p.closeSubPath();
    strokeIcon (g, p, thickness);
}

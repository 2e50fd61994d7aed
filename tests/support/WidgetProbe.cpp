/*
 * Paints components into images, counts and bounds pixels that differ from a background within a
 * tolerance, and builds mouse events by hand. RepaintCounter swaps in a cached image that never
 * caches; each invalidation bumps a shared counter. DesktopHost gives a component a temporary
 * always-on-top window for as long as it lives.
 */
#include "support/WidgetProbe.h"

juce::Image paintToImage (juce::Component& component)
{
    // A zero-sized component still yields a one-pixel image.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    // With ignoreAlphaLevel true, the component's own alpha setting does not fade the image.
    component.paintEntireComponent (g, true);
    return image;
}

juce::Image flattenOnto (const juce::Image& image, juce::Colour background)
{
    juce::Image flat (juce::Image::ARGB, image.getWidth(), image.getHeight(), false);
    juce::Graphics g (flat);
    g.fillAll (background);
    g.drawImageAt (image, 0, 0);
    return flat;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    // Clipped so that an area reaching outside the image counts only its inside pixels, and an
    // area wholly outside counts zero.
    area = area.getIntersection (image.getBounds());
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                ++n;
    return n;
}

bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance)
{
    // Channels are widened to int before subtracting, so a difference such as 10 − 250 gives −240
    // and not a wrapped byte.
    return std::abs ((int) a.getAlpha() - (int) b.getAlpha()) <= tolerance
           && std::abs ((int) a.getRed() - (int) b.getRed()) <= tolerance
           && std::abs ((int) a.getGreen() - (int) b.getGreen()) <= tolerance
           && std::abs ((int) a.getBlue() - (int) b.getBlue()) <= tolerance;
}

juce::Colour asStored (juce::Colour colour)
{
    // An ARGB image stores premultiplied, so a translucent colour can read back with slightly
    // changed channels; comparing against this matches what paintToImage yields.
    juce::Image one (juce::Image::ARGB, 1, 1, true);
    one.setPixelAt (0, 0, colour);
    return one.getPixelAt (0, 0);
}

int countInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // A tolerance of 24 per channel lets antialiasing near the background colour go uncounted.
    return countPixels (image, area, [background] (juce::Colour c) { return ! coloursMatch (c, background, 24); });
}

juce::Rectangle<int> findInkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    area = area.getIntersection (image.getBounds());
    juce::Rectangle<int> bounds;
    auto found = false;
    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (coloursMatch (image.getPixelAt (x, y), background, 24))
                continue;
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            // Each differing pixel widens the union; pixels at (2,3) and (5,1) give x 2, y 1,
            // width 4, height 3.
            bounds = found ? bounds.getUnion (pixel) : pixel;
            found = true;
        }
    }
    return bounds;
}

juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                                 juce::Point<float> mouseDownPosition, int clicks, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The same time serves as the event time and the mouse-down time.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, mouseDownPosition, now,
                             clicks, dragged);
}

namespace
{
class CountingImage final : public juce::CachedComponentImage
{
public:
    CountingImage (juce::Component& c, std::shared_ptr<int> counter) : owner (c), count (std::move (counter)) {}

    // Caches nothing: painting the component itself does not come back here.
    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    // Returning true tells JUCE the invalidation was handled, so each repaint request lands here
    // and counts once.
    bool invalidateAll() override
    {
        ++*count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++*count;
        return true;
    }
    void releaseResources() override {}

private:
    juce::Component& owner;
    std::shared_ptr<int> count;
};
} // namespace

// The count is shared with the image, so it stays valid while either exists.
RepaintCounter::RepaintCounter (juce::Component& c) : component (&c), count (std::make_shared<int> (0))
{
    c.setVisible (true);
    c.setCachedComponentImage (new CountingImage (c, count));
    reset(); // attaching the image repaints once
}

RepaintCounter::~RepaintCounter()
{
    // The SafePointer is null when the component was deleted first, and then there is nothing to
    // detach.
    if (component != nullptr)
        component->setCachedComponentImage (nullptr);
}

DesktopHost::DesktopHost (juce::Component& c) : content (c)
{
    content.setVisible (true);
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setAlwaysOnTop (true);
    content.toFront (true);
}

DesktopHost::~DesktopHost()
{
    content.removeFromDesktop();
}

// No primary display, as on a headless machine, means no window can be created.
bool DesktopHost::isAvailable()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

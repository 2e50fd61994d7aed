/*
 * Pins the editor's layout to exact figures. It checks the bounds of every child at 1280 x 780 and
 * 750 x 500, and the pane split that computePaneLayout gives at odd, tiny and zero sizes. It also
 * samples pixels of the painted header line and rail groove, and takes screenshots of a connected
 * window with half the device slots filled. Bounds are compared as strings so that a failure
 * prints both rectangles.
 */
#include "support/EditorBench.h"
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"
#include "support/WidgetProbe.h"

#include "ui/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
using R = juce::Rectangle<int>;

struct LayoutCase
{
    int width, height;
    R minimise, maximise, close, menu, statusBar, library, rail, device, meter;
};

std::string describe (R r)
{
    return r.toString().toStdString();
}
} // namespace

TEST (EditorLayout, PlacesEveryChildAtTheDesignedFiguresForTheDefaultAndTheSmallestSize)
{
    // A 14-pixel margin runs through the figures. The body spans y 74 down to 14 above the 28-high
    // status bar, and the panes share what the 78-wide rail and its gaps leave, as 14 + 573 + 14 +
    // 78 + 14 + 573 + 14 = 1280. The window buttons sit 27 apart, ending 14 from the right edge.
    const LayoutCase cases[] = {
        { 1280, 780, { 1191, 20, 21, 21 }, { 1218, 20, 21, 21 }, { 1245, 20, 21, 21 }, { 1133, 8, 44, 44 },
          { 0, 752, 1280, 28 }, { 14, 74, 573, 664 }, { 601, 74, 78, 664 }, { 693, 74, 573, 664 }, { 1082, 87, 170, 27 } },
        { 750, 500, { 661, 20, 21, 21 }, { 688, 20, 21, 21 }, { 715, 20, 21, 21 }, { 603, 8, 44, 44 },
          { 0, 472, 750, 28 }, { 14, 74, 308, 384 }, { 336, 74, 78, 384 }, { 428, 74, 308, 384 }, { 552, 87, 170, 27 } },
    };

    EditorBench bench;
    auto& editor = bench.getEditor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        // setSize alone is enough: the children and the processor's saved size both follow at
        // once, as the checks below rely on.
        editor.setSize (c.width, c.height);

        EXPECT_EQ (describe (bench.windowButton (0).getBounds()), describe (c.minimise));
        EXPECT_EQ (describe (bench.windowButton (1).getBounds()), describe (c.maximise));
        EXPECT_EQ (describe (bench.windowButton (2).getBounds()), describe (c.close));
        EXPECT_EQ (describe (bench.menuButton().getBounds()), describe (c.menu));
        EXPECT_EQ (describe (bench.statusBar().getBounds()), describe (c.statusBar));
        EXPECT_EQ (describe (bench.libraryPane().getBounds()), describe (c.library));
        EXPECT_EQ (describe (bench.transferRail().getBounds()), describe (c.rail));
        EXPECT_EQ (describe (bench.devicePane().getBounds()), describe (c.device));
        EXPECT_EQ (describe (EditorTestAccess::capacityMeter (editor).getBounds()), describe (c.meter));
        EXPECT_EQ (describe (EditorTestAccess::header (editor).getBounds()), describe (R (0, 0, c.width, 60)));

        const auto pill = bench.connectionPill().getBounds();
        // The pill is anchored by its right edge, 157 from the window's, and takes its preferred
        // width, so a longer device name grows it to the left.
        EXPECT_EQ (pill.getRight(), c.width - 157);
        EXPECT_EQ (pill.getY(), 8);
        EXPECT_EQ (pill.getHeight(), 44);
        EXPECT_EQ (pill.getWidth(), bench.connectionPill().getPreferredWidth());

        // The layout is what the next start opens with.
        EXPECT_EQ (bench.getProcessor().editorWidth, c.width);
        EXPECT_EQ (bench.getProcessor().editorHeight, c.height);
    }
}

TEST (EditorLayout, SplitsTheBodyIntoTwoPanesAroundTheRailAndNeverGivesANegativeSize)
{
    struct Case
    {
        int width, height;
        R library, rail, device;
    };
    // At 200 x 100 each pane gets (200 - 28 - 78 - 28) / 2 = 33. The height, 100 - 74 - 28 - 14,
    // is negative and is held at 0. An odd leftover pixel goes to the device pane.
    const Case cases[] = {
        { 1281, 780, { 14, 74, 573, 664 }, { 601, 74, 78, 664 }, { 693, 74, 574, 664 } }, // odd: the device pane is wider
        { 200, 100, { 14, 74, 33, 0 }, { 61, 74, 78, 0 }, { 153, 74, 33, 0 } },
        { 100, 50, { 14, 74, 0, 0 }, { 28, 74, 58, 0 }, { 86, 74, 0, 0 } }, // each step takes what is left
        { 0, 0, { 14, 74, 0, 0 }, { 14, 74, 0, 0 }, { 14, 74, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = EditorLayout::computePaneLayout (c.width, c.height);
        EXPECT_EQ (describe (layout.library), describe (c.library));
        EXPECT_EQ (describe (layout.rail), describe (c.rail));
        EXPECT_EQ (describe (layout.device), describe (c.device));
    }
}

TEST (EditorLayout, PaintsTheHeaderBandWithItsLineOnItsLastRowAndTheRailGroove)
{
    EditorBench bench;
    auto& editor = bench.getEditor();
    editor.setSize (1280, 780);

    juce::Image image (juce::Image::ARGB, 1280, 780, true);
    {
        juce::Graphics g (image);
        editor.paint (g);
    }

    // The line and groove colours are drawn over the header band and the window colour, so the
    // expected pixels are those overlays rather than the plain palette colours.
    const auto line = ThemePalette::headerBand.overlaidWith (ThemePalette::lineSubtle);
    const auto groove = ThemePalette::window.overlaidWith (ThemePalette::sunken);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (700, 58), ThemePalette::headerBand));
    // The header is 60 rows high and its line is its last row, y 59. Row 60 already shows the
    // window colour.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (700, 59), line));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (700, 60), ThemePalette::window));

    // 6 x 64 in the middle of the rail's column: x 637 to 642, y 374 to 437.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (639, 405), groove));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (639, 370), ThemePalette::window));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (645, 405), ThemePalette::window));
}

// Pictures of the window for people to look at, connected with a half-full device.
TEST (EditorLayout, ScreenshotsAtTheDefaultAndTheSmallestSize)
{
    EditorBench bench (EditorBench::ConnectionTimer::held);
    auto& editor = bench.getEditor();
    editor.setConnectionState (1);
    // Slots 1 to 180 get a name and a third value, and the rest are empty with -1, so the device
    // reads as half full.
    juce::Array<DeviceSlot> slots;
    for (int s = 1; s <= 360; ++s)
        slots.add ({ s, s <= 180 ? "Preset " + juce::String (s) : juce::String(), s <= 180 ? s % 19 : -1 });
    bench.devicePane().setDeviceSlots (slots);
    editor.updateControls();

    for (const auto size : { juce::Point<int> (1280, 780), juce::Point<int> (750, 500) })
    {
        editor.setSize (size.x, size.y);
        const auto file = bench.saveScreenshot ("editor-window-" + juce::String (size.x) + "x" + juce::String (size.y));
        const auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_EQ (image.getWidth(), bench.getWindow().getWidth());
        EXPECT_EQ (image.getHeight(), bench.getWindow().getHeight());
    }
}

/*
 * Tests StatusBar, an 800 × 28 strip painted with PelmoraLookAndFeel, by rendering it to images
 * and checking pixel colours and text ink bounds, and by sending mouse events to its stop control.
 * The expectations describe this layout: a 7 px connection dot at x 16, text starting at x 32,
 * count cells aligned to 16 px from the right edge, and a stop control right after the progress
 * text while progress is set. Helpers recompute text widths from the same mono font and kerning,
 * so positions can be checked within a pixel or a few.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/StatusBar.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr int barHeight = 28;

struct StatusBarFixture : ::testing::Test
{
    StatusBarFixture()
    {
        lookAndFeel.setAccentColour (lusko);
        bar.setLookAndFeel (&lookAndFeel);
        bar.setBounds (0, 0, 800, barHeight);
    }
    // The bar's look-and-feel pointer is cleared before the members are destroyed.
    ~StatusBarFixture() override { bar.setLookAndFeel (nullptr); }

    juce::Image paint() { return paintToImage (bar); }

    juce::Point<float> stopCentre() const { return bar.getStopButtonBounds().getCentre().toFloat(); }

    const juce::Colour lusko { 0xff998a78 };
    PelmoraLookAndFeel lookAndFeel;
    StatusBar bar;
};

float progressBoxWidth (const juce::String& text)
{
    // Width of the progress box: the text's width in the 10.5 mono font, rounded, plus 16 px of
    // padding.
    return (float) (juce::roundToInt (makeMonoFont (10.5f).getStringWidthFloat (text)) + 16);
}

// An antialiased text pixel of that colour over the panel: on the blend from
// the panel to the colour, at least half way. Thin faces rarely cover a pixel
// whole, so the text's own colour alone is not a fair test.
bool isInkOf (juce::Colour pixel, juce::Colour ink)
{
    const auto& bg = ThemePalette::panel;
    // t is how far the pixel's red channel has moved from the panel toward the ink. A pixel counts
    // as ink if t is between 0.5 and 1.05 and the whole colour is within 6 of that blend.
    const auto t = (float) ((int) pixel.getRed() - (int) bg.getRed()) / (float) ((int) ink.getRed() - (int) bg.getRed());
    return t >= 0.5f && t <= 1.05f && coloursMatch (pixel, bg.interpolatedWith (ink, t), 6);
}

float cellsWidth (const juce::StringArray& cells)
{
    const auto font = makeMonoFont (10.5f).withExtraKerningFactor (0.04f);
    // The gap between neighbouring cells is 21 px, so three cells add 42 px to the kerned text
    // widths.
    auto total = 21.0f * (float) (cells.size() - 1);
    for (const auto& cell : cells)
        total += font.getStringWidthFloat (cell);
    return total;
}
} // namespace

TEST_F (StatusBarFixture, PaintsPanelWithTopLine)
{
    const auto image = paint();
    EXPECT_EQ (image.getPixelAt (400, 20), ThemePalette::panel);
    // Row 0 carries the subtle line blended over the panel, while row 20 below it is plain panel.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (400, 0), ThemePalette::panel.overlaidWith (ThemePalette::lineSubtle), 1));
}

TEST_F (StatusBarFixture, DotShowsTheConnectionState)
{
    struct Row
    {
        ConnectionState state;
        juce::Colour colour;
    };
    // State 0 draws the dot in secondary text, state 1 in the accent and state 2 in the warning
    // colour.
    const Row rows[] = { { 0, ThemePalette::textSecondary }, { 1, lusko }, { 2, ThemePalette::warning } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        bar.setConnectionState (row.state);
        const auto image = paint();
        // 7 x 7 at (16, (28 - 7) / 2).
        EXPECT_EQ (image.getPixelAt (19, 13), row.colour);
        // The dot's top row is 10, so (19, 9) is just above it and still shows the panel.
        EXPECT_EQ (image.getPixelAt (19, 9), ThemePalette::panel);
    }
}

TEST_F (StatusBarFixture, CountCellsAreRightAlignedAndNameTheFreeSlotsOnlyWhenConnected)
{
    struct Row
    {
        ConnectionState state;
        int library, device, free;
        juce::StringArray cells;
    };
    // The free-slot cell names a count only in state 1; otherwise it reads "NO DEVICE", even when
    // free is 17.
    const Row rows[] = {
        { 0, 0, 0, 0, { "LIB 0", "DEV 0", "NO DEVICE" } },
        { 2, 3, 0, 17, { "LIB 3", "DEV 0", "NO DEVICE" } },
        { 1, 12, 250, 0, { "LIB 12", "DEV 250", "0 FREE" } },
        { 1, 0, 1, 360, { "LIB 0", "DEV 1", "360 FREE" } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.cells.joinIntoString (" | "));
        bar.setConnectionState (row.state);
        bar.setCounts (row.library, row.device, row.free);
        const auto image = paint();

        const auto ink = findInkBounds (image, { 500, 2, 300, barHeight - 4 }, ThemePalette::panel);
        // The cells should start at 784 minus their total width; the test allows from 1 px before
        // to 3 px after that point.
        const auto expectedLeft = 800.0f - 16.0f - cellsWidth (row.cells);
        EXPECT_GE ((float) ink.getX(), expectedLeft - 1.0f);
        EXPECT_LE ((float) ink.getX(), expectedLeft + 3.0f);
        EXPECT_LE (ink.getRight(), 800 - 16 + 1);
    }
}

TEST_F (StatusBarFixture, WithoutProgressThereIsNoStopControl)
{
    bar.setStatusText ("Downloaded 3 presets to library");
    const auto image = paint();
    EXPECT_TRUE (bar.getStopButtonBounds().isEmpty());

    // The status line starts right after the dot.
    const auto ink = findInkBounds (image, { 24, 2, 300, barHeight - 4 }, ThemePalette::panel);
    // The status text starts between x 32 and 35, just right of the dot.
    EXPECT_GE (ink.getX(), 32);
    EXPECT_LE (ink.getX(), 35);

    auto stops = 0;
    bar.onStop = [&] { ++stops; };
    // No progress means no stop control, so a hover or press at (60, 14) neither hovers nor stops,
    // and the cursor stays normal.
    bar.mouseMove (makeMouseEvent (bar, { 60.0f, 14.0f }, {}));
    bar.mouseDown (makeMouseEvent (bar, { 60.0f, 14.0f }));
    EXPECT_EQ (stops, 0);
    EXPECT_FALSE (bar.isStopHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (StatusBarFixture, ProgressTextIsFollowedByTheStopControlThenTheStatus)
{
    const juce::String progress ("3 out of 10 done");
    bar.setProgressText (progress);
    bar.setStatusText ("Downloading");
    const auto image = paint();

    const auto boxWidth = (int) progressBoxWidth (progress);
    // The stop control is 20 px wide and full height, and begins where the progress box starting
    // at x 32 ends.
    EXPECT_EQ (bar.getStopButtonBounds(), juce::Rectangle<int> (32 + boxWidth, 0, 20, barHeight));

    // Progress in the accent colour.
    const auto accentInk = countPixels (image, { 32, 0, boxWidth, barHeight },
                                        [this] (juce::Colour c) { return isInkOf (c, lusko); });
    EXPECT_GT (accentInk, 5);
    // No pixel in the progress box may match the muted status colour.
    EXPECT_EQ (countPixels (image, { 32, 0, boxWidth, barHeight },
                            [] (juce::Colour c) { return isInkOf (c, ThemePalette::textMuted); }), 0)
        << "not in the status line's colour";

    // The stop symbol: a 10 x 10 square of primary text colour in the middle of the control.
    const auto stop = bar.getStopButtonBounds();
    EXPECT_EQ (image.getPixelAt (stop.getCentreX(), barHeight / 2), ThemePalette::textPrimary);

    // Status text after a 6 px gap.
    const auto statusInk = findInkBounds (image, { stop.getRight(), 2, 300, barHeight - 4 }, ThemePalette::panel);
    // The status text must start 6 to 9 px after the stop control.
    EXPECT_GE (statusInk.getX(), stop.getRight() + 6);
    EXPECT_LE (statusInk.getX(), stop.getRight() + 9);
}

TEST_F (StatusBarFixture, HoveringTheStopControlShowsHandAndSquare)
{
    bar.setProgressText ("1 out of 2 done");
    paint();
    const auto stop = bar.getStopButtonBounds();
    // The hover square is 18 px and centred in the 20 px control, and starts at y 5. This point is
    // its centre column at y 6, above the 10 px stop symbol, so it shows only the hover fill.
    const juce::Point<int> inHoverSquare (stop.getX() + (stop.getWidth() - 18) / 2 + 9, (barHeight - 18) / 2 + 1);

    EXPECT_EQ (paint().getPixelAt (inHoverSquare.x, inHoverSquare.y), ThemePalette::panel);

    RepaintCounter repaints (bar);
    bar.mouseMove (makeMouseEvent (bar, stopCentre(), {}));
    EXPECT_TRUE (bar.isStopHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // Entering the control repaints exactly once.
    EXPECT_EQ (repaints.getCount(), 1);
    EXPECT_TRUE (coloursMatch (paint().getPixelAt (inHoverSquare.x, inHoverSquare.y),
                               ThemePalette::panel.overlaidWith (ThemePalette::divider)));

    // Moving within the control changes nothing.
    bar.mouseMove (makeMouseEvent (bar, stopCentre().translated (2.0f, 1.0f), {}));
    // Moving inside the control repaints nothing more.
    EXPECT_EQ (repaints.getCount(), 1);

    bar.mouseExit (makeMouseEvent (bar, { -5.0f, 14.0f }, {}));
    EXPECT_FALSE (bar.isStopHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (repaints.getCount(), 2);
    EXPECT_EQ (paint().getPixelAt (inHoverSquare.x, inHoverSquare.y), ThemePalette::panel);
}

TEST_F (StatusBarFixture, ProgressEndingUnderTheRestingPointerDropsHandAndSquare)
{
    bar.setProgressText ("1 out of 2 done");
    paint();
    const auto stop = bar.getStopButtonBounds();
    const juce::Point<int> inHoverSquare (stop.getX() + (stop.getWidth() - 18) / 2 + 9, (barHeight - 18) / 2 + 1);
    bar.mouseMove (makeMouseEvent (bar, stopCentre(), {}));
    ASSERT_TRUE (bar.isStopHovered());

    // The job ends while the pointer rests on the stop symbol: no event comes.
    bar.setProgressText ({});
    EXPECT_FALSE (bar.isStopHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    bar.setProgressText ("1 out of 5 done");
    EXPECT_EQ (paint().getPixelAt (inHoverSquare.x, inHoverSquare.y), ThemePalette::panel)
        << "the next job's stop control is not shown hovered";
}

TEST_F (StatusBarFixture, ClickOnTheStopControlStopsOnlyWhileThereIsProgress)
{
    auto stops = 0;
    bar.onStop = [&] { ++stops; };
    bar.setProgressText ("1 out of 2 done");
    paint();
    const auto where = stopCentre();

    // Thirty px left of the stop control's centre lands on the progress text.
    bar.mouseDown (makeMouseEvent (bar, where.translated (-30.0f, 0.0f)));
    EXPECT_EQ (stops, 0) << "a click on the progress text itself";

    bar.mouseDown (makeMouseEvent (bar, where, juce::ModifierKeys::rightButtonModifier));
    // A right-button press also stops.
    EXPECT_EQ (stops, 1) << "any button";

    bar.setProgressText ({});
    paint();
    bar.mouseDown (makeMouseEvent (bar, where));
    EXPECT_EQ (stops, 1);

    bar.onStop = nullptr;
    bar.setProgressText ("1 out of 2 done");
    paint();
    // With onStop cleared, a press on the control must simply do nothing.
    bar.mouseDown (makeMouseEvent (bar, where)); // no callback: nothing happens
}

TEST_F (StatusBarFixture, LongProgressTakesTheLeftRegionAndNarrowsTheStopControl)
{
    const juce::String progress ("123 out of 360 done");
    const auto boxWidth = (int) progressBoxWidth (progress);

    struct Row
    {
        int leftRegion;
        int stopWidth;
    };
    // Giving the bar a width of 298 + leftRegion leaves leftRegion px for the progress area. With
    // 12 px to spare, the stop control shrinks to 12 px; with no spare room or less, its width is
    // 0.
    const Row rows[] = { { boxWidth + 12, 12 }, { boxWidth, 0 }, { boxWidth - 30, 0 } };

    bar.setProgressText (progress);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.leftRegion);
        bar.setSize (298 + row.leftRegion, barHeight);
        const auto image = paint();
        EXPECT_EQ (bar.getStopButtonBounds().getWidth(), row.stopWidth);
        EXPECT_LE (bar.getStopButtonBounds().getRight(), 32 + row.leftRegion);

        // The progress never runs into the count cells.
        const auto ink = findInkBounds (image, { 24, 2, row.leftRegion + 8, barHeight - 4 }, ThemePalette::panel);
        // Even when the region is narrower than the text, the progress ink ends by x 32 +
        // leftRegion + 1.
        EXPECT_LE (ink.getRight(), 32 + row.leftRegion + 1);
    }
}

TEST_F (StatusBarFixture, SettersRepaintOnlyOnChange)
{
    RepaintCounter repaints (bar);

    struct Row
    {
        const char* what;
        std::function<void()> set;
        int repaints;
    };
    // Each setter repaints only when its value changes. The first rows expect the fresh bar to
    // already hold "Ready", zero counts and state 0.
    const Row rows[] = {
        { "same status", [&] { bar.setStatusText ("Ready"); }, 0 },
        { "new status", [&] { bar.setStatusText ("Stopped"); }, 1 },
        { "same status again", [&] { bar.setStatusText ("Stopped"); }, 0 },
        { "same empty progress", [&] { bar.setProgressText ({}); }, 0 },
        { "new progress", [&] { bar.setProgressText ("1 out of 2 done"); }, 1 },
        { "same counts", [&] { bar.setCounts (0, 0, 0); }, 0 },
        { "one count differs", [&] { bar.setCounts (0, 0, 5); }, 1 },
        { "same state", [&] { bar.setConnectionState (0); }, 0 },
        { "new state", [&] { bar.setConnectionState (2); }, 1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The counter is reset for each row, so every row counts only its own repaints.
        repaints.reset();
        row.set();
        EXPECT_EQ (repaints.getCount(), row.repaints);
    }
}

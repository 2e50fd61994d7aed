/*
 * Tests TransferRail's centred layout, its three children and the way clicks reach its callbacks.
 * It also paints XferButton and CapacityMeter into images and samples pixels to check fill,
 * outline, arrow direction, label placement and the meter's fill width. Clicks go through
 * triggerClick, which posts them, so deliverMessages has to run before callbacks or toggle states
 * are read. The fixtures set the accent lusko on each widget itself, so the expected colours don't
 * depend on any look and feel.
 */
#include "ui/CapacityMeter.h"
#include "ui/PelmoraLookAndFeel.h"
#include "ui/ThemePalette.h"
#include "ui/TransferRail.h"
#include "ui/UiFonts.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// Differs from ThemePalette::accent, so a pixel in this colour shows that the widget used its own
// accent.
const juce::Colour lusko { 0xff998a78 };

// Lets posted clicks arrive.
void deliverMessages()
{
    // Runs the dispatch loop for 20 ms, which hands over whatever triggerClick queued before it.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

juce::Image paintButton (juce::Button& button, juce::Button::ButtonState state)
{
    // Forces the normal, hover or pressed look the way the mouse would, so one painting shows that
    // state.
    button.setState (state);
    return paintToImage (button);
}

// Which side the arrow's head is on: 1 right, -1 left. In a 64 x 62 button
// the head's upper stroke starts 3 px from the centre (x 32) on the tip's
// side, 6 px above the shaft (y 22.5).
int arrowHeadSide (const juce::Image& image, juce::Colour background)
{
    // The head's upper stroke runs from y cy - 6 to the tip at cy; in a 64 x 62
    // button cy is 22.5, so its ink around y 17 lies at x 35 (right) or 29 (left).
    const auto right = countInk (image, { 34, 15, 6, 4 }, background);
    const auto left = countInk (image, { 24, 15, 6, 4 }, background);
    // Each side is a 6 × 4 box. Equal counts, including none, give 0, so a missing arrow fails
    // both direction checks.
    return right > left ? 1 : left > right ? -1 : 0;
}
} // namespace

TEST (TransferRail, StacksItsChildrenInTheMiddle)
{
    struct Row
    {
        int width, height;
        int x, y0;
    };
    // The stack is 64 wide and 258 tall: upload 62, download at +158, and the 22 px toggle at
    // +236. It is centred both ways. At 96 × 600, x = (96 − 64) / 2 = 16 and y0 = (600 − 258) / 2
    // = 171. At 65 wide, 0.5 rounds down to 0. At 200 tall, y0 is −29: a short rail lets the stack
    // spill over the edges rather than shrinking it.
    const Row rows[] = { { 96, 600, 16, 171 }, { 80, 258, 8, 0 }, { 65, 200, 0, -29 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + " x " + juce::String (row.height));
        TransferRail rail;
        rail.setSize (row.width, row.height);
        EXPECT_EQ (rail.upload.getBounds(), juce::Rectangle<int> (row.x, row.y0, 64, 62));
        EXPECT_EQ (rail.download.getBounds(), juce::Rectangle<int> (row.x, row.y0 + 158, 64, 62));
        EXPECT_EQ (rail.slotNumbers.getBounds(), juce::Rectangle<int> (row.x, row.y0 + 236, 64, 22));
    }
}

TEST (TransferRail, ChildrenAndTheirSetUp)
{
    TransferRail rail;
    // ASSERT stops the test here, so the getChildComponent indices below are always in range.
    ASSERT_EQ (rail.getNumChildComponents(), 3);
    EXPECT_EQ (rail.getChildComponent (0), &rail.upload);
    EXPECT_EQ (rail.getChildComponent (1), &rail.download);
    EXPECT_EQ (rail.getChildComponent (2), &rail.slotNumbers);
    for (auto* child : rail.getChildren())
        EXPECT_TRUE (child->isVisible());

    EXPECT_EQ (rail.upload.getDirection(), 0);
    EXPECT_EQ (rail.upload.getLabel(), "UPLOAD");
    EXPECT_EQ (rail.download.getDirection(), 1);
    EXPECT_EQ (rail.download.getLabel(), "DOWNLOAD");
    // The arrow label is held apart from the button text, which stays empty.
    EXPECT_TRUE (rail.upload.getButtonText().isEmpty());
    EXPECT_EQ (rail.upload.getName(), "xfer");
    EXPECT_EQ (rail.slotNumbers.getButtonText(), "slot #");
    // The slot toggle's text colour is set on the toggle itself as the secondary text colour.
    EXPECT_EQ (rail.slotNumbers.findColour (juce::ToggleButton::textColourId), ThemePalette::textSecondary);
}

TEST (TransferRail, ClicksReachTheirCallbacks)
{
    TransferRail rail;
    int uploads = 0, downloads = 0;
    std::vector<bool> toggles;
    rail.onUpload = [&] { ++uploads; };
    rail.onDownload = [&] { ++downloads; };
    rail.onSlotNumbersToggled = [&] (bool on) { toggles.push_back (on); };

    rail.upload.triggerClick();
    rail.download.triggerClick();
    rail.download.triggerClick();
    rail.slotNumbers.triggerClick();
    deliverMessages();
    rail.slotNumbers.triggerClick();
    deliverMessages();

    EXPECT_EQ (uploads, 1);
    EXPECT_EQ (downloads, 2);
    // The toggle starts off, so the first click turns it on and the second turns it off; the
    // callback gets the new state each time.
    EXPECT_EQ (toggles, (std::vector<bool> { true, false }));
}

TEST (TransferRail, ToggleWithoutCallbackOnlyFlipsAndSetterNeverCallsBack)
{
    TransferRail rail;
    // With no callback set, the click still flips the toggle.
    rail.slotNumbers.triggerClick();
    deliverMessages();
    EXPECT_TRUE (rail.slotNumbers.getToggleState());

    auto calls = 0;
    rail.onSlotNumbersToggled = [&] (bool) { ++calls; };
    // The setter changes the state silently, even after the loop runs, and the last value set
    // stays.
    rail.setSlotNumbersToggle (false);
    rail.setSlotNumbersToggle (true);
    deliverMessages();
    EXPECT_EQ (calls, 0);
    EXPECT_TRUE (rail.slotNumbers.getToggleState());
}

TEST (TransferRail, EnablingAButtonRepaintsIt)
{
    TransferRail rail;
    rail.setSize (96, 400);
    rail.setUploadEnabled (false);
    rail.setDownloadEnabled (false);
    EXPECT_FALSE (rail.upload.isEnabled());
    EXPECT_FALSE (rail.download.isEnabled());

    // Made after both buttons are disabled, so it counts only what re-enabling causes.
    RepaintCounter repaints (rail.upload);
    rail.setUploadEnabled (true);
    EXPECT_TRUE (rail.upload.isEnabled());
    EXPECT_GE (repaints.getCount(), 1);
}

struct XferButtonFixture : ::testing::Test
{
    XferButtonFixture()
    {
        upload.setColour (accentColourId, lusko);
        download.setColour (accentColourId, lusko);
    }

    // Built without a parent or a look and feel; the first fixture test relies on them being 64 ×
    // 62 from construction.
    XferButton upload { 0, "UPLOAD" };
    XferButton download { 1, "DOWNLOAD" };
};

TEST_F (XferButtonFixture, FillOutlineAndInkFollowTheHighlight)
{
    EXPECT_EQ (upload.getWidth(), 64);
    EXPECT_EQ (upload.getHeight(), 62);

    // Flattened onto the window colour, so translucent paint can be compared with
    // window.overlaidWith(...).
    const auto normal = flattenOnto (paintButton (upload, juce::Button::buttonNormal), ThemePalette::window);
    const auto over = flattenOnto (paintButton (upload, juce::Button::buttonOver), ThemePalette::window);

    // Fill inside, away from arrow and label.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (8, 32), ThemePalette::surface));
    // On hover, the fill turns from the solid surface colour into the accent at 0.1 alpha, so the
    // window shows through.
    EXPECT_TRUE (coloursMatch (over.getPixelAt (8, 32), ThemePalette::window.overlaidWith (lusko.withAlpha (0.1f))));

    // Outline along the left edge at mid-height.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (0, 31), ThemePalette::window.overlaidWith (ThemePalette::outlineStrong), 12));
    // The hover outline is looked for anywhere in a 2 × 12 strip on the left edge. Antialiasing
    // makes any single pixel unreliable, so a match within 40 of the accent is enough.
    EXPECT_GT (countPixels (over, { 0, 25, 2, 12 }, [] (juce::Colour c) { return coloursMatch (c, lusko, 40); }), 0);

    // The arrow's shaft in primary text, then in the accent.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (32, 22), ThemePalette::textPrimary, 40));
    EXPECT_TRUE (coloursMatch (over.getPixelAt (32, 22), lusko, 40));
}

TEST_F (XferButtonFixture, DisabledButtonIsHalfAlphaAndNeverHighlighted)
{
    upload.setEnabled (false);
    // Not flattened: a disabled button paints translucently, so pixels are compared with asStored
    // forms of the expected half-alpha colours.
    const auto disabled = paintButton (upload, juce::Button::buttonOver);

    const auto fill = disabled.getPixelAt (8, 32);
    EXPECT_TRUE (coloursMatch (fill, asStored (ThemePalette::surface.withAlpha ((juce::uint8) 0x80))));

    // Half-alpha ink over the half-alpha fill, and no accent.
    const auto halfInk = ThemePalette::surface.withAlpha ((juce::uint8) 0x80).overlaidWith (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x80));
    // Ink and fill are both at alpha 0x80 and composite over each other; a tolerance of 3 absorbs
    // the rounding of that blend.
    EXPECT_TRUE (coloursMatch (disabled.getPixelAt (32, 22), asStored (halfInk), 3));

    // A disabled parent disables it too.
    upload.setEnabled (true);
    juce::Component parent;
    parent.addAndMakeVisible (upload);
    // JUCE's isEnabled also checks the parent chain, so the button paints disabled although its
    // own flag is on.
    parent.setEnabled (false);
    EXPECT_TRUE (coloursMatch (paintButton (upload, juce::Button::buttonOver).getPixelAt (8, 32),
                               asStored (ThemePalette::surface.withAlpha ((juce::uint8) 0x80))));
    parent.removeChildComponent (&upload);
}

TEST_F (XferButtonFixture, UploadPointsRightAndDownloadLeft)
{
    EXPECT_EQ (arrowHeadSide (paintButton (upload, juce::Button::buttonNormal), ThemePalette::surface), 1);
    EXPECT_EQ (arrowHeadSide (paintButton (download, juce::Button::buttonNormal), ThemePalette::surface), -1);
}

TEST_F (XferButtonFixture, LabelSitsCentredUnderTheArrow)
{
    const auto image = paintButton (download, juce::Button::buttonNormal);
    const auto box = juce::Rectangle<int> (1, 37, 62, 13); // y from 62 / 2 + 6.5
    const auto ink = findInkBounds (image, box, ThemePalette::surface);
    ASSERT_FALSE (ink.isEmpty());
    EXPECT_NEAR (ink.getCentreX(), 32, 2);
    // The 56 × 6 strip from y 30 to 35 must stay blank, which keeps the arrow and the label apart.
    EXPECT_EQ (countInk (image, { 4, 30, 56, 6 }, ThemePalette::surface), 0) << "nothing between arrow and label";
}

struct MeterFixture : ::testing::Test
{
    MeterFixture()
    {
        meter.setColour (accentColourId, lusko);
        meter.setSize (170, 27);
    }

    // Columns of the track's middle row that carry the accent.
    float filledWidth()
    {
        const auto image = paintToImage (meter);
        // 27 / 2 = 13, the middle row of the 27 px track.
        const auto y = 27 / 2;
        float width = 0.0f;
        for (int x = 0; x < 170; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            // Alpha is forced to 1 so that antialiased edge pixels still match the accent's hue.
            // Each one then adds only its alpha fraction, so a half-covered column counts as about
            // 0.5.
            if (coloursMatch (c.withAlpha (1.0f), lusko, 24))
                width += (float) c.getAlpha() / 255.0f;
        }
        return width;
    }

    CapacityMeter meter;
};

TEST_F (MeterFixture, FillIsTheUsedFractionOfA92PixelTrack)
{
    struct Row
    {
        int used, total;
        float fill;
    };
    // 120 of 360 fills 92 / 3 ≈ 30.7 px. Over-full counts (500) clamp to the full 92, and negative
    // used clamps to 0. A total of 0 with used 3 fills fully.
    const Row rows[] = { { 120, 360, 92.0f * 120.0f / 360.0f }, { 0, 360, 0.0f }, { 360, 360, 92.0f },
                         { 500, 360, 92.0f }, { 3, 0, 92.0f }, { -5, 360, 0.0f } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.used) + " / " + juce::String (row.total));
        meter.setCounts (row.used, row.total);
        // One pixel of slack for the antialiased end of the fill.
        EXPECT_NEAR (filledWidth(), row.fill, 1.0f);
    }
}

TEST_F (MeterFixture, TextsSitRightAndTheTrackEndsNinePixelsBeforeThem)
{
    meter.setCounts (120, 360);
    const auto image = paintToImage (meter);

    const auto font = makeMonoFont (11.0f);
    // Mirrors the block's width: the three rounded string widths plus 2 px. The block is
    // right-aligned, so it starts at 170 − blockWidth.
    const auto blockWidth = juce::roundToInt (font.getStringWidthFloat ("120")) + juce::roundToInt (font.getStringWidthFloat ("/")) + 2
                            + juce::roundToInt (font.getStringWidthFloat ("360"));
    const auto x0 = 170 - blockWidth;

    const auto textInk = findInkBounds (image, { x0 - 4, 0, blockWidth + 4, 27 });
    ASSERT_FALSE (textInk.isEmpty());
    EXPECT_GE (textInk.getX(), x0);
    EXPECT_LE (textInk.getRight(), 170);

    // Track: 92 px ending at x0 - 9, sunken colour where not filled.
    const auto track = findInkBounds (image, { 0, 0, x0 - 4, 27 }, {});
    EXPECT_NEAR (track.getRight(), x0 - 9, 1);
    EXPECT_NEAR (track.getX(), x0 - 9 - 92, 1);
    // The track runs from about x0 − 101 to x0 − 9, and the fill covers only about its first 30.7
    // px. x0 − 20 therefore lies in the unfilled, sunken part.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (x0 - 20, 13), asStored (ThemePalette::sunken)));
}

TEST_F (MeterFixture, ZeroTotalIsStoredAsOneAndRepaintsOnlyOnChange)
{
    meter.setCounts (0, 0);
    // Storing the total as 1 keeps any later used / total division away from zero.
    EXPECT_EQ (meter.getTotal(), 1);

    RepaintCounter repaints (meter);
    meter.setCounts (0, 0);
    meter.setCounts (0, 1);
    // (0, 0) is stored as (0, 1), so repeating it or passing (0, 1) changes nothing and causes no
    // repaint.
    EXPECT_EQ (repaints.getCount(), 0);
    meter.setCounts (1, 1);
    EXPECT_EQ (repaints.getCount(), 1);
    meter.setCounts (1, 360);
    // A change to the total alone also repaints.
    EXPECT_EQ (repaints.getCount(), 2);
}

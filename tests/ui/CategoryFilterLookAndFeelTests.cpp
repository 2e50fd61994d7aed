/*
 * Checks CategoryFilterLookAndFeel by drawing into off-screen images and reading the pixels back:
 * popup menu items, where the combo box's label sits and which font it uses, and the box's fill,
 * outline and chevron. drawItem renders one menu item so that a ticked and an unticked version can
 * be compared pixel by pixel. FilterBox builds a themed combo box that uses the look and feel and
 * detaches it again. The focus test needs a display and skips itself when there is none or when
 * the display gives no focus.
 */
#include "ui/CategoryFilterLookAndFeel.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// Draws an active, unhighlighted "Bass" item with no submenu. Only the tick varies, so any
// difference between two images comes from the tick alone.
juce::Image drawItem (CategoryFilterLookAndFeel& lookAndFeel, bool ticked)
{
    juce::Image image (juce::Image::ARGB, 200, 28, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 28 }, false, true, false, ticked, false, "Bass", {}, nullptr, nullptr);
    return image;
}

struct FilterBox
{
    FilterBox()
    {
        box.setLookAndFeel (&lookAndFeel);
        box.setColour (juce::ComboBox::backgroundColourId, ThemePalette::sunken);
        box.setColour (juce::ComboBox::outlineColourId, ThemePalette::lineSubtle);
        box.setColour (juce::ComboBox::arrowColourId, ThemePalette::textSecondary);
        box.addItem ("Category: All", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setBounds (0, 0, 150, 27);
    }
    // Clears the box's look and feel in the destructor body, which runs before either member is
    // destroyed.
    ~FilterBox() { box.setLookAndFeel (nullptr); }

    CategoryFilterLookAndFeel lookAndFeel;
    juce::ComboBox box;
};
} // namespace

TEST (CategoryFilterLookAndFeel, StartsWithThePelmoraColoursAndDefaultAccent)
{
    CategoryFilterLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), ThemePalette::panel);
    EXPECT_EQ (lookAndFeel.findColour (accentColourId), ThemePalette::accent);
}

TEST (CategoryFilterLookAndFeel, TickedCategoryLooksLikeAnUntickedOne)
{
    CategoryFilterLookAndFeel lookAndFeel;
    const auto ticked = drawItem (lookAndFeel, true);
    const auto plain = drawItem (lookAndFeel, false);

    // Makes sure something was drawn at all; identical blank images would pass the pixel
    // comparison without testing anything.
    EXPECT_GT (countInk (plain, plain.getBounds()), 20);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ (ticked.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}

TEST (CategoryFilterLookAndFeel, BoxTextAndFont)
{
    FilterBox f;
    auto* label = dynamic_cast<juce::Label*> (f.box.getChildComponent (0));
    ASSERT_NE (label, nullptr);

    f.lookAndFeel.positionComboBoxText (f.box, *label);
    // The label is inset 1 px on the left, top and bottom. It is 127 px wide (150 - 23), so its
    // right edge is at 128 and the last 22 px are left for the chevron.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (1, 1, 150 - 23, 27 - 2));
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), makeUiFont (13.0f, UiWeight::Regular).getHeight());
    EXPECT_EQ (label->getFont().getTypefacePtr().get(), getUiTypeface (UiWeight::Regular).get());
}

TEST (CategoryFilterLookAndFeel, BoxIsSunkenWithThinOutlineAndChevron)
{
    FilterBox f;
    juce::Image image (juce::Image::ARGB, 150, 27, true);
    {
        juce::Graphics g (image);
        f.lookAndFeel.drawComboBox (g, 150, 27, false, 0, 0, 0, 0, f.box);
    }

    // (60, 4) is inside the box, away from both the outline and the chevron, so it shows the plain
    // fill.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (60, 4), asStored (ThemePalette::sunken)));
    // The outline over the fill at the top edge: lighter than the fill alone.
    EXPECT_GT (image.getPixelAt (60, 0).getAlpha(), image.getPixelAt (60, 4).getAlpha());
    // The chevron sits in the last 20 px, around the middle.
    EXPECT_GT (countInk (image, { 150 - 18, 10, 12, 8 }, image.getPixelAt (60, 4)), 4);
    // A band across the label's area holds no ink besides the fill: drawComboBox draws no text of
    // its own.
    EXPECT_EQ (countInk (image, { 20, 10, 90, 8 }, image.getPixelAt (60, 4)), 0);
}

TEST (CategoryFilterLookAndFeel, OutlineTakesTheAccentWhileTheBoxHasFocus)
{
    if (! DesktopHost::isAvailable())
        GTEST_SKIP() << "needs a display";

    FilterBox f;
    // A pure red accent makes the focused outline easy to tell apart through the red and green
    // channels alone.
    f.box.setColour (accentColourId, juce::Colour (0xffff0000));
    DesktopHost host (f.box);
    f.box.setWantsKeyboardFocus (true);
    f.box.grabKeyboardFocus();
    // Grabbing focus can fail on a bare display, and the test then skips instead of failing.
    if (! f.box.hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";

    juce::Image focused (juce::Image::ARGB, 150, 27, true);
    {
        juce::Graphics g (focused);
        f.lookAndFeel.drawComboBox (g, 150, 27, false, 0, 0, 0, 0, f.box);
    }
    EXPECT_GT (focused.getPixelAt (75, 0).getRed(), 0x80);
    EXPECT_LT (focused.getPixelAt (75, 0).getGreen(), 0x20);

    // Once focus is given away, the outline at the same top-edge pixel loses the accent's red.
    f.box.giveAwayKeyboardFocus();
    juce::Image unfocused (juce::Image::ARGB, 150, 27, true);
    {
        juce::Graphics g (unfocused);
        f.lookAndFeel.drawComboBox (g, 150, 27, false, 0, 0, 0, 0, f.box);
    }
    EXPECT_LT (unfocused.getPixelAt (75, 0).getRed(), 0x80);
}

/*
 * These tests cover PelmoraLookAndFeel's colour table and how the accent spreads through it, its
 * font substitution, and how it draws and sizes popup menu items. Items are drawn into off-screen
 * transparent images through drawItem, then checked by pixel values or by ink bounds from the
 * probe helpers. Items the look and feel passes back to JUCE are compared pixel for pixel against
 * a plain LookAndFeel_V4 given the same font and colours. The last test installs the look and feel
 * as JUCE's default and clears the typeface cache before and after, so faces cached by other tests
 * neither hide nor outlive its lookups.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// One expected colour: name labels failures through SCOPED_TRACE, id is the colour ID looked up,
// and argb is the exact packed value expected.
struct ColourRow
{
    const char* name;
    int id;
    juce::uint32 argb;
};

// Renders a single popup item with no icon into a transparent 240x28 image, so any pixel left
// unpainted keeps alpha 0. A null textColour leaves the text colour to the look and feel.
juce::Image drawItem (juce::LookAndFeel_V4& lookAndFeel, bool isSeparator, bool isActive, bool isHighlighted,
                      bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcut,
                      const juce::Colour* textColour = nullptr)
{
    juce::Image image (juce::Image::ARGB, 240, 28, true);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 240, 28 }, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                   text, shortcut, nullptr, textColour);
    return image;
}

// Walks only the size of a, stopping at the first differing pixel, so both images should share a
// size; drawItem always makes 240x28.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Each ID must be set explicitly in this look and feel, not just resolved through a LookAndFeel_V4
// fallback, and must hold the exact value.
TEST (PelmoraLookAndFeel, ConstructorSetsTheColourTableAndDefaultAccent)
{
    PelmoraLookAndFeel lookAndFeel;

    const ColourRow rows[] = {
        { "popup background", juce::PopupMenu::backgroundColourId, 0xff181b20 },
        { "popup text", juce::PopupMenu::textColourId, 0xffe8e9ec },
        { "popup header", juce::PopupMenu::headerTextColourId, 0xff9aa0aa },
        { "popup highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffe8e9ec },
        { "alert background", juce::AlertWindow::backgroundColourId, 0xff181b20 },
        { "alert text", juce::AlertWindow::textColourId, 0xffe8e9ec },
        { "alert outline", juce::AlertWindow::outlineColourId, 0x38ffffff },
        { "text button", juce::TextButton::buttonColourId, 0xff272b32 },
        { "text button on", juce::TextButton::textColourOnId, 0xffe8e9ec },
        { "text button off", juce::TextButton::textColourOffId, 0xffe8e9ec },
        { "accent", accentColourId, 0xff0089b6 },
        { "popup highlight", juce::PopupMenu::highlightedBackgroundColourId, 0x380089b6 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (lookAndFeel.isColourSpecified (row.id));
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb);
    }
}

TEST (PelmoraLookAndFeel, SetAccentColourSetsEveryAccentId)
{
    PelmoraLookAndFeel lookAndFeel;
    // An opaque accent, so any alpha in the expected rows comes from the look and feel.
    lookAndFeel.setAccentColour (juce::Colour (0xff998a78));

    // Most IDs take the accent unchanged. The popup highlight keeps its RGB at alpha 0x38, and the
    // text highlight keeps it at alpha 0x4c.
    const ColourRow rows[] = {
        { "accent", accentColourId, 0xff998a78 },
        { "popup highlight", juce::PopupMenu::highlightedBackgroundColourId, 0x38998a78 },
        { "combo focus outline", juce::ComboBox::focusedOutlineColourId, 0xff998a78 },
        { "text highlight", juce::TextEditor::highlightColourId, 0x4c998a78 },
        { "text focus outline", juce::TextEditor::focusedOutlineColourId, 0xff998a78 },
        { "caret", juce::CaretComponent::caretColourId, 0xff998a78 },
        { "tick", juce::ToggleButton::tickColourId, 0xff998a78 },
        { "rotary fill", juce::Slider::rotarySliderFillColourId, 0xff998a78 },
        { "scroll thumb", juce::ScrollBar::thumbColourId, 0xff998a78 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (lookAndFeel.findColour (row.id).getARGB(), row.argb);
    }

    // Colours that do not follow the accent stay as they were.
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), ThemePalette::panel);
}

TEST (PelmoraLookAndFeel, DefaultFontTextsUseJostAndNamedFontsAreNotReplaced)
{
    PelmoraLookAndFeel lookAndFeel;

    // A font with no family resolves to the Regular UI face. Bold and bold italic both resolve to
    // the Bold face, so italic picks no other face here.
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (14.0f)).get(), getUiTypeface (UiWeight::Regular).get());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (18.0f, juce::Font::bold)).get(),
               getUiTypeface (UiWeight::Bold).get());
    EXPECT_EQ (lookAndFeel.getTypefaceForFont (juce::Font (18.0f, juce::Font::bold | juce::Font::italic)).get(),
               getUiTypeface (UiWeight::Bold).get());

    // A font named after the mono family must still get some face.
    const auto mono = lookAndFeel.getTypefaceForFont (juce::Font (monoFamilyName, "Regular", 12.0f));
    ASSERT_NE (mono, nullptr);
    // Only a machine without a single monospaced face ends up in Jost.
    const juce::Font machineMono (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain);
    // The mono face may only be required to differ from Jost when this machine reports a named
    // default monospaced face.
    if (juce::Font::getDefaultTypefaceForFont (machineMono)->getName().isNotEmpty())
    {
        EXPECT_NE (mono->getName(), "Jost");
    }
}

TEST (PelmoraLookAndFeel, FontsOfMenusAndAlerts)
{
    PelmoraLookAndFeel lookAndFeel;

    const auto popup = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (popup.getTypefacePtr().get(), getUiTypeface (UiWeight::Regular).get());
    // The expected height comes from makeUiFont rather than a literal, so any scaling it applies
    // is matched.
    EXPECT_FLOAT_EQ (popup.getHeight(), makeUiFont (14.0f, UiWeight::Regular).getHeight());

    const auto alert = lookAndFeel.getAlertWindowFont();
    // The alert font is italic but not bold, in Jost, at the height of a 12 px UI font.
    EXPECT_TRUE (alert.isItalic());
    EXPECT_FALSE (alert.isBold());
    EXPECT_EQ (alert.getTypefaceName(), "Jost");
    EXPECT_FLOAT_EQ (alert.getHeight(), makeUiFont (12.0f, UiWeight::Regular).getHeight());
}

TEST (PelmoraLookAndFeel, PlainItemTextStartsTenPixelsIn)
{
    PelmoraLookAndFeel lookAndFeel;
    const auto image = drawItem (lookAndFeel, false, true, false, false, false, "Import...", {});
    const auto ink = findInkBounds (image, image.getBounds());
    ASSERT_FALSE (ink.isEmpty());
    // The text box starts 10 px in. The bound allows up to 3 px more for the glyph's own left
    // bearing.
    EXPECT_GE (ink.getX(), 10);
    EXPECT_LE (ink.getX(), 13);
}

// An item with a separator, tick, sub-menu or shortcut must be drawn exactly as JUCE draws it.
TEST (PelmoraLookAndFeel, ItemsWithTicksShortcutsOrSubMenusAreDrawnByJuce)
{
    PelmoraLookAndFeel lookAndFeel;

    struct Row
    {
        const char* what;
        bool separator, ticked, subMenu;
        const char* shortcut;
    };
    const Row rows[] = {
        { "separator", true, false, false, "" },
        { "ticked", false, true, false, "" },
        { "sub-menu", false, false, true, "" },
        { "shortcut", false, false, false, "Ctrl+A" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each item is drawn highlighted, so the highlight colours take part in the comparison.
        const auto ours = drawItem (lookAndFeel, row.separator, true, true, row.ticked, row.subMenu, "Select All", row.shortcut);
        // JUCE's own drawing with our font and colours, so only the drawing could differ.
        struct Reference : juce::LookAndFeel_V4
        {
            juce::Font getPopupMenuFont() override { return makeUiFont (14.0f, UiWeight::Regular); }
        } reference;
        // Only these colours are copied over, so both sides draw the item text and highlight with
        // the same colours.
        for (const auto id : { juce::PopupMenu::textColourId, juce::PopupMenu::highlightedTextColourId,
                               juce::PopupMenu::highlightedBackgroundColourId })
            reference.setColour (id, lookAndFeel.findColour (id));
        const auto theirs = drawItem (reference, row.separator, true, true, row.ticked, row.subMenu, "Select All", row.shortcut);
        EXPECT_TRUE (sameImage (ours, theirs));
    }
}

TEST (PelmoraLookAndFeel, InactiveItemIsDrawnAtHalfAlpha)
{
    PelmoraLookAndFeel lookAndFeel;
    const auto opaque = juce::Colours::white;

    // A forced opaque white text colour means the peak alpha shows only the item's own fading:
    // 0xff when active.
    const auto active = drawItem (lookAndFeel, false, true, false, false, false, "MMMM", {}, &opaque);
    const auto inactive = drawItem (lookAndFeel, false, false, false, false, false, "MMMM", {}, &opaque);

    int activeMax = 0, inactiveMax = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 240; ++x)
        {
            activeMax = juce::jmax (activeMax, (int) active.getPixelAt (x, y).getAlpha());
            inactiveMax = juce::jmax (inactiveMax, (int) inactive.getPixelAt (x, y).getAlpha());
        }
    EXPECT_EQ (activeMax, 0xff);
    EXPECT_EQ (inactiveMax, 0x80) << "0xff x 0.5 = 127.5, rounded to 128";
}

TEST (PelmoraLookAndFeel, HighlightedActiveItemIsFilledWithTheAccentHighlight)
{
    PelmoraLookAndFeel lookAndFeel;
    lookAndFeel.setAccentColour (juce::Colour (0xff998a78));

    const auto highlighted = drawItem (lookAndFeel, false, true, true, false, false, "Rename", {});
    // Pixel (2, 2) lies inside the row but left of the 10 px text inset, so only the highlight
    // fill can reach it.
    EXPECT_TRUE (coloursMatch (highlighted.getPixelAt (2, 2), asStored (juce::Colour (0x38998a78))));

    const auto inactive = drawItem (lookAndFeel, false, false, true, false, false, "Rename", {});
    EXPECT_EQ (inactive.getPixelAt (2, 2).getAlpha(), 0) << "an inactive row is never filled";
}

TEST (PelmoraLookAndFeel, PlainItemTextStopsBeforeTheRightInset)
{
    PelmoraLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 200, 28, true);
    {
        juce::Graphics g (image);
        // The final 32 is taken off the text width, as the arithmetic below shows.
        drawPlainMenuItem (g, lookAndFeel, { 0, 0, 200, 28 }, true, false,
                           "A folder path far too long to fit into this row at all", nullptr, 32);
    }
    const auto ink = findInkBounds (image, image.getBounds());
    ASSERT_FALSE (ink.isEmpty());
    // Box: x 10, width 200 - 32 - 20 = 148; the ellipsis ends inside it.
    EXPECT_LE (ink.getRight(), 10 + 148 + 1);
    // The ink must end within 20 px of the box edge, which shows the text was cut to fit the box
    // rather than stopping early.
    EXPECT_GT (ink.getRight(), 10 + 148 - 20);
}

TEST (PelmoraLookAndFeel, IdealItemSizes)
{
    PelmoraLookAndFeel lookAndFeel;
    const auto font = lookAndFeel.getPopupMenuFont();
    const juce::String text ("Open Library Folder");

    // A row's natural height is the font height times 1.3, rounded. A 14 px font, for example,
    // gives round(18.2) = 18, so an item with no standard height is max(28, 18) = 28 tall.
    const auto naturalHeight = juce::roundToInt (font.getHeight() * 1.3f);
    auto shrunk = font;
    // For a standard height of 20 the font shrinks to 20 / 1.3, about 15.38, so that 1.3 times it
    // fills the row exactly.
    shrunk.setHeight (20.0f / 1.3f);

    struct Row
    {
        const char* what;
        bool separator;
        int standardHeight;
        int width, height;
    };
    // A separator is a tenth of the standard height in integer steps, so 25 gives 2, and 10 when
    // there is no standard. An item is as wide as its text plus twice its row height. At 40 the
    // unshrunk font is used, so only a font too tall for the row is reduced.
    const Row rows[] = {
        { "separator, standard 25", true, 25, 50, 2 },
        { "separator, no standard", true, 0, 50, 10 },
        { "item, no standard", false, 0, (int) std::ceil (font.getStringWidthFloat (text)) + 2 * naturalHeight,
          juce::jmax (28, naturalHeight) },
        { "item, standard 20", false, 20, (int) std::ceil (shrunk.getStringWidthFloat (text)) + 40, 20 },
        { "item, standard 40", false, 40, (int) std::ceil (font.getStringWidthFloat (text)) + 80, 40 },
    };

    // Without this guard the standard-20 row would not exercise the shrinking path.
    ASSERT_GT (font.getHeight(), 20.0f / 1.3f) << "the standard-20 row needs a font that must shrink";

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Starting at -1 exposes any output the call leaves unwritten.
        int width = -1, height = -1;
        lookAndFeel.getIdealPopupMenuItemSize (text, row.separator, row.standardHeight, width, height);
        EXPECT_EQ (width, row.width);
        EXPECT_EQ (height, row.height);
    }
}

// The program installs its look and feel as JUCE's default (the processor
// does), and only then does JUCE ask it for the faces of fonts given by name.
TEST (PelmoraLookAndFeel, AsJucesDefaultItGivesFontsByNameTheirFaces)
{
    PelmoraLookAndFeel lookAndFeel;
    // JUCE only consults the look and feel for named fonts once it is the default. Clearing the
    // cache drops faces resolved earlier without it.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache();

    auto restyled = makeUiFont (14.0f, UiWeight::Regular);
    restyled.setStyleFlags (juce::Font::italic); // drops the face: JUCE looks "Jost" up again

    struct Row
    {
        const char* what;
        juce::Font font;
        juce::String family, style;
    };
    // Fonts with no family resolve to Jost. A Jost font given italic flags comes back as the
    // "Regular Italic" style, and a boldened one as "Bold".
    const Row rows[] = {
        { "JUCE's default font", juce::Font (14.0f), "Jost", "Regular" },
        { "JUCE's default font, bold", juce::Font (14.0f, juce::Font::bold), "Jost", "Bold" },
        { "Jost restyled italic", restyled, "Jost", "Regular Italic" },
        { "Jost restyled bold", makeUiFont (14.0f, UiWeight::Regular).boldened(), "Jost", "Bold" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The face is resolved here, through the default look and feel installed above.
        const auto face = row.font.getTypefacePtr();
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), row.family);
        EXPECT_EQ (face->getStyle(), row.style);

        juce::Image image (juce::Image::ARGB, 200, 30, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (row.font);
            g.drawText ("Pelmora 123", 4, 0, 192, 30, juce::Justification::centredLeft, false);
        }
        // More than 50 inked pixels shows the resolved face actually renders glyphs, not just a
        // name.
        EXPECT_GT (countInk (image, image.getBounds()), 50) << "never blank";
    }

    // The default is cleared before the local lookAndFeel is destroyed, and the cache is cleared
    // so no later test reuses faces resolved through it.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}

/*
 * Paints the header widgets (connection pill, brand header, window buttons, menu and folder
 * buttons, line icons) into images. It checks pixels, ink bounds and repaint counts against each
 * widget's layout. The helpers look up a supported model's descriptor by index, force a button
 * state before painting, find the highest alpha in an area, and check whether a text fits a width
 * without being cut. PillFixture gives the pill the fixed accent lusko, so the colours it draws
 * while connected can be predicted.
 */
#include "core/SupportedModels.h"
#include "ui/BrandHeaderComponent.h"
#include "ui/ConnectionPill.h"
#include "ui/DirButton.h"
#include "ui/LineIcons.h"
#include "ui/MenuIconButton.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"
#include "ui/WindowButton.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// The accent used throughout; the expected dot, halo and hover colours are derived from it.
const juce::Colour lusko { 0xff998a78 };

// Returns a default descriptor when no supported model has that index.
ModelDescriptor getModel (int modelIndex)
{
    for (const auto& entry : getSupportedModels())
        if (entry.descriptor.modelIndex == modelIndex)
            return entry.descriptor;
    return {};
}

// Setting the state directly lets hover and normal looks be painted without any mouse.
juce::Image paintAs (juce::Button& button, juce::Button::ButtonState state)
{
    button.setState (state);
    return paintToImage (button);
}

int maxAlpha (const juce::Image& image, juce::Rectangle<int> area)
{
    int alpha = 0;
    // countPixels serves only to visit each pixel: the lambda records the highest alpha and
    // returns false, so nothing is counted.
    countPixels (image, area, [&] (juce::Colour c) {
        alpha = juce::jmax (alpha, (int) c.getAlpha());
        return false;
    });
    return alpha;
}

// Is the text drawn whole in a column of that width, or cut with an ellipsis?
bool fitsWhole (const juce::Font& font, const juce::String& text, float width)
{
    juce::GlyphArrangement glyphs;
    // With the ellipsis flag on, a cut line does not keep every character as a glyph. The text
    // counts as whole only when the glyph count equals its length.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, width, true);
    return glyphs.getNumGlyphs() == text.length();
}

struct PillFixture : ::testing::Test
{
    PillFixture() { pill.setColour (accentColourId, lusko); }

    ConnectionPill pill;
};
} // namespace

TEST_F (PillFixture, StartsDisconnectedWithoutDevice)
{
    EXPECT_EQ (pill.getName(), "conn");
    // A new pill is 218 x 44 at the origin.
    EXPECT_EQ (pill.getBounds(), juce::Rectangle<int> (0, 0, 218, 44));
    EXPECT_EQ (pill.getConnectionState(), 0);
    EXPECT_EQ (pill.getModelIndex(), 0);
    EXPECT_FALSE (pill.getDevicePicture().isValid());
}

TEST_F (PillFixture, StateShowsInDotHaloAndLines)
{
    pill.setDevice (getModel (2));
    pill.setDetailText ("Lusko v2.1");
    const auto nameFont = makeUiFont (12.5f, UiWeight::Medium);
    const auto detailFont = makeUiFont (9.5f, UiWeight::Regular);

    struct Row
    {
        ConnectionState state;
        juce::Colour dot;
        juce::Colour halo; // transparent: none
        const char* line1;
        const char* line2;
    };
    // Disconnected shows textSecondary with no halo. Connected shows the accent with a 10% halo.
    // State 2 shows the warning colour with its tint.
    const Row rows[] = {
        { 0, ThemePalette::textSecondary, {}, "No Device", "Connect Device" },
        { 1, lusko, lusko.withAlpha (0.1f), "Lusko", "Lusko v2.1" },
        { 2, ThemePalette::warning, ThemePalette::warningTint, "Lusko", "No response" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.state);
        pill.setConnectionState (row.state);
        const auto image = paintAs (pill, juce::Button::buttonNormal);

        // (82, 21) lies inside the dot, which spans 78 to 87.
        EXPECT_EQ (image.getPixelAt (82, 21), row.dot) << "9 x 9 dot at (78, 17)";
        EXPECT_TRUE (coloursMatch (image.getPixelAt (76, 21), asStored (row.halo))) << "16 x 16 halo at (74.5, 13.5)";

        // Line 1 ends on y 25 and line 2 starts there, both from x 98.
        const auto line1 = findInkBounds (image, { 96, 3, 110, 22 });
        const auto line2 = findInkBounds (image, { 96, 25, 110, 16 });
        EXPECT_NEAR (line1.getX(), 98, 2);
        EXPECT_NEAR (line2.getX(), 98, 2);
        // Each line's right edge is measured from x 98 with the same font as the widget, allowing
        // 2.5 px for antialiasing.
        EXPECT_NEAR ((float) line1.getRight(), 98.0f + nameFont.getStringWidthFloat (row.line1), 2.5f);
        EXPECT_NEAR ((float) line2.getRight(), 98.0f + detailFont.getStringWidthFloat (row.line2), 2.5f);
        EXPECT_LE (line1.getBottom(), 26);
        EXPECT_GE (line2.getY(), 25);
    }
}

TEST_F (PillFixture, PictureIsDimmedWhileDisconnected)
{
    pill.setDevice (getModel (1));
    const juce::Rectangle<int> pictureSlot (9, 5, 58, 34);

    // While disconnected, the picture's most opaque pixel is about 0x66, 40% alpha.
    EXPECT_NEAR (maxAlpha (paintAs (pill, juce::Button::buttonNormal), pictureSlot), 0x66, 2);
    pill.setConnectionState (2);
    EXPECT_EQ (maxAlpha (paintAs (pill, juce::Button::buttonNormal), pictureSlot), 0xff);
    pill.setConnectionState (1);
    EXPECT_EQ (maxAlpha (paintAs (pill, juce::Button::buttonNormal), pictureSlot), 0xff);

    // The picture fills the slot's height at pill size: it is there to be seen.
    const auto ink = findInkBounds (paintAs (pill, juce::Button::buttonNormal), pictureSlot);
    EXPECT_GE (ink.getWidth(), 40);
    EXPECT_GE (ink.getHeight(), 20);
}

TEST_F (PillFixture, SetDeviceChangesPictureAndRepaintsOnlyOnChange)
{
    RepaintCounter repaints (pill);

    pill.setDevice (getModel (1));
    // A new model repaints once.
    EXPECT_EQ (repaints.getCount(), 1);
    ASSERT_TRUE (pill.getDevicePicture().isValid());
    EXPECT_EQ (pill.getDevicePicture().getBounds(), juce::Rectangle<int> (0, 0, 549, 383));
    const auto tolvane = pill.getDevicePicture();

    repaints.reset();
    pill.setDevice (getModel (1));
    // Setting the same model again does not repaint.
    EXPECT_EQ (repaints.getCount(), 0);

    pill.setDevice (getModel (2));
    EXPECT_EQ (repaints.getCount(), 1);
    ASSERT_TRUE (pill.getDevicePicture().isValid());
    // A different model swaps the picture's pixel data, not just its size.
    EXPECT_NE (pill.getDevicePicture().getPixelData(), tolvane.getPixelData());

    auto renamed = getModel (2);
    renamed.name = "Studio Lusko";
    // Same index but a new name still counts as a change and repaints.
    pill.setDevice (renamed);
    EXPECT_EQ (repaints.getCount(), 2);
    EXPECT_EQ (pill.getDeviceName(), "Studio Lusko");

    // An empty descriptor clears the model index and the picture.
    pill.setDevice (ModelDescriptor {});
    EXPECT_EQ (pill.getModelIndex(), 0);
    EXPECT_FALSE (pill.getDevicePicture().isValid());

    repaints.reset();
    // The state is already 0, so setting it again does not repaint.
    pill.setConnectionState (0);
    EXPECT_EQ (repaints.getCount(), 0);
    pill.setConnectionState (1);
    EXPECT_EQ (repaints.getCount(), 1);
    pill.setDetailText ("same text");
    pill.setDetailText ("same text");
    EXPECT_EQ (repaints.getCount(), 3) << "the detail text always repaints";
}

TEST_F (PillFixture, PreferredWidthFitsEveryTextWhole)
{
    const auto nameFont = makeUiFont (12.5f, UiWeight::Medium);
    const auto detailFont = makeUiFont (9.5f, UiWeight::Regular);
    // The text column is the preferred width less 113 px. Even with empty texts, the pill stays
    // wide enough for the disconnected texts.
    const auto minimum = 113.0f + juce::jmax (nameFont.getStringWidthFloat ("No Device"),
                                              detailFont.getStringWidthFloat ("Connect Device"));

    struct Row
    {
        const char* name;
        const char* detail;
    };
    // Cases: empty texts, short ones, a long name, a long detail, and wide glyphs.
    const Row rows[] = { { "", "" },
                         { "Lusko", "v1" },
                         { "Tolvane in the back room, left rack", "v2.14" },
                         { "Lusko", "Lusko Desktop Synthesizer firmware 2.14.7 build 5512" },
                         { "Wj", "WWWWWWWWWWWWWWWWWWWWWWWWW" } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto model = getModel (2);
        model.name = row.name;
        pill.setDevice (model);
        pill.setDetailText (row.detail);

        const auto width = pill.getPreferredWidth();
        EXPECT_GE ((float) width, minimum);
        const auto column = (float) (width - 113);
        EXPECT_GE (column, nameFont.getStringWidthFloat (row.name));
        EXPECT_GE (column, detailFont.getStringWidthFloat (row.detail));
        EXPECT_TRUE (fitsWhole (nameFont, row.name, column));
        EXPECT_TRUE (fitsWhole (detailFont, row.detail, column));

        // Drawn at that width the pill's text ends where the whole text ends.
        pill.setConnectionState (1);
        pill.setSize (width, 44);
        const auto image = paintAs (pill, juce::Button::buttonNormal);
        // Searches for ink inside the outline, from x 96 to 12 px short of the right edge.
        const auto line2 = findInkBounds (image, { 96, 25, width - 96 - 12, 14 }); // inside the outline
        if (juce::String (row.detail).isNotEmpty())
        {
            EXPECT_NEAR ((float) line2.getRight(), 98.0f + detailFont.getStringWidthFloat (row.detail), 2.5f);
        }
        // Back to disconnected, so the next row starts from the same state.
        pill.setConnectionState (0);
    }
}

TEST_F (PillFixture, HoverBrightensTheOutline)
{
    const auto normal = paintAs (pill, juce::Button::buttonNormal);
    const auto over = paintAs (pill, juce::Button::buttonOver);
    // (109, 0) lies on the outline's top edge. Hover draws it in textSecondary and more opaque
    // than the normal divider colour.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (109, 0), asStored (ThemePalette::divider), 8));
    EXPECT_TRUE (coloursMatch (over.getPixelAt (109, 0), ThemePalette::textSecondary, 8));
    EXPECT_GT (over.getPixelAt (109, 0).getAlpha(), normal.getPixelAt (109, 0).getAlpha());
}

TEST (BrandHeader, LogoThenDividerThenLibrarian)
{
    BrandHeaderComponent header;
    header.setSize (500, 60);
    bool clicks = true, childClicks = true;
    // Neither the header nor its children take clicks, so they pass through to whatever lies
    // beneath.
    header.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    ASSERT_TRUE (header.hasLogo());

    const auto image = paintToImage (header);
    // 1181 x 155 drawn 26 high is 198 wide; divider at 198 + 30, 22 high around the middle.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (228, 30), asStored (ThemePalette::divider)));
    // The divider is 22 px high around y 30, so y 17 is above it and x 227 is left of it.
    EXPECT_EQ (image.getPixelAt (228, 17).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (227, 30).getAlpha(), 0);

    const auto logo = findInkBounds (image, { 0, 0, 226, 60 });
    // The logo's ink stays within its 198 px width from x 14, and within the 26 px height from y
    // 17.
    EXPECT_GE (logo.getX(), 14);
    EXPECT_LE (logo.getRight(), 14 + 198);
    EXPECT_GE (logo.getY(), 17);
    EXPECT_LE (logo.getBottom(), 43);

    const auto librarian = findInkBounds (image, { 229, 0, 271, 60 });
    // The librarian text starts 13 px after the divider.
    EXPECT_NEAR (librarian.getX(), 228 + 13, 2);
}

TEST (BrandHeader, WithoutLogoShowsTheWordmarkAndDividerAt195)
{
    BrandHeaderComponent header;
    // An empty logo image makes the header fall back to the wordmark.
    header.setLogo ({});
    header.setSize (500, 60);
    const auto image = paintToImage (header);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (195, 30), asStored (ThemePalette::divider)));
    // The wordmark is drawn in the warning amber; more than 40 such pixels must lie within its
    // box.
    const auto amber = countPixels (image, { 14, 17, 160, 26 }, [] (juce::Colour c) { return coloursMatch (c, ThemePalette::warning, 4); });
    EXPECT_GT (amber, 40);
    EXPECT_NEAR (findInkBounds (image, { 196, 0, 300, 60 }).getX(), 195 + 13, 2);
}

TEST (WindowButtons, HoverColoursByKind)
{
    struct Row
    {
        int kind;
        bool over;
        juce::Colour fill;  // at (4, 4), inside, away from the glyph
        juce::Colour glyph; // at the centre
    };
    // Close on hover is white on closeHover. Minimise on hover is the accent on a 10% accent fill.
    // Neither has a fill when not hovered, and both then draw the glyph in textSecondary.
    const Row rows[] = {
        { WindowButton::closeButton, true, ThemePalette::closeHover, juce::Colours::white },
        { WindowButton::closeButton, false, {}, ThemePalette::textSecondary },
        { WindowButton::minimiseButton, true, lusko.withAlpha (0.1f), lusko },
        { WindowButton::minimiseButton, false, {}, ThemePalette::textSecondary },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.kind) + (row.over ? " over" : " normal"));
        WindowButton button (row.kind);
        button.setColour (accentColourId, lusko);
        EXPECT_EQ (button.getName(), "win");
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 21, 21));
        // Window buttons never take keyboard focus.
        EXPECT_FALSE (button.getWantsKeyboardFocus());

        const auto image = paintAs (button, row.over ? juce::Button::buttonOver : juce::Button::buttonNormal);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (4, 4), asStored (row.fill)));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 10), row.glyph, 10));
    }
}

TEST (WindowButtons, MaximiseGlyphIsASquare)
{
    WindowButton button (WindowButton::maximiseButton);
    const auto image = paintAs (button, juce::Button::buttonNormal);
    const auto glyph = findInkBounds (image, { 3, 3, 15, 15 });
    EXPECT_NEAR (glyph.getWidth(), glyph.getHeight(), 1);
    EXPECT_NEAR (glyph.getWidth(), 10, 1); // 7.6 plus a 1.5 stroke
    // The centre pixel is empty: the square is stroked, not filled.
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0) << "hollow";
}

TEST (MenuIconButton, ThreeLinesAndHoverOutline)
{
    MenuIconButton button;
    EXPECT_EQ (button.getName(), "menu");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 44, 44));

    const auto normal = paintAs (button, juce::Button::buttonNormal);
    // Each 1.6 px line straddles two pixel rows: y - 1 and y.
    for (const auto y : { 17, 22, 27 })
    {
        const auto line = normal.getPixelAt (22, y);
        EXPECT_TRUE (coloursMatch (line.withAlpha (1.0f), ThemePalette::textPrimary, 4)) << y;
        EXPECT_GT (line.getAlpha(), 0x99) << y;
    }
    // y 19 lies between the first line (rows 16 and 17) and the second (rows 21 and 22).
    EXPECT_EQ (normal.getPixelAt (22, 19).getAlpha(), 0);
    // The left edge at x 0 carries the outline even when not hovered.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (0, 22), asStored (ThemePalette::divider), 8));

    const auto over = paintAs (button, juce::Button::buttonOver);
    EXPECT_GT (over.getPixelAt (0, 22).getAlpha(), normal.getPixelAt (0, 22).getAlpha());
    // Hover fills the inside with hoverFill.
    EXPECT_TRUE (coloursMatch (over.getPixelAt (8, 22), asStored (ThemePalette::hoverFill)));
}

TEST (DirButton, LongPathIsCutBeforeTheChevronAndHoverBrightens)
{
    DirButton button;
    EXPECT_EQ (button.getName(), "dir");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 210, 27));
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    RepaintCounter repaints (button);
    button.setText ("/home/someone/Music/Synth presets/Lusko/Very long folder name that cannot fit");
    button.setText ("/home/someone/Music/Synth presets/Lusko/Very long folder name that cannot fit");
    // Setting the same text twice still repaints twice.
    EXPECT_EQ (repaints.getCount(), 2);

    // Flattening onto the window colour gives an opaque background to measure ink against.
    const auto normal = flattenOnto (paintAs (button, juce::Button::buttonNormal), ThemePalette::window);
    const auto background = normal.getPixelAt (100, 3);
    // The text box lies between the folder icon's 26 px and the chevron's last 22 px.
    const auto text = findInkBounds (normal, { 26, 3, 210 - 26 - 22, 21 }, background);
    EXPECT_GE (text.getX(), 29);
    // The text ends by x 184, where the chevron area starts. If it ended more than 14 px short of
    // that, it would have been cut too early.
    EXPECT_LE (text.getRight(), 210 - 27 + 1);
    EXPECT_GT (text.getRight(), 210 - 27 - 14) << "cut with an ellipsis near the end of its box";
    EXPECT_GT (countInk (normal, { 210 - 20, 7, 12, 12 }, background), 5) << "chevron";

    // The folder icon's left edge runs down x 10.6, a full pixel at x 10.
    EXPECT_TRUE (coloursMatch (normal.getPixelAt (10, 13), ThemePalette::textMuted, 6));
    const auto over = flattenOnto (paintAs (button, juce::Button::buttonOver), ThemePalette::window);
    // Hover brightens the icon from textMuted to textPrimary.
    EXPECT_TRUE (coloursMatch (over.getPixelAt (10, 13), ThemePalette::textPrimary, 6));
}

TEST (LineIcons, GridPointsScaleIntoTheTarget)
{
    const juce::Rectangle<float> area (10.0f, 20.0f, 48.0f, 24.0f);
    struct Row
    {
        float gx, gy, x, y;
    };
    // The 24 x 24 grid maps onto 48 x 24 at (10, 20), so x doubles and y stays the same. For
    // example, (12, 6) lands at (10 + 24, 20 + 6) = (34, 26).
    const Row rows[] = { { 0, 0, 10, 20 }, { 24, 24, 58, 44 }, { 12, 6, 34, 26 }, { 6, 18, 22, 38 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.gx) + ", " + juce::String (row.gy));
        EXPECT_EQ (iconPoint (area, row.gx, row.gy), juce::Point<float> (row.x, row.y));
    }
}

TEST (LineIcons, IconsDrawInsideTheirTarget)
{
    using Draw = void (*) (juce::Graphics&, juce::Rectangle<float>, float);
    const std::pair<const char*, Draw> icons[] = { { "clear", drawClearIcon }, { "search", drawSearchIcon },
                                                   { "chevron", drawChevronIcon }, { "folder", drawFolderIcon } };
    for (const auto& [name, draw] : icons)
    {
        SCOPED_TRACE (name);
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            draw (g, { 16.0f, 16.0f, 24.0f, 24.0f }, 1.5f);
        }
        const auto ink = findInkBounds (image, image.getBounds());
        EXPECT_FALSE (ink.isEmpty());
        // The ink may reach 1 px past the 24 px target on each side, for half the 1.5 px stroke
        // and antialiasing.
        EXPECT_TRUE (juce::Rectangle<int> (15, 15, 26, 26).contains (ink));
    }
}

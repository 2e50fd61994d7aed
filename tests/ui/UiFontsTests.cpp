/*
 * Checks the program's fonts. Weights pick the four embedded faces, and each weight draws heavier
 * than the one before. Sizes are given in points, and the monospace font falls back to a face that
 * exists. Italics slant without changing height, kerning or advance width, and fonts asked for by
 * name through findTypefaceForFont resolve to faces that draw. The helpers draw white text into a
 * transparent image and measure it as an ink count, summed alpha or a top-versus-bottom slant. The
 * last test hides every installed font and works only if nothing in its process read the font list
 * first.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/UiFonts.h"

#include "support/TestPaths.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// White text on a transparent image: the ink it leaves.
juce::Image drawText (const juce::Font& font, const juce::String& text, int width = 240, int height = 40)
{
    // Cleared to transparent, so any alpha in the image comes from the drawn text.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // Inset 4 px and without ellipsis, so the text is drawn as it is and only clipped at the edge.
    g.drawText (text, 4, 0, width - 8, height, juce::Justification::centredLeft, false);
    return image;
}

int inkOf (const juce::Font& font, const juce::String& text = "Pelmora 123")
{
    return countInk (drawText (font, text), { 0, 0, 240, 40 });
}

// Summed coverage of the ink: a heavier weight covers more.
double coverageOf (const juce::Font& font)
{
    const auto image = drawText (font, "Hamburgefonstiv", 400, 60);
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

// Mean x of the ink in the upper and the lower half of a tall glyph: a slant
// puts the top to the right of the bottom.
float slantOf (const juce::Font& font)
{
    const auto image = drawText (font, "l", 60, 60);
    double sums[2] = { 0, 0 };
    int counts[2] = { 0, 0 };
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 128)
            {
                const auto half = y < 30 ? 0 : 1;
                sums[half] += x;
                ++counts[half];
            }
    // If either half has no ink, the result is 0. A font that draws nothing therefore reads as
    // upright and fails every slant check.
    if (counts[0] == 0 || counts[1] == 0)
        return 0.0f;
    // Top mean x minus bottom mean x: for example, 31.0 − 29.0 gives 2.0, which passes the italic
    // check's 1.5.
    return (float) (sums[0] / counts[0] - sums[1] / counts[1]);
}
} // namespace

TEST (UiFonts, WeightsMapToTheFourEmbeddedFaces)
{
    struct Row
    {
        int weight;
        const char* style;
    };
    // Weights outside 0 to 3 (−1 and 7) fall back to the Regular face.
    const Row rows[] = { { -1, "Regular" }, { 0, "Regular" }, { 1, "Medium" }, { 2, "SemiBold" }, { 3, "Bold" }, { 7, "Regular" } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.weight);
        const auto face = getUiTypeface (row.weight);
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Jost");
        EXPECT_EQ (face->getStyle(), row.style);
    }

    // Created once and shared.
    EXPECT_EQ (getUiTypeface (UiWeight::Bold).get(), getUiTypeface (UiWeight::Bold).get());
    EXPECT_NE (getUiTypeface (UiWeight::Medium).get(), getUiTypeface (UiWeight::SemiBold).get());
}

// The platform may know the four faces by other names than the program does;
// each weight must still draw with its own outlines.
TEST (UiFonts, EachWeightDrawsHeavierThanTheOneBefore)
{
    double previous = 0.0;
    for (const auto weight : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (weight);
        const auto coverage = coverageOf (makeUiFont (24.0f, weight));
        // Each weight needs at least 5 % more coverage than the one before. The first is compared
        // with 0, so it needs only some ink.
        EXPECT_GT (coverage, previous * 1.05);
        previous = coverage;
    }
}

TEST (UiFonts, UiFontIsSizedByPointHeight)
{
    for (const auto weight : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (weight);
        const auto font = makeUiFont (12.5f, weight);
        const auto face = getUiTypeface (weight);
        EXPECT_EQ (font.getTypefacePtr().get(), face.get());
        // The font height is the point size divided by the face's height-to-points factor: with a
        // factor of 0.8, 12.5 pt would give a height of 15.625.
        EXPECT_NEAR (font.getHeight(), 12.5f / face->getHeightToPointsFactor(), 1.0e-4f);
        EXPECT_GT (inkOf (font), 50);
    }
}

TEST (UiFonts, MonoFontIsThePlexFaceOrADrawableFallback)
{
    const auto font = makeMonoFont (10.5f);
    const auto face = font.getTypefacePtr();
    ASSERT_NE (face, nullptr);
    EXPECT_NEAR (font.getHeight(), 10.5f / face->getHeightToPointsFactor(), 1.0e-4f);

    // The expected name depends on the machine: the monospace family when it is installed,
    // otherwise any named fallback.
    if (juce::Font::findAllTypefaceNames().contains (monoFamilyName))
        EXPECT_EQ (face->getName(), monoFamilyName);
    else
        EXPECT_TRUE (face->getName().isNotEmpty()) << "a missing face must fall back to one that exists";

    EXPECT_GT (inkOf (font), 50);
}

TEST (UiFonts, ItalicIsSlantedAndKeepsSizeAndSpacing)
{
    // A non-zero kerning is set so that the italic font can show it is kept.
    const auto upright = makeUiFont (30.0f, UiWeight::Regular).withExtraKerningFactor (0.1f);
    const auto italic = makeItalicFont (upright);

    EXPECT_TRUE (italic.isItalic());
    EXPECT_FALSE (italic.isBold());
    EXPECT_FLOAT_EQ (italic.getHeight(), upright.getHeight());
    EXPECT_FLOAT_EQ (italic.getExtraKerningFactor(), upright.getExtraKerningFactor());
    // Equal widths show that the slant leaves advances alone, so italic text lays out exactly as
    // upright text does.
    EXPECT_FLOAT_EQ (italic.getStringWidthFloat ("empty"), upright.getStringWidthFloat ("empty"));

    EXPECT_NEAR (slantOf (upright), 0.0f, 0.5f);
    EXPECT_GT (slantOf (italic), 1.5f);

    // Applying italic to an italic font leaves it italic.
    EXPECT_TRUE (makeItalicFont (makeItalicFont (upright)).isItalic());
    EXPECT_GT (inkOf (makeItalicFont (makeMonoFont (12.0f))), 50);
}

TEST (UiFonts, FontsAskedForByNameResolveToFacesThatDraw)
{
    const auto jostRegular = getUiTypeface (UiWeight::Regular);
    const auto jostBold = getUiTypeface (UiWeight::Bold);
    // The monospace face falls back to the machine's; only a machine without
    // a single monospaced face ends up in Jost.
    const juce::Font machineMono (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::plain);
    // The machine counts as having a monospaced face if JUCE's default monospaced lookup names one
    // or if the program's mono family is installed.
    const auto hasMonospacedFace = juce::Font::getDefaultTypefaceForFont (machineMono)->getName().isNotEmpty()
                                   || juce::Font::findAllTypefaceNames().contains (monoFamilyName);

    struct Row
    {
        const char* what;
        juce::Font font;
        juce::Typeface* expected; // null: any face but Jost
    };
    // Fonts with no family name must resolve to the embedded faces. Bold picks Bold, and italic
    // picks the Regular face, not a slanted one.
    const Row rows[] = {
        { "plain default font", juce::Font (14.0f), jostRegular.get() },
        { "bold default font", juce::Font (14.0f, juce::Font::bold), jostBold.get() },
        { "italic default font", juce::Font (14.0f, juce::Font::italic), jostRegular.get() },
        { "Jost Medium by name", juce::Font ("Jost", "Medium", 14.0f), getUiTypeface (UiWeight::Medium).get() },
        { "Jost SemiBold by name", juce::Font ("Jost", "SemiBold", 14.0f), getUiTypeface (UiWeight::SemiBold).get() },
        { "Jost Bold by name", juce::Font ("Jost", "Bold", 14.0f), jostBold.get() },
        { "the monospace face", juce::Font (monoFamilyName, "Regular", 14.0f), hasMonospacedFace ? nullptr : jostRegular.get() },
        { "a family no machine has", juce::Font ("No Such Family Here", "Regular", 14.0f), jostRegular.get() },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The same lookup the program's look and feel uses for fonts given by name.
        const auto face = findTypefaceForFont (row.font);
        ASSERT_NE (face, nullptr);
        if (row.expected != nullptr)
            EXPECT_EQ (face.get(), row.expected);
        else
            EXPECT_NE (face->getName(), "Jost");

        // Whatever face is chosen must leave ink at 16 px.
        EXPECT_GT (inkOf (juce::Font (face).withHeight (16.0f)), 50);
    }
}

TEST (UiFonts, RestyledJostStaysJostAndSlantsForItalic)
{
    // A style change drops the font's face; it comes back by name.
    auto font = makeUiFont (20.0f, UiWeight::Regular);
    font.setStyleFlags (juce::Font::italic);
    // The family name survives the style change, and the face is looked up again by that name.
    ASSERT_EQ (font.getTypefaceName(), "Jost");

    const auto face = findTypefaceForFont (font);
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Jost");
    // The face found by name for an italic font has to be an italic style and has to draw slanted.
    EXPECT_TRUE (face->getStyle().contains ("Italic"));
    EXPECT_GT (slantOf (juce::Font (face).withHeight (40.0f)), 1.5f);
}

// Plays a machine without a single installed font. The machine's font list is
// read once per process, so this holds only when nothing read it before
// (CTest runs each test in a process of its own).
TEST (UiFonts, EveryTextDrawsOnAMachineWithoutFonts)
{
#if JUCE_WINDOWS
    // Skips the test on Windows, where a font path cannot hide the system's fonts from one
    // process.
    GTEST_SKIP() << "Windows' fonts come from the system, and no font path hides them from one process";
#else
    TemporaryFolder emptyFontFolder;
    ::setenv ("JUCE_FONT_PATH", emptyFontFolder.getFile().getFullPathName().toRawUTF8(), 1);
    // Read while the path is empty and then kept for the process, so unsetting the path at once
    // leaves the empty list in force.
    const auto installed = juce::Font::findAllTypefaceNames();
    ::unsetenv ("JUCE_FONT_PATH");
    // A non-empty list means an earlier read was cached, and the empty-machine case can't be set
    // up here.
    if (! installed.isEmpty())
        GTEST_SKIP() << "the machine's fonts were read before this test";

    // Every route the program takes to a font is tried below: mono, italic mono, a UI weight, the
    // alert font and look-and-feel lookups by default, mono and unknown-style names.
    PelmoraLookAndFeel lookAndFeel;
    EXPECT_GT (inkOf (makeMonoFont (12.0f)), 50);
    EXPECT_GT (inkOf (makeItalicFont (makeMonoFont (12.0f))), 50);
    EXPECT_GT (inkOf (makeUiFont (12.0f, UiWeight::Medium)), 50);
    EXPECT_GT (inkOf (lookAndFeel.getAlertWindowFont()), 50);
    EXPECT_GT (inkOf (juce::Font (lookAndFeel.getTypefaceForFont (juce::Font (14.0f))).withHeight (14.0f)), 50);
    EXPECT_GT (inkOf (juce::Font (lookAndFeel.getTypefaceForFont (juce::Font (monoFamilyName, "Italic", 14.0f))).withHeight (14.0f)), 50);
    // Style flags 0 ask for the plain style.
    EXPECT_GT (inkOf (juce::Font (lookAndFeel.getTypefaceForFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, 0))).withHeight (14.0f)), 50);
#endif
}

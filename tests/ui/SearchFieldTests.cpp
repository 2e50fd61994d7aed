/*
 * Tests SearchField, a text editor inside a box with a magnifier region on the left and a clear
 * icon on the right, by typing, sending key presses and mouse releases, and painting the field
 * into images. The fixture counts onTextChanged calls. Each step that edits the text runs the
 * message loop before checking, because the change arrives as a posted message. In the expected
 * numbers, the 220 × 30 field places its editor from x 31 with 9 px spare on the right, and takes
 * 18 more px for the clear icon while there is text.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/SearchField.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
// The editor reports typed changes through a posted message.
void deliverMessages()
{
    // Runs the loop for 20 ms so that the posted change message reaches onTextChanged before the
    // test reads the counter.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

struct SearchFieldFixture : ::testing::Test
{
    SearchFieldFixture()
    {
        field.onTextChanged = [this] { ++changes; };
    }

    // Measures ink against the sunken colour inside the clear button's bounds; zero means the icon
    // is not drawn.
    int clearIconInk() { return countInk (paintToImage (field), field.getClearButtonBounds(), ThemePalette::sunken); }

    void type (const juce::String& text)
    {
        field.editor.insertTextAtCaret (text);
        deliverMessages();
    }

    SearchField field;
    int changes = 0;
};
} // namespace

TEST_F (SearchFieldFixture, SetUp)
{
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> (0, 0, 220, 30));
    // An empty field leaves the editor 220 − 31 − 9 = 180 px wide.
    EXPECT_EQ (field.editor.getBounds(), juce::Rectangle<int> (31, 0, 220 - 31 - 9, 30));
    EXPECT_TRUE (field.editor.isVisible());
    EXPECT_FALSE (field.editor.isMultiLine());
    EXPECT_FALSE (field.editor.getReturnKeyStartsNewLine());
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::textColourId), ThemePalette::textPrimary);
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (field.editor.getLeftIndent(), 0);
    EXPECT_EQ (field.editor.getTopIndent(), 6);
    EXPECT_EQ (field.editor.getBorder(), juce::BorderSize<int> (0));
    // The 12 px icon sits 21 px in from the right edge at x 199, and is centred vertically because
    // 9 + 12 + 9 = 30.
    EXPECT_EQ (field.getClearButtonBounds(), juce::Rectangle<int> (220 - 21, 9, 12, 12));

    field.setPlaceholder ("Filter...");
    EXPECT_EQ (field.editor.getTextToShowWhenEmpty(), "Filter...");
}

TEST_F (SearchFieldFixture, TypingShowsTheClearIconAndNarrowsTheEditor)
{
    EXPECT_FALSE (field.hasText());
    EXPECT_EQ (clearIconInk(), 0);

    type ("b");
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (field.hasText());
    EXPECT_EQ (field.getText(), "b");
    // With text present, the editor gives up 18 px for the icon: 180 − 18 = 162.
    EXPECT_EQ (field.editor.getWidth(), 220 - 31 - 9 - 18);
    EXPECT_GT (clearIconInk(), 5);

    type ("a");
    EXPECT_EQ (changes, 2);
    EXPECT_EQ (field.getText(), "ba");
}

TEST_F (SearchFieldFixture, KeysTypeIntoTheFieldAndReturnStartsNoLine)
{
    for (const auto c : { 'p', 'a', 'd' })
        EXPECT_TRUE (field.editor.keyPressed (juce::KeyPress (c, {}, (juce::juce_wchar) c)));
    // The field is single-line, so Return adds no newline and the text stays "pad".
    field.editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    deliverMessages();

    EXPECT_EQ (field.getText(), "pad");
    EXPECT_GE (changes, 1);
    EXPECT_EQ (field.editor.getWidth(), 220 - 31 - 9 - 18) << "laid out again for the clear button";
}

TEST_F (SearchFieldFixture, ClickingTheClearIconEmptiesTheFieldOnce)
{
    type ("bass");
    changes = 0;

    // A release elsewhere in the field does nothing.
    field.mouseUp (makeMouseEvent (field, { 20.0f, 15.0f }));
    EXPECT_EQ (field.getText(), "bass");

    field.mouseUp (makeMouseEvent (field, field.getClearButtonBounds().getCentre().toFloat()));
    deliverMessages();
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (field.hasText());
    // Once the text is cleared, the editor widens back to 180 px and the icon is no longer
    // painted.
    EXPECT_EQ (field.editor.getWidth(), 220 - 31 - 9);
    EXPECT_EQ (clearIconInk(), 0);

    // Nothing to clear: a release on the empty spot does nothing.
    field.mouseUp (makeMouseEvent (field, field.getClearButtonBounds().getCentre().toFloat()));
    EXPECT_EQ (changes, 1);
}

TEST_F (SearchFieldFixture, SelectionColourFollowsTheAccent)
{
    PelmoraLookAndFeel lookAndFeel;
    juce::Component parent;
    parent.setLookAndFeel (&lookAndFeel);
    parent.addAndMakeVisible (field);
    // The highlight colour comes from the parent's look and feel, as its accent at 15% alpha.
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::highlightColourId), ThemePalette::accent.withAlpha (0.15f));

    lookAndFeel.setAccentColour (juce::Colour (0xff998a78));
    // The new accent reaches the editor only after the look-and-feel change is sent down the tree.
    parent.sendLookAndFeelChange();
    EXPECT_EQ (field.editor.findColour (juce::TextEditor::highlightColourId), juce::Colour (0xff998a78).withAlpha (0.15f));

    // The field outlives these locals as a fixture member, so it is detached and the look and feel
    // is cleared before they are destroyed.
    parent.removeChildComponent (&field);
    parent.setLookAndFeel (nullptr);
}

TEST_F (SearchFieldFixture, FocusTurnsTheOutlineToTheAccentAndBrightensTheMagnifier)
{
    if (! DesktopHost::isAvailable())
        GTEST_SKIP() << "needs a display";

    field.setColour (accentColourId, juce::Colour (0xffff0000));
    const auto unfocused = paintToImage (field);

    DesktopHost host (field);
    // Focus needs a real window, so the test is skipped where the display does not grant it.
    field.editor.grabKeyboardFocus();
    if (! field.editor.hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";
    const auto focused = paintToImage (field);

    // Pixel (110, 0) lies on the top edge at mid-width, so it shows the outline colour: red here,
    // because the accent colour was set to red.
    const auto top = focused.getPixelAt (110, 0);
    EXPECT_GT (top.getRed(), 0x80);
    EXPECT_LT (top.getGreen(), 0x30);
    EXPECT_LT (unfocused.getPixelAt (110, 0).getRed(), 0x80);

    const auto brightness = [] (const juce::Image& image)
    {
        float most = 0.0f;
        // Scans the 14 × 14 magnifier region for its brightest pixel, weighted by alpha. The
        // lambda returns false so that it only visits pixels and counts none.
        countPixels (image, { 9, 8, 14, 14 }, [&] (juce::Colour c) {
            most = juce::jmax (most, c.getBrightness() * c.getFloatAlpha());
            return false;
        });
        return most;
    };
    EXPECT_GT (brightness (focused), brightness (unfocused) + 0.05f);

    field.editor.giveAwayKeyboardFocus();
}

/*
 * Checks the pane's header layout numbers, its title and count texts, and what it paints for each
 * connection and loading state, for the selection, the drop highlight, the row columns and hostile
 * names. Most tests paint a 460 by 600 pane into an image. They then count pixels near theme
 * colours inside rectangles built from the constants below: the list starts at y 120, its rows are
 * 36 pixels high, and it is inset by one pixel. PaintFixture gives both panes the program's
 * look-and-feel and detaches it again; useModel swaps the accent and tells both panes.
 */
#include "ui/PelmoraLookAndFeel.h"
#include "ui/PresetPane.h"
#include "ui/PresetRowPainter.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

#include "support/PresetPaneFixtures.h"
#include "support/WidgetProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr int width = 460;
constexpr int height = 600;
// These must match the layout at height 600, where the list is (1, 120, 458, 474).
constexpr int listTop = 120;
constexpr int rowHeight = 36;

// A pane in one model's accent, as the program's look and feel gives it.
struct PaintFixture : ::testing::Test
{
    PaintFixture()
    {
        for (auto* pane : { &library, &device })
        {
            pane->setLookAndFeel (&look);
            preparePane (*pane, getTolvane(), width, height);
        }
    }
    ~PaintFixture() override
    {
        for (auto* pane : { &library, &device })
            pane->setLookAndFeel (nullptr);
    }

    void useModel (const ModelDescriptor& model)
    {
        look.setAccentColour (juce::Colour (model.colour));
        for (auto* pane : { &library, &device })
        {
            // The look change makes the panes pick up the new accent before the model changes
            // their title.
            pane->sendLookAndFeelChange();
            pane->setDeviceModel (model);
        }
    }

    // Read from the look rather than the model, so it follows the last useModel call.
    juce::Colour accent() const { return look.findColour (accentColourId); }

    // A row in pane coordinates: for example, row 1 spans y 156 to 192 and x 1 to 459.
    static juce::Rectangle<int> rowArea (int row) { return { 1, listTop + row * rowHeight, width - 2, rowHeight }; }
    // At x 230 and y 120 + 240 - 30 = 330: the centre of the list body, raised by 30.
    static juce::Point<int> ringCentre() { return { width / 2, listTop + (height - listTop) / 2 - 30 }; }

    PelmoraLookAndFeel look;
    PresetPane library { PresetPane::Kind::Library };
    PresetPane device { PresetPane::Kind::Device };
};

bool isNear (juce::Colour pixel, juce::Colour colour, int tolerance = 40)
{
    // Both alphas are forced to 255, so only the RGB values are compared.
    return coloursMatch (pixel.withAlpha ((juce::uint8) 255), colour.withAlpha ((juce::uint8) 255), tolerance);
}

int countColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    return countPixels (image, area, [&] (juce::Colour c) { return isNear (c, colour, tolerance); });
}
} // namespace

TEST (PresetPaneLayout, HeaderRowsAndListFollowTheHeight)
{
    struct Case
    {
        int h;
        juce::Rectangle<int> title, count, filter, list;
    };
    // At height 600 the title spans y 13 to 40, the count 51 to 67, the filter 78 to 108, and the
    // list 120 to 594, six pixels short of the bottom. At 127 that leaves a list of 1 pixel, and
    // at 125 a list of 0. At 100 the filter shrinks to 22 pixels and the list starts at 100. At 30
    // the title shrinks to 17 pixels, and at 0 every row collapses.
    const Case cases[] = {
        { 600, { 14, 13, 432, 27 }, { 14, 51, 432, 16 }, { 14, 78, 432, 30 }, { 1, 120, 458, 474 } },
        { 100, { 14, 13, 432, 27 }, { 14, 51, 432, 16 }, { 14, 78, 432, 22 }, { 1, 100, 458, 0 } },
        { 125, { 14, 13, 432, 27 }, { 14, 51, 432, 16 }, { 14, 78, 432, 30 }, { 1, 120, 458, 0 } },
        { 127, { 14, 13, 432, 27 }, { 14, 51, 432, 16 }, { 14, 78, 432, 30 }, { 1, 120, 458, 1 } },
        { 30, { 14, 13, 432, 17 }, { 14, 30, 432, 0 }, { 14, 30, 432, 0 }, { 1, 30, 458, 0 } },
        { 0, { 14, 0, 432, 0 }, { 14, 0, 432, 0 }, { 14, 0, 432, 0 }, { 1, 0, 458, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.h);
        PresetPane pane (PresetPane::Kind::Library);
        pane.setSize (width, c.h);
        const auto layout = pane.getHeaderLayout();
        EXPECT_EQ (layout.titleRow, c.title);
        EXPECT_EQ (layout.countRow, c.count);
        EXPECT_EQ (layout.filterRow, c.filter);
        EXPECT_EQ (layout.list, c.list);
        EXPECT_EQ (pane.list.getBounds(), c.list);
    }
}

TEST (PresetPaneLayout, FilterRowEndsAtTheCategoryColumn)
{
    PresetPane pane (PresetPane::Kind::Library);
    pane.setSize (width, height);
    const auto content = pane.getListContentWidth();
    // The list's x of 1 plus its content width, less the 14 pixel right margin.
    const auto right = 1 + content - 14;
    EXPECT_EQ (pane.categoryBox.getRight(), right);
    EXPECT_EQ (pane.categoryBox.getWidth(), PresetPane::getCategoryFilterWidth (content));
    EXPECT_EQ (pane.searchField.getX(), 14);
    EXPECT_EQ (pane.searchField.getRight() + 10, pane.categoryBox.getX());
    // The folder button is 210 pixels wide, aligned right at the 14 pixel margin: x = 460 - 14 -
    // 210 = 236.
    EXPECT_EQ (pane.dirButton.getBounds(), juce::Rectangle<int> (width - 14 - 210, 13, 210, 27));

    // The category width is held within bounds: 100 gives 110, 500 gives 140 and 1000 gives 160.
    for (const auto& [w, expected] : { std::pair { 100, 110 }, std::pair { 500, 140 }, std::pair { 1000, 160 } })
        EXPECT_EQ (PresetPane::getCategoryFilterWidth (w), expected) << w;
}

TEST_F (PaintFixture, TitleAndCountLine)
{
    library.setLibraryPresets (makeLibrary (6));
    EXPECT_EQ (library.getTitleText(), "Library");
    EXPECT_EQ (library.getCountText(), "6 presets for this Device");
    filterBy (library, "   ");
    // Blank text matches every row, yet the count line still reads as filtered.
    EXPECT_EQ (library.getCountText(), "6 of 6 presets for this Device") << "the count line does not trim";
    filterBy (library, "Preset 1");
    EXPECT_EQ (library.getCountText(), "1 of 6 presets for this Device");
    filterBy (library, "");
    // Id 3 selects category index 1, which leaves one of the six presets.
    library.categoryBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (library.getCountText(), "1 of 6 presets for this Device");

    // Slots 1 to 5 are empty, so the count is "5 free".
    device.setDeviceSlots (makeSlots (360, [] (int s) { return s > 5; }));
    struct Case
    {
        ConnectionState state;
        bool loading;
        const char* title;
        const char* count;
    };
    // Loading leaves both texts alone. State 2 keeps the model name but reports "not responding",
    // and state 0 falls back to "Device" and "offline".
    const Case cases[] = { { 1, false, "Tolvane", "5 free" }, { 1, true, "Tolvane", "5 free" },
                           { 2, false, "Tolvane", "not responding" }, { 0, false, "Device", "offline" } };
    for (const auto& c : cases)
    {
        device.setConnectionState (c.state);
        device.setLoading (c.loading);
        EXPECT_EQ (device.getTitleText(), c.title);
        EXPECT_EQ (device.getCountText(), c.count);
    }
}

TEST_F (PaintFixture, DeviceBodyShowsEachState)
{
    const auto centre = ringCentre();
    // The ring box is 80 by 80 around the centre; the text band starts 36 pixels below the centre
    // and is 70 pixels tall.
    const auto ring = juce::Rectangle<int> (centre.x - 40, centre.y - 40, 80, 80);
    const auto texts = juce::Rectangle<int> (0, ringCentre().y + 36, width, 70);
    const auto warningInk = [&] (const juce::Image& image) { return countColour (image, ring, ThemePalette::warning, 30); };

    device.setConnectionState (0);
    auto image = paintToImage (device);
    EXPECT_EQ (warningInk (image), 0);
    // The plug is drawn in the muted text colour, in a 20 by 30 box at the centre.
    EXPECT_GT (countColour (image, ring.withSizeKeepingCentre (20, 30), ThemePalette::textMuted, 30), 10) << "the plug";
    EXPECT_GT (countInk (image, texts, ThemePalette::surface), 100) << "title and detail";

    device.setConnectionState (2);
    image = paintToImage (device);
    EXPECT_GT (warningInk (image), 20) << "the exclamation mark";

    device.setConnectionState (1);
    device.setLoading (true);
    // The upper-right box covers twelve to three o'clock and the lower-left box six to nine.
    const auto upperRight = juce::Rectangle<int> (centre.x, centre.y - 40, 40, 40);
    const auto lowerLeft = juce::Rectangle<int> (centre.x - 40, centre.y, 40, 40);
    image = paintToImage (device);
    EXPECT_GT (countColour (image, upperRight, accent(), 30), 10) << "the arc starts at twelve o'clock";
    EXPECT_EQ (countColour (image, lowerLeft, accent(), 30), 0);

    // An angle of pi turns the arc half a turn, into the lower-left quadrant and out of the upper
    // right.
    device.spinnerAngle = juce::MathConstants<float>::pi;
    image = paintToImage (device);
    EXPECT_GT (countColour (image, lowerLeft, accent(), 30), 10) << "and turns with the angle";
    EXPECT_EQ (countColour (image, upperRight, accent(), 30), 0);

    device.setLoading (false);
    device.setDeviceSlots ({});
    image = paintToImage (device);
    // With an empty slot list the pane is connected but has no rows, so it shows a notice in the
    // text band instead.
    EXPECT_GT (countInk (image, texts, ThemePalette::surface), 100) << "connected without names: a notice, no free rows";

    device.setDeviceSlots (makeSlots (360, [] (int s) { return s > 100; }));
    image = paintToImage (device);
    // Slots above 100 are filled and the list fills the body, so no ink of the state drawings
    // appears in the ring box.
    EXPECT_EQ (countInk (image, ring, ThemePalette::surface), 0) << "connected: the body is the list";
}

TEST_F (PaintFixture, SelectionAndStateDotTakeTheAccent)
{
    for (const auto& model : { getTolvane(), getLusko() })
    {
        SCOPED_TRACE (model.name);
        useModel (model);
        device.setDeviceSlots (makeSlots (20, [] (int) { return true; }));
        device.list.selectRow (1);
        const auto image = paintToImage (device);
        // The pixel at x 1 and y = 120 + 36 + 18 = 174 is the left edge of row 1, where the
        // selection bar is drawn.
        const auto bar = image.getPixelAt (1, listTop + rowHeight + 18);
        EXPECT_TRUE (coloursMatch (bar, accent(), 3)) << bar.toDisplayString (true);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (1, listTop + 18), ThemePalette::surface, 3)) << "unselected row";
        const auto title = device.getHeaderLayout().titleRow;
        // The tight tolerance of 8 picks out the accent dot, right of the title's first 50 pixels.
        EXPECT_GT (countColour (image, title.withTrimmedLeft (50), accent(), 8), 10) << "the connected dot";
    }
}

TEST_F (PaintFixture, DropHighlightStandsInForTheSelection)
{
    device.setDeviceSlots (makeSlots (20, [] (int) { return true; }));
    device.list.selectRow (0);
    device.dragCount = 3;
    // A drag of three presets dropping at row 2 highlights rows 2, 3 and 4 in place of the real
    // selection on row 0.
    device.dropRow = 2;
    const auto image = paintToImage (device);
    const auto barAt = [&] (int row)
    {
        // The drop row's bar shows through its lightening.
        const auto bar = row == 2 ? accent().overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0x1f)) : accent();
        return coloursMatch (image.getPixelAt (1, rowArea (row).getCentreY()), bar, 3);
    };
    EXPECT_FALSE (barAt (0)) << "the real selection is hidden";
    EXPECT_FALSE (barAt (1));
    EXPECT_TRUE (barAt (2));
    EXPECT_TRUE (barAt (3));
    EXPECT_TRUE (barAt (4));
    EXPECT_FALSE (barAt (5));
    // Brightness is sampled at x 200, three pixels below each row's top, away from the bar.
    const auto shade = [&] (int row) { return image.getPixelAt (200, rowArea (row).getY() + 3).getBrightness(); };
    EXPECT_GT (shade (2), shade (3)) << "the drop row is lightened";

    // Row 19 lies below the 474 pixel list, which shows about thirteen rows, yet row 0's selection
    // bar is still hidden.
    device.dropRow = 19;
    const auto atEnd = paintToImage (device);
    EXPECT_TRUE (coloursMatch (atEnd.getPixelAt (1, rowArea (0).getCentreY()), ThemePalette::surface, 3)) << "drop rows out of view still hide the real selection";
}

TEST_F (PaintFixture, RowColumns)
{
    // The number is padded with zeros to the given digit count, but never cut: 1000 with 3 digits
    // stays "1000".
    EXPECT_EQ (PresetRowPainter::formatSlotNumber (7, 3), "007");
    EXPECT_EQ (PresetRowPainter::formatSlotNumber (7, 2), "07");
    EXPECT_EQ (PresetRowPainter::formatSlotNumber (360, 3), "360");
    EXPECT_EQ (PresetRowPainter::formatSlotNumber (1000, 3), "1000");

    // For a row 446 wide and 36 high: the slot column spans x 14 to 44, the name starts 11 pixels
    // later at 55, the category ends at 446 - 14 = 432, and a 10 pixel gap separates the name from
    // the category.
    const auto columns = PresetRowPainter::getColumns (true, 446, 36);
    EXPECT_EQ (columns.slot, juce::Rectangle<int> (14, 0, 30, 36));
    EXPECT_EQ (columns.name.getX(), 55);
    EXPECT_EQ (columns.category.getRight(), 446 - 14);
    EXPECT_EQ (columns.name.getRight() + 10, columns.category.getX());

    // A row only 20 pixels wide must still give no column a negative width.
    const auto narrow = PresetRowPainter::getColumns (true, 20, 36);
    for (const auto& r : { narrow.slot, narrow.name, narrow.category })
        EXPECT_GE (r.getWidth(), 0);
}

TEST_F (PaintFixture, NamesStayInTheirColumn)
{
    auto slots = makeSlots (3, [] (int) { return true; });
    slots.getReference (0).name = juce::String::repeatedString ("W", 24);
    slots.getReference (0).category = 99;   // out of range: no category text
    // Category -1 has no category text either.
    slots.getReference (1).category = -1;
    slots.getReference (2).category = 2;
    device.setDeviceSlots (slots);
    const auto image = paintToImage (device);
    const auto columns = PresetRowPainter::getColumns (true, device.getListContentWidth(), rowHeight);
    // The columns are row-relative, so they are moved by the list's x of 1 and the row's top.
    const auto categoryInk = [&] (int row) { return countInk (image, columns.category.translated (1, rowArea (row).getY()), ThemePalette::surface); };

    EXPECT_EQ (categoryInk (0), 0) << "the long name ends before the category column";
    EXPECT_EQ (categoryInk (1), 0);
    EXPECT_GT (categoryInk (2), 20);
    // Row 0 still shows its slot number, even though its name is long.
    EXPECT_GT (countInk (image, columns.slot.translated (1, rowArea (0).getY()), ThemePalette::surface), 20);
}

TEST_F (PaintFixture, LibraryRowsNameTheirFileWhenItDiffers)
{
    library.setLibraryPresets ({ makePreset ("017_Warm Pad", "Warm Pad", 3), makePreset ("Warm Pad", "Warm Pad", 3) });
    const auto image = paintToImage (library);
    const auto inkRight = [&] (int row)
    {
        const auto bounds = findInkBounds (image, rowArea (row).withWidth (300), ThemePalette::surface);
        return bounds.getRight();
    };
    // The preset name's width in the row font; 1 + 14 is the list's x plus the row margin.
    const auto nameWidth = juce::roundToInt (makeUiFont (13.5f, UiWeight::Regular).getStringWidthFloat ("Warm Pad"));
    // Only the first preset's file name differs from its name, so only its row carries the file
    // name after it, which adds more than 60 pixels.
    EXPECT_GT (inkRight (0), 1 + 14 + nameWidth + 60) << "name, then (017_Warm Pad.syx)";
    EXPECT_LE (inkRight (1), 1 + 14 + nameWidth + 2) << "the name alone";
}

TEST_F (PaintFixture, BadInputDrawsWithoutFault)
{
    juce::String everyByte, unprintable;
    // Twenty-three characters at code points 1, 12, 23 and so on up to 243.
    for (int c = 1; c < 256; c += 11)
        everyByte << juce::String::charToString ((juce::juce_wchar) c);
    for (int c = 1; c <= 24; ++c)
        unprintable << juce::String::charToString ((juce::juce_wchar) (c == 12 ? 0x7f : c));

    auto slots = makeEmptySlots (360);
    // Categories far outside the list, one of them negative.
    slots.getReference (0) = { 1, everyByte, 250 };
    slots.getReference (1) = { 2, unprintable, -40 };
    slots.getReference (2) = { 3, juce::String::repeatedString (" ", 24), 19 };
    device.setDeviceSlots (slots);
    library.setLibraryPresets ({ makePreset ("x", everyByte, 1000), makePreset ("y", unprintable, -2),
                                 makePreset ("z", " ", 0) });

    for (auto* pane : { &device, &library })
    {
        // A control character as the filter text, then an empty one, to rebuild with odd input.
        filterBy (*pane, juce::String::charToString ((juce::juce_wchar) 0x1f));
        filterBy (*pane, "");
        // Selects the last category in the box, then id 1, which again shows every row.
        pane->categoryBox.setSelectedId (pane->categoryBox.getItemId (pane->categoryBox.getNumItems() - 1),
                                         juce::sendNotificationSync);
        pane->categoryBox.setSelectedId (1, juce::sendNotificationSync);
        // Selects rows 0 to 2, so the hostile rows are drawn selected.
        pane->list.selectRangeOfRows (0, 2);
        const auto image = paintToImage (*pane);
        // Each row still reads: its slot number, or the name column starts where it should.
        for (int row = 0; row < 3; ++row)
            EXPECT_GT (countInk (image, rowArea (row).withWidth (60), ThemePalette::surface), 10) << row;
    }

    device.setDeviceSlots (makeEmptySlots (360));
    // All 360 slots are empty, so all of them count as free.
    EXPECT_EQ (device.getCountText(), "360 free");
    // The "empty" text sits in the name column, 50 pixels from the row's left edge.
    EXPECT_GT (countInk (paintToImage (device), rowArea (0).withTrimmedLeft (50).withWidth (60), ThemePalette::surface), 10)
        << "empty slots read \"empty\"";

    library.setLibraryPresets ({});
    library.setLibraryFolders ({}, {}, 0);
    EXPECT_EQ (library.getCountText(), "0 presets for this Device");
    // An empty library with no folders must paint; the image is not checked.
    paintToImage (library);
}

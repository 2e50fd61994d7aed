// Writes preset-pane-gallery.png into the build folder: both panes in their
// states, in each model's accent, with awkward names, for people to look at.

#include "ui/PelmoraLookAndFeel.h"
#include "ui/PresetPane.h"
#include "ui/ThemePalette.h"

#include "support/PresetPaneFixtures.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Each pane is painted at 460 by 420 pixels, with 20 pixel gaps, on a grid of four columns and
// three rows.
constexpr int paneWidth = 460;
constexpr int paneHeight = 420;
constexpr int gap = 20;

// The set covers a file name that differs from its preset name, a long name, category 30, and a
// preset with no category.
juce::Array<LibraryPreset> sampleLibrary()
{
    return { makePreset ("017_Warm Pad", "Warm Pad", 4), makePreset ("Glass Bells", "Glass Bells", 7),
             makePreset ("Bass Line", "Sub Bass", 1), makePreset ("Long", "A name that goes on and on", 30),
             makePreset ("Spadework", "Spadework", -1), makePreset ("Lead 2", "Lead 2", 2) };
}

// Names of any byte value, names with nothing printable, categories out of range.
juce::Array<DeviceSlot> awkwardSlots()
{
    // The predicate says which slot numbers hold a name, so every slot whose number is a multiple
    // of three is empty.
    auto slots = makeSlots (360, [] (int s) { return s % 3 != 0; });
    juce::String everyByte;
    // Builds 24 characters at code points 10, 20 and so on up to 240, covering control, printable
    // and Latin-1 characters.
    for (int c = 1; c <= 24; ++c)
        everyByte << juce::String::charToString ((juce::juce_wchar) (c * 10));
    slots.getReference (0).name = everyByte;
    // Twenty-four spaces: a name with nothing printable.
    slots.getReference (1).name = juce::String::repeatedString (" ", 24);
    slots.getReference (3).name = "\x01\x02\x03\x1f\x7f";
    // Slots 4 and 5 get categories 99 and -7, both outside the category list.
    slots.getReference (3).category = 99;
    slots.getReference (4).name = "WWWWWWWWWWWWWWWWWWWWWWWW";
    slots.getReference (4).category = -7;
    return slots;
}

// The saved state restores the origin and clip for the next pane; the clip keeps each pane inside
// its own cell.
void place (juce::Graphics& g, PresetPane& pane, int x, int y)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (x, y);
    g.reduceClipRegion (pane.getLocalBounds());
    // Renders the pane and its children straight into the image without putting anything on
    // screen.
    pane.paintEntireComponent (g, true);
}
} // namespace

TEST (PresetPaneGallery, WritesTheGallery)
{
    // One look-and-feel per model, each differing only in its accent colour.
    PelmoraLookAndFeel tolvaneLook, luskoLook;
    tolvaneLook.setAccentColour (juce::Colour (getTolvane().colour));
    luskoLook.setAccentColour (juce::Colour (getLusko().colour));

    // With four columns and three rows, the canvas is 4 × (460 + 20) + 20 = 1940 by 3 × (420 + 20)
    // + 20 = 1340 pixels.
    juce::Image image (juce::Image::ARGB, 4 * (paneWidth + gap) + gap, 3 * (paneHeight + gap) + gap, true);
    juce::Graphics g (image);
    g.fillAll (ThemePalette::window);

    // Gives the top-left corner of a cell; for example, at (1, 0) is (500, 20).
    const auto at = [] (int column, int row) { return juce::Point<int> (gap + column * (paneWidth + gap), gap + row * (paneHeight + gap)); };

    // Row 0 uses the Tolvane accent and row 1 the Lusko accent; the panes in row 2 get no
    // look-and-feel of their own.
    for (int accentRow = 0; accentRow < 2; ++accentRow)
    {
        auto& look = accentRow == 0 ? tolvaneLook : luskoLook;
        const auto model = accentRow == 0 ? getTolvane() : getLusko();

        PresetPane library (PresetPane::Kind::Library);
        library.setLookAndFeel (&look);
        preparePane (library, model, paneWidth, paneHeight);
        library.setLibraryFolders ({ "/home/user/Documents/Pelmora" }, "/home/user/Documents/Pelmora", 1);
        library.setLibraryPresets (sampleLibrary());
        library.list.selectRow (1);
        // Adds row 2 without scrolling and without deselecting row 1, so two library rows show as
        // selected.
        library.list.selectRow (2, true, false);
        place (g, library, at (0, accentRow).x, at (0, accentRow).y);

        PresetPane device (PresetPane::Kind::Device);
        device.setLookAndFeel (&look);
        preparePane (device, model, paneWidth, paneHeight);
        // The Tolvane row shows a regular slot pattern, and the Lusko row shows the awkward names.
        device.setDeviceSlots (accentRow == 0 ? makeSlots (360, [] (int s) { return s % 4 != 2; }) : awkwardSlots());
        device.list.selectRow (0);
        if (accentRow == 0)
        {
            // Paints the highlight for three presets dragged over row 4.
            device.dragCount = 3;
            device.dropRow = 4;
        }
        place (g, device, at (1, accentRow).x, at (1, accentRow).y);

        PresetPane offline (PresetPane::Kind::Device);
        offline.setLookAndFeel (&look);
        preparePane (offline, model, paneWidth, paneHeight);
        // State 0 paints the offline body, and state 2 the not-responding body.
        offline.setConnectionState (accentRow == 0 ? 0 : 2);
        place (g, offline, at (2, accentRow).x, at (2, accentRow).y);

        PresetPane loading (PresetPane::Kind::Device);
        loading.setLookAndFeel (&look);
        preparePane (loading, model, paneWidth, paneHeight);
        loading.setLoading (true);
        // A fixed spinner angle makes the image the same on every run.
        loading.spinnerAngle = 1.2f;
        place (g, loading, at (3, accentRow).x, at (3, accentRow).y);

        // Each pane drops its pointer to the look before it is destroyed at the end of the
        // iteration.
        for (auto* pane : { &library, &device, &offline, &loading })
            pane->setLookAndFeel (nullptr);
    }

    {
        PresetPane emptyLibrary (PresetPane::Kind::Library);
        preparePane (emptyLibrary, getTolvane(), paneWidth, paneHeight);
        // No folders and no presets: the empty library.
        emptyLibrary.setLibraryFolders ({}, {}, 0);
        place (g, emptyLibrary, at (0, 2).x, at (0, 2).y);

        PresetPane allEmpty (PresetPane::Kind::Device);
        preparePane (allEmpty, getTolvane(), paneWidth, paneHeight);
        allEmpty.setDeviceSlots (makeEmptySlots (360));
        place (g, allEmpty, at (1, 2).x, at (1, 2).y);

        PresetPane narrow (PresetPane::Kind::Library);
        // A 200 by 140 pane checks the header and rows when space is short.
        preparePane (narrow, getTolvane(), 200, 140);
        narrow.setLibraryPresets (sampleLibrary());
        place (g, narrow, at (2, 2).x, at (2, 2).y);

        PresetPane message (PresetPane::Kind::Device);
        preparePane (message, getTolvane(), paneWidth, paneHeight);
        message.setConnectionState (0);
        // A title and a detail message painted over the offline body.
        message.setDeviceMessage ("Tolvane is busy in another window", "Close the other Pelmora window to use this device here, or pick another port.");
        place (g, message, at (3, 2).x, at (3, 2).y);
    }

    const auto file = getTestOutputFolder().getChildFile ("preset-pane-gallery.png");
    // FileOutputStream appends to an existing file, so the old gallery is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

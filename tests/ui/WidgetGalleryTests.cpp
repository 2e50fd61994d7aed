// Writes widget-gallery.png into the build folder: every widget in its
// states, once in each model's accent colour, for people to look at.

#include "core/SupportedModels.h"
#include "ui/BrandHeaderComponent.h"
#include "ui/CapacityMeter.h"
#include "ui/CategoryFilterLookAndFeel.h"
#include "ui/ConnectionPill.h"
#include "ui/DirButton.h"
#include "ui/DragSelectListBox.h"
#include "ui/MenuIconButton.h"
#include "ui/PelmoraLookAndFeel.h"
#include "ui/SearchField.h"
#include "ui/StatusBar.h"
#include "ui/ThemePalette.h"
#include "ui/TransferRail.h"
#include "ui/UiFonts.h"
#include "ui/WindowButton.h"

#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Each model gets one column. The canvas is two columns plus 20 px wide, and each column keeps its
// content within columnWidth − 20.
constexpr int columnWidth = 760;

// Rows shaded the way a pane will: selected rows in the accent tint.
struct SampleRows final : juce::ListBoxModel
{
    // Twelve rows, though the gallery's list shows six of them.
    int getNumRows() override { return 12; }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        // The selection uses the accent at 0.15 alpha. lookAndFeel must be set before the list
        // paints, because this line dereferences it.
        if (selected)
        {
            g.setColour (lookAndFeel->findColour (accentColourId).withAlpha (0.15f));
            g.fillRect (0, 0, width, height);
        }
        g.setColour (ThemePalette::lineSubtle);
        // A 1 px rule along the bottom of each row.
        g.fillRect (0, height - 1, width, 1);
        g.setColour (ThemePalette::textMuted);
        g.setFont (makeMonoFont (10.5f));
        // Row 0 is shown as "001".
        g.drawText (juce::String::formatted ("%03d", row + 1), 12, 0, 40, height, juce::Justification::centredLeft);
        g.setColour (ThemePalette::textPrimary);
        g.setFont (makeUiFont (13.5f, UiWeight::Regular));
        g.drawText ("Preset " + juce::String (row + 1), 56, 0, width - 70, height, juce::Justification::centredLeft);
    }

    juce::LookAndFeel* lookAndFeel = nullptr;
};

class Gallery
{
public:
    // Holds a reference to the canvas's Graphics, so a Gallery must not outlive that Graphics.
    explicit Gallery (juce::Graphics& graphics) : g (graphics) {}

    void caption (int x, int y, const juce::String& text)
    {
        g.setColour (ThemePalette::textSecondary);
        g.setFont (makeUiFont (11.0f, UiWeight::Medium));
        g.drawText (text.toUpperCase(), x, y, columnWidth - 40, 16, juce::Justification::centredLeft);
    }

    void place (juce::Component& component, int x, int y, juce::Colour background = {})
    {
        // The default {} colour is transparent, so nothing is filled unless a background is
        // passed.
        if (! background.isTransparent())
        {
            g.setColour (background);
            g.fillRect (x, y, component.getWidth(), component.getHeight());
        }
        // Restores the origin and clip after the component is painted, so the next placement
        // starts from the canvas's own coordinates.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, y);
        g.reduceClipRegion (component.getLocalBounds()); // as a parent would clip it
        // Paints the component and its children straight into the canvas at the shifted origin.
        component.paintEntireComponent (g, true);
    }

    void placeButton (juce::Button& button, juce::Button::ButtonState state, int x, int y, juce::Colour background = {})
    {
        button.setState (state);
        place (button, x, y, background);
    }

    void menuItem (juce::LookAndFeel_V4& lookAndFeel, int x, int y, const juce::String& text, bool active, bool highlighted,
                   bool ticked, const juce::String& shortcut, bool separator = false)
    {
        // Separators are 10 px tall and items 28 px tall, which matches the 28 px steps at the
        // call sites.
        const juce::Rectangle<int> area (x, y, 220, separator ? 10 : 28);
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId));
        g.fillRect (area);
        // Draws with no submenu, no icon and the look and feel's own text colour.
        lookAndFeel.drawPopupMenuItem (g, area, separator, active, highlighted, ticked, false, text, shortcut, nullptr, nullptr);
    }

    juce::Graphics& g;
};

// One column of the gallery, in one model's accent; returns where it ends.
int drawColumn (Gallery& gallery, int left, const ModelDescriptor& model)
{
    auto& g = gallery.g;
    // Each column gets a fresh look and feel with the model's accent. It is declared before every
    // component in the column, so all of them are destroyed first and none outlives it.
    PelmoraLookAndFeel lookAndFeel;
    lookAndFeel.setAccentColour (juce::Colour (model.colour));

    g.setColour (ThemePalette::textPrimary);
    g.setFont (makeUiFont (18.0f, UiWeight::SemiBold));
    g.drawText (model.name + " accent", left, 12, 400, 28, juce::Justification::centredLeft);
    g.setColour (juce::Colour (model.colour));
    // A small swatch of the raw model colour sits beside the title.
    g.fillRoundedRectangle ((float) left + 150.0f, 20.0f, 40.0f, 12.0f, 6.0f);

    auto y = 52;

    // Header band with brand, pill, menu and window buttons.
    gallery.caption (left, y, "Header");
    y += 20;
    g.setColour (ThemePalette::headerBand);
    // The band is painted first; the header widgets are placed over it with no background of their
    // own.
    g.fillRect (left, y, columnWidth - 20, 60);
    BrandHeaderComponent brand;
    brand.setLookAndFeel (&lookAndFeel);
    brand.setSize (330, 60);
    gallery.place (brand, left, y);

    ConnectionPill pill;
    pill.setLookAndFeel (&lookAndFeel);
    pill.setDevice (model);
    pill.setDetailText (model.name + " firmware 2.14");
    pill.setConnectionState (1);
    pill.setSize (pill.getPreferredWidth(), 44);
    gallery.placeButton (pill, juce::Button::buttonNormal, left + 340, y + 8);

    MenuIconButton menu;
    // No look and feel is set, so the menu button uses the default that the test installs.
    gallery.placeButton (menu, juce::Button::buttonNormal, left + 350 + pill.getWidth(), y + 8);

    // 404 px past the pill's left edge leaves room for the 54 px menu button slot, after which the
    // three window buttons follow 27 px apart.
    auto wx = left + 404 + pill.getWidth();
    for (const auto kind : { WindowButton::minimiseButton, WindowButton::maximiseButton, WindowButton::closeButton })
    {
        WindowButton button (kind);
        button.setLookAndFeel (&lookAndFeel);
        gallery.placeButton (button, juce::Button::buttonNormal, wx, y + 19);
        wx += 27;
    }
    y += 72;

    // The pill in its three states, plus hover.
    gallery.caption (left, y, "Connection pill: disconnected, connected, not responding, hover");
    y += 20;
    auto px = left;
    // State 3 is drawn as connected with the pointer over it; the other states map straight to
    // setConnectionState.
    for (const auto state : { 0, 1, 2, 3 })
    {
        // 3: connected, with the pointer over it.
        ConnectionPill each;
        each.setLookAndFeel (&lookAndFeel);
        each.setDevice (model);
        each.setDetailText ("v2.14 - 297 presets");
        each.setConnectionState (state == 3 ? 1 : state);
        each.setSize (each.getPreferredWidth(), 44);
        if (px + each.getWidth() > left + columnWidth - 20)
        {
            px = left;
            y += 52;
        }
        gallery.placeButton (each, state == 3 ? juce::Button::buttonOver : juce::Button::buttonNormal, px, y,
                             ThemePalette::headerBand);
        px += each.getWidth() + 8;
    }
    y += 56;

    // Window and menu buttons, normal and hovered.
    gallery.caption (left, y, "Window buttons and menu button, normal and hover");
    y += 20;
    auto bx = left;
    for (const auto over : { false, true })
    {
        for (const auto kind : { WindowButton::minimiseButton, WindowButton::maximiseButton, WindowButton::closeButton })
        {
            WindowButton button (kind);
            button.setLookAndFeel (&lookAndFeel);
            // Window buttons sit 12 px lower than the menu button, so they line up with it within
            // the row.
            gallery.placeButton (button, over ? juce::Button::buttonOver : juce::Button::buttonNormal, bx, y + 12,
                                 ThemePalette::headerBand);
            bx += 29;
        }
        MenuIconButton menuButton;
        gallery.placeButton (menuButton, over ? juce::Button::buttonOver : juce::Button::buttonNormal, bx, y,
                             ThemePalette::headerBand);
        bx += 70;
    }
    y += 56;

    // Status bar.
    gallery.caption (left, y, "Status bar: idle, transfer with stop hovered, not responding");
    y += 20;
    {
        StatusBar idle;
        idle.setLookAndFeel (&lookAndFeel);
        idle.setSize (columnWidth - 20, 28);
        gallery.place (idle, left, y);
        y += 32;

        StatusBar busy;
        busy.setLookAndFeel (&lookAndFeel);
        busy.setSize (columnWidth - 20, 28);
        busy.setConnectionState (1);
        busy.setCounts (0, 12, 63);
        busy.setProgressText ("7 out of 12 done");
        busy.setStatusText ("Downloaded Warm Pad to library");
        juce::Image scratch (juce::Image::ARGB, busy.getWidth(), 28, true);
        {
            juce::Graphics sg (scratch);
            busy.paintEntireComponent (sg, true); // lays out the stop control
        }
        // The stop control's bounds are only known after that paint has laid it out.
        const auto stop = busy.getStopButtonBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // mouseMove is called directly with a made-up event at the stop control's centre. The bar
        // then paints that control hovered with no real pointer involved.
        busy.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), stop, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                          0.0f, &busy, &busy, now, stop, now, 0, false));
        gallery.place (busy, left, y);
        y += 32;

        StatusBar warning;
        warning.setLookAndFeel (&lookAndFeel);
        warning.setSize (columnWidth - 20, 28);
        warning.setConnectionState (2);
        warning.setCounts (3, 0, 0);
        warning.setStatusText (model.name + " is not responding - try replugging it");
        gallery.place (warning, left, y);
        y += 40;
    }

    // Transfer rail and buttons.
    gallery.caption (left, y, "Transfer rail; buttons normal, hover, disabled; capacity meter");
    y += 20;
    {
        TransferRail rail;
        rail.setLookAndFeel (&lookAndFeel);
        rail.setSize (96, 270);
        rail.setSlotNumbersToggle (true);
        // Hover is set on the upload button before the rail is painted, so it shows in place
        // inside the rail.
        rail.upload.setState (juce::Button::buttonOver);
        // A slightly darker backdrop behind the rail shows where its bounds lie.
        g.setColour (ThemePalette::surface.darker (0.3f));
        g.fillRect (left, y, 96, 270);
        gallery.place (rail, left, y);

        auto xx = left + 120;
        for (const auto direction : { 0, 1 })
        {
            for (const auto state : { 0, 1, 2 })
            {
                XferButton button (direction, direction == 0 ? "UPLOAD" : "DOWNLOAD");
                button.setLookAndFeel (&lookAndFeel);
                // States 0, 1 and 2 are normal, hover and disabled. The download buttons sit 74 px
                // below the uploads, and the buttons step 76 px across.
                button.setEnabled (state != 2);
                gallery.placeButton (button, state == 1 ? juce::Button::buttonOver : juce::Button::buttonNormal, xx,
                                     y + (direction == 0 ? 0 : 74), ThemePalette::window);
                xx += 76;
            }
            xx = left + 120;
        }

        auto my = y + 160;
        // 0, 120 and 360 of 360 show an empty, a one-third and a full meter, 30 px apart.
        for (const auto used : { 0, 120, 360 })
        {
            CapacityMeter meter;
            meter.setLookAndFeel (&lookAndFeel);
            meter.setSize (170, 27);
            meter.setCounts (used, 360);
            gallery.place (meter, left + 120, my);
            my += 30;
        }
        // Covers the 270 px rail plus a 10 px gap.
        y += 280;
    }

    // Library pane controls.
    gallery.caption (left, y, "Folder button normal and hover; search field empty and with text");
    y += 20;
    {
        DirButton dir;
        dir.setLookAndFeel (&lookAndFeel);
        dir.setText ("/home/someone/Music/Synth presets/" + model.name + "/Factory banks");
        gallery.placeButton (dir, juce::Button::buttonNormal, left, y);
        DirButton choose;
        choose.setLookAndFeel (&lookAndFeel);
        choose.setText ("Choose folder...");
        gallery.placeButton (choose, juce::Button::buttonOver, left + 230, y);
        y += 36;

        SearchField empty;
        empty.setLookAndFeel (&lookAndFeel);
        empty.setPlaceholder ("Filter...");
        gallery.place (empty, left, y);
        SearchField filled;
        filled.setLookAndFeel (&lookAndFeel);
        filled.editor.setText ("warm pad", false);
        filled.resized();
        gallery.place (filled, left + 230, y);
        y += 42;
    }

    // Menus and the category box.
    gallery.caption (left, y, "Menu items: plain, highlighted, inactive, ticked, shortcut; category box and list");
    y += 20;
    {
        gallery.menuItem (lookAndFeel, left, y, "Import Presets...", true, false, false, {});
        gallery.menuItem (lookAndFeel, left, y + 28, "Export as Bank...", true, true, false, {});
        gallery.menuItem (lookAndFeel, left, y + 56, "Refresh Device", false, false, false, {});
        gallery.menuItem (lookAndFeel, left, y + 84, "slot # prefix", true, false, true, {});
        gallery.menuItem (lookAndFeel, left, y + 112, "Select All", true, false, false, "Ctrl+A");
        gallery.menuItem (lookAndFeel, left, y + 140, {}, true, false, false, {}, true);

        // A separate look and feel with the model's accent draws both the combo box and the
        // category menu items beside it.
        CategoryFilterLookAndFeel categoryLook;
        categoryLook.setAccentColour (juce::Colour (model.colour));
        juce::ComboBox box;
        box.setLookAndFeel (&categoryLook);
        box.setColour (juce::ComboBox::backgroundColourId, ThemePalette::sunken);
        box.setColour (juce::ComboBox::outlineColourId, ThemePalette::lineSubtle);
        box.setColour (juce::ComboBox::textColourId, ThemePalette::textPrimary);
        box.setColour (juce::ComboBox::arrowColourId, ThemePalette::textSecondary);
        box.addItem ("Category: All", 1);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setSize (160, 27);
        gallery.place (box, left + 250, y);
        // Drawn with categoryLook, so its ticked and highlighted items show that look and feel's
        // style rather than the main one.
        gallery.menuItem (categoryLook, left + 250, y + 34, "Bass", true, false, true, {});
        gallery.menuItem (categoryLook, left + 250, y + 62, "Lead", true, true, false, {});
        gallery.menuItem (categoryLook, left + 250, y + 90, "Pad", true, false, false, {});
        // The box is taken off categoryLook before the block ends.
        box.setLookAndFeel (nullptr);
        y += 160;
    }

    // Drag-select list.
    gallery.caption (left, y, "Drag-select list after dragging from row 2 to row 5");
    y += 20;
    {
        SampleRows rows;
        rows.lookAndFeel = &lookAndFeel;
        DragSelectListBox list;
        list.setLookAndFeel (&lookAndFeel);
        list.setColour (juce::ListBox::backgroundColourId, ThemePalette::surface);
        list.setModel (&rows);
        list.setRowHeight (36);
        list.setMultipleSelectionEnabled (true);
        list.setSize (360, 36 * 6);
        // Rows 1 to 4 are zero-based and match the caption's rows 2 to 5.
        list.selectRangeOfRows (1, 4);
        gallery.place (list, left, y);
        list.setModel (nullptr);
        list.setLookAndFeel (nullptr);
        // Six 36 px rows plus a 12 px gap.
        y += 36 * 6 + 12;
    }
    return y;
}

// Draws below both columns. It shows the font samples, the device pictures and the header without
// a logo, and returns the y where it ends.
int drawShared (Gallery& gallery, int top)
{
    auto& g = gallery.g;
    auto y = top;

    gallery.caption (20, y, "Fonts: Jost weights, the monospace face, slanted italics, the alert font and JUCE's default font");
    y += 22;
    const juce::String sample ("Pelmora Librarian 0123456789");
    const std::pair<const char*, juce::Font> fonts[] = {
        { "Jost Regular 14", makeUiFont (14.0f, UiWeight::Regular) },
        { "Jost Medium 14", makeUiFont (14.0f, UiWeight::Medium) },
        { "Jost SemiBold 14", makeUiFont (14.0f, UiWeight::SemiBold) },
        { "Jost Bold 14", makeUiFont (14.0f, UiWeight::Bold) },
        { "Monospace 10.5", makeMonoFont (10.5f) },
        { "Monospace 12 italic", makeItalicFont (makeMonoFont (12.0f)) },
        { "Jost 13.5 italic", makeItalicFont (makeUiFont (13.5f, UiWeight::Regular)) },
    };
    for (const auto& [name, font] : fonts)
    {
        g.setColour (ThemePalette::textSecondary);
        g.setFont (makeUiFont (11.0f, UiWeight::Regular));
        g.drawText (name, 20, y, 170, 22, juce::Justification::centredLeft);
        g.setColour (ThemePalette::textPrimary);
        g.setFont (font);
        // The resolved typeface name is appended, so the picture shows which face actually drew
        // each sample.
        g.drawText (sample + "  (" + font.getTypefaceName() + ")", 190, y, 700, 22, juce::Justification::centredLeft);
        y += 24;
    }
    {
        PelmoraLookAndFeel lookAndFeel;
        const auto alert = lookAndFeel.getAlertWindowFont();
        g.setColour (ThemePalette::textSecondary);
        g.setFont (makeUiFont (11.0f, UiWeight::Regular));
        g.drawText ("Alert window font", 20, y, 170, 22, juce::Justification::centredLeft);
        g.setColour (ThemePalette::textPrimary);
        g.setFont (alert);
        g.drawText ("New name for the selected preset", 190, y, 700, 22, juce::Justification::centredLeft);
        y += 24;

        // JUCE asks only its default look and feel for the face of a font
        // given by name: Jost here because the gallery installs the program's
        // look and feel as the default, as the processor does.
        juce::Label label ({}, "A label in JUCE's default font, slot #");
        label.setLookAndFeel (&lookAndFeel);
        label.setColour (juce::Label::textColourId, ThemePalette::textPrimary);
        label.setSize (400, 22);
        g.setColour (ThemePalette::textSecondary);
        g.setFont (makeUiFont (11.0f, UiWeight::Regular));
        g.drawText ("JUCE's default font", 20, y, 170, 22, juce::Justification::centredLeft);
        gallery.place (label, 186, y);
        label.setLookAndFeel (nullptr);
        y += 34;
    }

    gallery.caption (20, y, "Artwork: device pictures at 549 x 383 (scaled to a third) and at pill size; the wordmark at header size");
    y += 22;
    auto x = 20;
    for (const auto index : { 1, 2 })
    {
        const auto picture = loadDevicePicture (index);
        g.setColour (ThemePalette::headerBand);
        // 183 × 128 is the 549 × 383 picture at a third, with 383 / 3 ≈ 127.7 rounded up.
        g.fillRect (x, y, 183, 128);
        g.drawImageWithin (picture, x, y, 183, 128, juce::RectanglePlacement::centred);
        g.fillRect (x + 193, y, 58, 34);
        g.drawImageWithin (picture, x + 193, y, 58, 34, juce::RectanglePlacement::centred);
        // A second pill-sized copy is drawn at 0.4 opacity; opacity goes back to 1 before the next
        // picture.
        g.setOpacity (0.4f);
        g.fillRect (x + 193, y + 44, 58, 34);
        g.drawImageWithin (picture, x + 193, y + 44, 58, 34, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
        x += 300;
    }
    BrandHeaderComponent fallback;
    // An empty logo makes the header draw without a logo image.
    fallback.setLogo ({});
    fallback.setSize (330, 60);
    gallery.caption (x, y - 2, "Header without a logo");
    g.setColour (ThemePalette::headerBand);
    g.fillRect (x, y + 16, 330, 60);
    gallery.place (fallback, x, y + 16);
    return y + 140;
}
} // namespace

TEST (WidgetGallery, WritesThePictureForPeople)
{
    const auto models = getSupportedModels();
    // Exactly two models are needed, because the two columns index models[0] and models[1].
    ASSERT_EQ (models.size(), 2u);

    // As in the program, whose processor makes its look and feel JUCE's
    // default: texts in JUCE's default font ("slot #", labels) show in Jost.
    PelmoraLookAndFeel programLook;
    juce::LookAndFeel::setDefaultLookAndFeel (&programLook);
    // Clears faces cached by earlier lookups, so fonts given by name are resolved again through
    // the newly installed default.
    juce::Typeface::clearTypefaceCache();

    // 3000 px is room enough for both columns and the shared part; the image is cropped to the
    // drawn height below.
    juce::Image canvas (juce::Image::ARGB, 2 * columnWidth + 20, 3000, true);
    auto bottom = 0;
    {
        juce::Graphics g (canvas);
        g.fillAll (ThemePalette::window);
        Gallery gallery (g);
        // Each column builds its own look and feel and draws in its own x range, so the order in
        // which jmax's arguments are evaluated doesn't matter. The taller column sets where the
        // shared part starts.
        const auto columns = juce::jmax (drawColumn (gallery, 20, models[0].descriptor),
                                         drawColumn (gallery, 20 + columnWidth, models[1].descriptor));
        bottom = drawShared (gallery, columns + 16);
    }
    // Resets the default look and feel and the cache, so later tests in the same process don't get
    // the program's faces.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
    const auto image = canvas.getClippedImage (canvas.getBounds().withHeight (bottom));

    const auto file = getTestOutputFolder().getChildFile ("widget-gallery.png");
    // Deleted first, so the size check below can only pass on a file written by this run.
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    // More than 10000 bytes suggests the picture holds real drawing rather than an almost empty
    // canvas.
    EXPECT_GT (file.getSize(), 10000);
    std::cout << "gallery: " << file.getFullPathName() << "\n";
}

/*
 * Lays out and paints one row of a preset list in three columns: an optional slot number at the
 * left, the name, and a category column pinned to the right. getColumns derives the rectangles
 * from the row width, and the two paint functions fill them from a device slot or a library preset
 * with the theme's colours and fonts. drawCategory is shared by both and skips categories the
 * model rejects.
 */
#include "ui/PresetRowPainter.h"

#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

namespace
{
// Horizontal layout in pixels; getColumns cuts each gap to the room left, so narrow rows never get
// negative widths.
constexpr int sideInset = 14;
constexpr int categoryGap = 10;
constexpr int slotColumnWidth = 30;
constexpr int slotGap = 11;
constexpr int fileNameGap = 6;

void drawCategory (juce::Graphics& g, const ModelDescriptor& model, int category, juce::Rectangle<int> column,
                   const juce::Font& font)
{
    // Draws nothing when the model rejects the category or the column has no room.
    if (! isValidCategory (model, category) || column.isEmpty())
        return;
    g.setColour (ThemePalette::textSecondary);
    g.setFont (font);
    g.drawText (getCategoryName (model, category), column, juce::Justification::centredLeft, true);
}
} // namespace

int PresetRowPainter::getCategoryColumnWidth (int width)
{
    // About 0.28 of the width, clamped: 300 gives 84 and so 110, 400 gives 112, 700 gives 196 and
    // so 160.
    return juce::jlimit (110, 160, juce::roundToInt (0.28 * (double) width));
}

PresetRowPainter::Columns PresetRowPainter::getColumns (bool hasSlotColumn, int width, int height)
{
    const auto h = juce::jmax (0, height);
    // Each later width is cut to what is left, so a row narrower than both insets yields empty
    // rectangles rather than negative ones.
    const auto inner = juce::jmax (0, width - 2 * sideInset);
    const auto categoryWidth = juce::jmin (getCategoryColumnWidth (width), inner);

    Columns columns;
    // For width 400 with a slot column, inner is 372 and the category takes 112 at x 274; the
    // other 260 loses the 10 gap, leaving 250, of which the slot takes 30 at x 14 and, after an 11
    // gap, the name gets 209 from x 55.
    columns.category = { sideInset + inner - categoryWidth, 0, categoryWidth, h };

    const auto rest = inner - categoryWidth;
    const auto left = rest - juce::jmin (rest, categoryGap);

    if (! hasSlotColumn)
    {
        columns.name = { sideInset, 0, left, h };
        return columns;
    }

    const auto slotWidth = juce::jmin (left, slotColumnWidth);
    columns.slot = { sideInset, 0, slotWidth, h };
    const auto remaining = left - slotWidth;
    const auto gap = juce::jmin (remaining, slotGap);
    columns.name = { sideInset + slotWidth + gap, 0, remaining - gap, h };
    return columns;
}

void PresetRowPainter::paintSelection (juce::Graphics& g, int width, int height, juce::Colour accent)
{
    g.setColour (accent.withAlpha (0.15f));
    g.fillRect (0, 0, width, height);
    g.setColour (accent);
    g.fillRect (0, 0, 2, height);
}

juce::String PresetRowPainter::formatSlotNumber (int slot, int digits)
{
    // paddedLeft only pads, so slot 1234 with three digits stays "1234"; a digit count below 1
    // counts as 1.
    return juce::String (slot).paddedLeft ('0', juce::jmax (1, digits));
}

void PresetRowPainter::paintDeviceRow (juce::Graphics& g, const DeviceSlot& slot, const ModelDescriptor& model,
                                       int slotDigits, int columnsWidth, int height, bool drawnSelected,
                                       juce::Colour accent)
{
    const auto columns = getColumns (true, columnsWidth, height);
    // The slot number and the "empty" label take the accent while the row is drawn selected and
    // the secondary text colour otherwise.
    const auto quiet = drawnSelected ? accent : ThemePalette::textSecondary;

    g.setColour (quiet);
    g.setFont (makeMonoFont (11.0f));
    g.drawText (formatSlotNumber (slot.slot, slotDigits), columns.slot, juce::Justification::centredLeft, true);

    // Empty slots show an italic label where the name goes and draw no category.
    if (! slot.isUsed())
    {
        g.setFont (makeItalicFont (makeMonoFont (12.0f)));
        g.drawText ("empty", columns.name, juce::Justification::centredLeft, true);
        return;
    }

    const auto font = makeUiFont (13.5f, UiWeight::Regular);
    g.setColour (ThemePalette::textPrimary);
    g.setFont (font);
    g.drawText (slot.name, columns.name, juce::Justification::centredLeft, true);
    drawCategory (g, model, slot.category, columns.category, font);
}

void PresetRowPainter::paintLibraryRow (juce::Graphics& g, const LibraryPreset& preset, const ModelDescriptor& model,
                                        int columnsWidth, int height)
{
    const auto columns = getColumns (false, columnsWidth, height);
    const auto font = makeUiFont (13.5f, UiWeight::Regular);
    g.setFont (font);
    g.setColour (ThemePalette::textPrimary);

    if (preset.file.getFileNameWithoutExtension() == preset.name)
    {
        g.drawText (preset.name, columns.name, juce::Justification::centredLeft, true);
    }
    else
    {
        // The name, then the file it came from, when the two differ.
        auto area = columns.name;
        // The name's measured width is capped to the column so the file name follows right after
        // it; the parenthesised file name appears only if width remains after the 6-pixel gap, and
        // either text is ellipsised when cut.
        const auto nameWidth = juce::jmin (area.getWidth(), juce::roundToInt (font.getStringWidthFloat (preset.name)));
        g.drawText (preset.name, area.removeFromLeft (nameWidth), juce::Justification::centredLeft, true);
        area.removeFromLeft (juce::jmin (area.getWidth(), fileNameGap));

        if (area.getWidth() > 0)
        {
            g.setColour (ThemePalette::textSecondary);
            g.setFont (makeItalicFont (font));
            g.drawText ("(" + preset.file.getFileName() + ")", area, juce::Justification::centredLeft, true);
        }
    }

    drawCategory (g, model, preset.category, columns.category, font);
}

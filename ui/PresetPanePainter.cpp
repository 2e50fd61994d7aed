/*
 * Draws the pane from its fields on each paint: the rounded panel and header gradient, title and
 * count texts, the device state dot, and the device pane's body over the list area while it has no
 * rows to show. paintRow draws one visible row and, while library rows hover over the device pane,
 * shows the range they would land in as the selection. The texts are chosen from kind,
 * connectionState and loading.
 */
#include "ui/PresetPanePainter.h"

#include "ui/DeviceBodyPainter.h"
#include "ui/PresetPaneLayout.h"
#include "ui/PresetRowPainter.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

namespace
{
constexpr int headerHeight = PresetPaneLayout::headerHeight;
}

juce::String PresetPanePainter::getTitleText (const PresetPane& pane)
{
    if (pane.kind == PresetPane::Kind::Library)
        return "Library";
    // While connectionState is 0 the model name is not shown.
    return pane.connectionState == 0 ? juce::String ("Device") : pane.model.name;
}

juce::String PresetPanePainter::getCountText (const PresetPane& pane)
{
    if (pane.kind == PresetPane::Kind::Library)
    {
        // Category id 1 counts as no category filter; 12 shown of 40 under a filter reads "12 of
        // 40 presets for this Device".
        const auto filtered = pane.searchField.getText().isNotEmpty() || pane.categoryBox.getSelectedId() != 1;
        return juce::String (pane.visibleLibrary.size()) + " "
               + (filtered ? "of " + juce::String (pane.allLibrary.size()) + " " : juce::String())
               + "presets for this Device";
    }

    // The checks go from state 2 to state 0 to unknown names; the free count comes last, so 128
    // slots with 100 used reads "28 free".
    if (pane.connectionState == 2)
        return "not responding";
    if (pane.connectionState == 0)
        return "offline";
    if (! pane.areSlotNamesKnown())
        return pane.loading ? "loading presets" : "presets not loaded";
    return juce::String (pane.model.slotCount - pane.getUsedSlotCount()) + " free";
}

void PresetPanePainter::paintPane (const PresetPane& pane, juce::Graphics& g)
{
    const auto w = pane.getWidth();
    const auto h = pane.getHeight();
    const auto layout = pane.getHeaderLayout();
    const auto accent = getAccentColour (pane);
    const auto isDevice = pane.kind == PresetPane::Kind::Device;

    juce::Path panel;
    panel.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 12.0f);
    g.setColour (ThemePalette::surface);
    g.fillPath (panel);
    {
        // The gradient is clipped to the panel so the header keeps its rounded corners.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (panel);
        g.setGradientFill (juce::ColourGradient::vertical (ThemePalette::panel, 0.0f, ThemePalette::surface, (float) headerHeight));
        g.fillRect (0, 0, w, headerHeight);
    }

    g.setColour (ThemePalette::outlineStrong);
    // Half a pixel in, so the thin outline falls inside the panel.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (0, w - 1), (float) juce::jmax (0, h - 1), 12.0f, 0.5f);

    const auto title = getTitleText (pane);
    const auto titleFont = makeUiFont (15.0f, UiWeight::SemiBold);
    // The device title is muted unless connectionState is 1.
    const auto dim = isDevice && pane.connectionState != 1;
    g.setColour (dim ? ThemePalette::textMuted : ThemePalette::textPrimary);
    g.setFont (titleFont);
    g.drawText (title, layout.titleRow.withWidth (juce::jmin (layout.titleRow.getWidth(), 200)),
                juce::Justification::centredLeft, true);

    if (isDevice)
    {
        // The state dot goes 9 pixels after the title's measured width, 3 above the row's middle.
        const auto titleWidth = juce::roundToInt (titleFont.getStringWidthFloat (title));
        const auto x = (float) (layout.titleRow.getX() + titleWidth + 9);
        const auto y = (float) (layout.titleRow.getY() + layout.titleRow.getHeight() / 2 - 3);
        DeviceBodyPainter::paintStateDot (g, pane.connectionState, { x, y }, accent);
    }

    g.setColour (ThemePalette::textMuted);
    g.setFont (makeMonoFont (11.0f));
    g.drawText (getCountText (pane), layout.countRow, juce::Justification::centredLeft, true);

    // The body covers the list while loading, while not connected, or when connected with no slot
    // list.
    const auto namesUnknown = pane.connectionState == 1 && ! pane.areSlotNamesKnown();
    if (isDevice && (pane.loading || pane.connectionState != 1 || namesUnknown))
    {
        DeviceBodyPainter::Texts texts;
        texts.modelName = pane.model.name;
        texts.title = pane.deviceTitle;
        texts.detail = pane.deviceDetail;
        // The fallback texts apply only when the owner set no title.
        if (namesUnknown && texts.title.isEmpty())
        {
            texts.title = "Presets not loaded";
            texts.detail = "Pelmora couldn't read the device's preset list. Try Refresh Device.";
        }
        DeviceBodyPainter::paintBody (g, { 0, headerHeight, w, juce::jmax (0, h - headerHeight) }, pane.connectionState,
                                      pane.loading, pane.spinnerAngle, texts, accent);
    }
}

void PresetPanePainter::paintRow (const PresetPane& pane, juce::Graphics& g, int row, int width, int height,
                                  bool rowIsSelected)
{
    const auto accent = getAccentColour (pane);
    // Columns are measured on the content width so they line up with the filter row's category
    // box.
    const auto columnsWidth = juce::jmin (width, pane.getListContentWidth());

    if (pane.kind == PresetPane::Kind::Library)
    {
        if (rowIsSelected)
            PresetRowPainter::paintSelection (g, width, height, accent);
        PresetRowPainter::paintLibraryRow (g, pane.visibleLibrary.getReference (row), pane.model, columnsWidth, height);
        return;
    }

    // While library rows hover over the list, the rows they would land in
    // show as the selection instead of the real one.
    const auto dropRow = pane.dropRow;
    const auto dropShown = pane.dragCount > 0 && dropRow >= 0 && dropRow < pane.visibleSlots.size();
    // With dropRow 4 and dragCount 3, rows 4, 5 and 6 are drawn selected and the real selection is
    // not.
    const auto drawnSelected = dropShown ? (row >= dropRow && row < dropRow + pane.dragCount) : rowIsSelected;

    if (drawnSelected)
        PresetRowPainter::paintSelection (g, width, height, accent);
    // The hovered row gets a white wash as well, even when no count was taken.
    if (row == dropRow)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
        g.fillRect (0, 0, width, height);
    }

    // `drawnSelected` is passed so the row's text follows the drawn selection, not the list's.
    PresetRowPainter::paintDeviceRow (g, pane.visibleSlots.getReference (row), pane.model, pane.slotDigits, columnsWidth,
                                      height, drawnSelected, accent);
}

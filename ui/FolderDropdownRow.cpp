/*
 * Paints one folder row of the folder dropdown and tracks the mouse over it. The rightmost strip,
 * up to 32 px wide, is a remove zone. A left press there writes the row's item id into the action
 * shared with the menu's result callback, and dragging out of the zone before release resets the
 * action to 0. Hovering the zone on a highlighted row draws a faint rounded backdrop behind a
 * multiplication-sign glyph. The row text is drawn by drawPlainMenuItem with the zone's width kept
 * clear.
 */
#include "ui/FolderDropdownRow.h"

#include "ui/PelmoraLookAndFeel.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

namespace
{
constexpr int removeZoneWidth = 32;
} // namespace

FolderDropdownRow::FolderDropdownRow (const juce::String& folderPath, bool current, int id,
                                      std::shared_ptr<FolderDropdownAction> sharedAction)
    : juce::PopupMenu::CustomComponent (true), folder (folderPath), isCurrent (current), itemId (id),
      action (std::move (sharedAction))
{
}

FolderDropdownRow::~FolderDropdownRow() = default;

bool FolderDropdownRow::isSameFolder (const juce::String& a, const juce::String& b)
{
    // When the file system ignores case, paths differing only in case count as the current folder.
    return juce::File::areFileNamesCaseSensitive() ? a == b : a.equalsIgnoreCase (b);
}

juce::Rectangle<int> FolderDropdownRow::getRemoveZone() const
{
    // A row narrower than 32 px gives the whole row to the zone; for example, width 20 gives a
    // zone from x 0, 20 wide.
    const auto m = juce::jmin (getWidth(), removeZoneWidth);
    return { getWidth() - m, 0, m, getHeight() };
}

void FolderDropdownRow::updateHover (juce::Point<int> position)
{
    const auto hovered = getRemoveZone().contains (position);
    // Repaints only when the hover state flips, and only the zone.
    if (hovered != removeHovered)
    {
        removeHovered = hovered;
        repaint (getRemoveZone());
    }
}

void FolderDropdownRow::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void FolderDropdownRow::mouseExit (const juce::MouseEvent&)
{
    if (removeHovered)
    {
        removeHovered = false;
        repaint (getRemoveZone());
    }
}

void FolderDropdownRow::mouseDown (const juce::MouseEvent& e)
{
    // Every press sets the mark again. A press on the row body, or with another button, writes 0,
    // so an earlier remove press cannot carry over.
    removePressed = e.mods.isLeftButtonDown() && getRemoveZone().contains (e.getPosition());
    if (action != nullptr)
        action->action = removePressed ? itemId : 0;
}

void FolderDropdownRow::mouseDrag (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
    // Leaving the zone before the release turns the remove into a plain choice.
    if (action != nullptr)
        action->action = removePressed && getRemoveZone().contains (e.getPosition()) ? itemId : 0;
}

void FolderDropdownRow::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto& rowLookAndFeel = getLookAndFeel();

    // The current folder's text uses the brightened accent. Other rows pass null and get the
    // menu's own text colour.
    const auto currentColour = getAccentColour (*this).brighter (0.2f);
    const auto highlighted = isItemHighlighted();
    // The right inset keeps the folder text clear of the cross.
    drawPlainMenuItem (g, rowLookAndFeel, getLocalBounds(), true, highlighted, folder,
                       isCurrent ? &currentColour : nullptr, removeZoneWidth);

    // The cross and its backdrop appear only on the highlighted row.
    if (! highlighted)
        return;

    const auto m = juce::jmin (w, removeZoneWidth);
    if (removeHovered)
    {
        g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x14));
        // The backdrop is inset 4 px on each side, with its sizes clamped at 0 for very small
        // rows.
        g.fillRoundedRectangle ((float) (w - m + 4), 4.0f, (float) juce::jmax (m - 8, 0), (float) juce::jmax (h - 8, 0), 4.0f);
    }

    g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    g.setFont (makeUiFont (16.0f, UiWeight::Regular));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x00d7), w - m, 0, m, h, juce::Justification::centred, true);
}

void FolderDropdownRow::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto font = getLookAndFeel().getPopupMenuFont();
    // Width is the text width rounded up plus 64 px, clamped to 240 through 720. For example, text
    // 300.2 px wide gives 301 + 64 = 365. Height is 1.5 times the font height, but at least 28.
    idealWidth = juce::jlimit (240, 720, (int) std::ceil (font.getStringWidthFloat (folder)) + 64);
    idealHeight = juce::jmax (28, juce::roundToInt (font.getHeight() * 1.5f));
}

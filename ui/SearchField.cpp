/*
 * A search box: a borderless, transparent one-line text editor placed over a painted rounded field
 * with a magnifier at the left and a clear cross at the right. Each text change, typed or from
 * clear(), reaches onTextChanged once, then re-lays out the editor and repaints, because whether
 * there is text decides both the editor's right inset and whether the cross is drawn. Focus
 * changes repaint so the outline colour follows the focus.
 */
#include "ui/SearchField.h"

#include "ui/LineIcons.h"
#include "ui/ThemePalette.h"
#include "ui/UiFonts.h"

void SearchField::InnerEditor::focusGained (FocusChangeType cause)
{
    // The base call runs first so the repaint the callback triggers sees the new focus state.
    juce::TextEditor::focusGained (cause);
    if (onFocusChange)
        onFocusChange();
}

void SearchField::InnerEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    if (onFocusChange)
        onFocusChange();
}

SearchField::SearchField()
{
    addAndMakeVisible (editor);
    editor.setMultiLine (false);
    editor.setReturnKeyStartsNewLine (false);

    editor.setColour (juce::TextEditor::textColourId, ThemePalette::textPrimary);
    editor.setColour (juce::TextEditor::highlightedTextColourId, ThemePalette::textPrimary);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    // The selection highlight follows the accent found through the component and its look and
    // feel; lookAndFeelChanged sets it again.
    editor.setColour (juce::TextEditor::highlightColourId, getAccentHighlight (*this));

    editor.setFont (makeUiFont (12.5f, UiWeight::Regular));
    editor.setIndents (0, 6);
    editor.setBorder (juce::BorderSize<int> (0));

    editor.onTextChange = [this]
    {
        if (onTextChanged)
            onTextChanged();
        resized();
        repaint();
    };
    editor.onFocusChange = [this] { repaint(); };

    setSize (220, 30);
}

juce::String SearchField::getText() const
{
    return editor.getText();
}

bool SearchField::hasText() const
{
    return ! editor.isEmpty();
}

void SearchField::clear()
{
    // Setting the text without a change message keeps onTextChange from firing, so this notifies,
    // lays out and repaints itself and onTextChanged runs once.
    editor.setText ({}, false);
    if (onTextChanged)
        onTextChanged();
    resized();
    repaint();
}

void SearchField::setPlaceholder (const juce::String& text)
{
    editor.setTextToShowWhenEmpty (text, ThemePalette::textSecondary);
}

juce::Rectangle<int> SearchField::getClearButtonBounds() const
{
    // A 12-pixel square ending 9 pixels from the right edge and centred vertically: in a 220 by 30
    // field it spans x 199 to 211 and y 9 to 21.
    return { getWidth() - 21, (getHeight() - 12) / 2, 12, 12 };
}

void SearchField::mouseUp (const juce::MouseEvent& e)
{
    // A right click is not a click on the cross.
    if (e.mods.isLeftButtonDown() && hasText() && getClearButtonBounds().contains (e.getPosition()))
        clear();
}

void SearchField::lookAndFeelChanged()
{
    editor.setColour (juce::TextEditor::highlightColourId, getAccentHighlight (*this));
    repaint();
}

void SearchField::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto focused = editor.hasKeyboardFocus (true);

    g.setColour (ThemePalette::sunken);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (focused ? getAccentColour (*this) : ThemePalette::lineSubtle);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f), 8.0f, 1.0f);

    g.setColour (focused ? ThemePalette::textPrimary : ThemePalette::textSecondary);
    drawSearchIcon (g, { 9.0f, (h - 14.0f) * 0.5f, 14.0f, 14.0f }, 1.4f);

    if (hasText())
    {
        g.setColour (ThemePalette::textSecondary);
        drawClearIcon (g, getClearButtonBounds().toFloat(), 1.4f);
    }
}

void SearchField::resized()
{
    // With text the editor stops 27 pixels from the right, clear of the cross that starts 21 from
    // it, so clicks there reach this component's mouseUp rather than the editor; the 31 at the
    // left clears the magnifier drawn from x 9 to 23.
    const auto rightInset = hasText() ? 27 : 9;
    editor.setBounds (31, 0, juce::jmax (0, juce::jmax (0, getWidth() - 31) - rightInset), getHeight());
}

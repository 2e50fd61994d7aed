#pragma once

#include "support/EditorBench.h"

// The user's hands in a chaos walk: mouse and keyboard gestures on the
// program's window, through the bench's real events. Gestures never fail a
// test on their own (a walk asks for things that may not be there); they
// report whether they could be made.
class ChaosUser
{
public:
    explicit ChaosUser (EditorBench& b) : bench (b) {}

    static int rowCount (PresetPane& pane);
    // Scrolls the list until the row shows, as dragging its scroll bar would,
    // and gives the row's centre in the list's coordinates.
    juce::Point<int> showRow (PresetPane& pane, int row);

    void clickRow (PresetPane& pane, int row, juce::ModifierKeys keys = {});
    void rightClickRow (PresetPane& pane, int row);
    // Opens the row's menu and picks its item that deletes, whatever its wording on that pane.
    void deleteFromRowMenu (PresetPane& pane, int row);
    // Presses one row and sweeps to another within the list.
    void dragSelect (PresetPane& pane, int fromRow, int toRow);
    // Presses a row, drags it sideways out of its list and over the other
    // pane, and releases there: over `toRow`, or below the rows for -1.
    void dragAcross (PresetPane& from, int row, PresetPane& to, int toRow);

    // Clicks into the field, then types; `replace` selects what is there first.
    void typeInto (juce::TextEditor& field, const juce::String& text, bool replace, bool inPrompt = false);
    // To whatever has the keyboard focus; the window takes it when nothing
    // has. Nothing while a prompt is open: see pressKeyInPrompt.
    void pressKey (const juce::KeyPress& key);
    void pressKeyInPrompt (const juce::KeyPress& key);
    void typeText (const juce::String& text);

    bool chooseFromAppMenu (const juce::String& item);
    bool chooseFromDeviceMenu (const juce::String& item);
    // Opens the app menu and reads it; the menu stays open.
    std::vector<EditorBench::MenuItem> openAppMenu();
    bool clickStopBox();

private:
    void placePointer (juce::Component& component, juce::Point<int> position);

    EditorBench& bench;
};

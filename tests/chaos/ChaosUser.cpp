/*
 * Drives a walk's gestures as real mouse and key events on the program's window through the bench.
 * Each row gesture first scrolls its row into view with showRow, then acts at a fixed x of 120 and
 * the row's centre y. Keys go through pressKey, which sends nothing while a prompt is open, so
 * only the settler answers prompts; pressKeyInPrompt is the one way into a prompt. The menu
 * choices open a menu, try to pick the item and dismiss the menu when the pick fails, so only
 * openAppMenu leaves a menu open behind it.
 */
#include "ChaosUser.h"

int ChaosUser::rowCount (PresetPane& pane)
{
    // The device pane counts visibleSlots and every other kind counts visibleLibrary, so row
    // numbers index what the pane shows.
    return pane.kind == PresetPane::Kind::Device ? pane.visibleSlots.size() : pane.visibleLibrary.size();
}

juce::Point<int> ChaosUser::showRow (PresetPane& pane, int row)
{
    pane.list.scrollToEnsureRowIsOnscreen (row);
    // Lets the scroll take effect before the row's position is read; otherwise the centre could be
    // that of the row's place before scrolling.
    bench.pump (5);
    // The true argument gives the position in the list's own coordinates; a row spanning 40 to 60
    // gives a centre y of 50.
    return { 120, pane.list.getRowPosition (row, true).getCentreY() };
}

void ChaosUser::placePointer (juce::Component& component, juce::Point<int> position)
{
    // The window system's own pointer goes there too (see EditorBench::placePointer).
    EditorBench::activateWindowOf (component);
    bench.placePointer (component, position);
}

void ChaosUser::clickRow (PresetPane& pane, int row, juce::ModifierKeys keys)
{
    const auto at = showRow (pane, row);
    bench.click (pane.list, at, keys);
}

void ChaosUser::rightClickRow (PresetPane& pane, int row)
{
    const auto at = showRow (pane, row);
    bench.rightClick (pane.list, at);
}

void ChaosUser::deleteFromRowMenu (PresetPane& pane, int row)
{
    rightClickRow (pane, row);
    // Matches on the leading word "Delete", so the item is found whatever wording follows it on
    // either pane.
    for (const auto& item : bench.readMenu())
        if (item.text.startsWith ("Delete"))
            bench.tryPickMenuItem (item.text, 500);
    // If no pick closed the menu it is dismissed here, so it cannot swallow the walk's next
    // gesture.
    if (bench.isMenuOpen())
        bench.dismissMenu();
}

void ChaosUser::dragSelect (PresetPane& pane, int fromRow, int toRow)
{
    const auto from = showRow (pane, fromRow);
    // The end keeps the start's x and takes the end row's centre y without scrolling to it, so it
    // may lie above or below the visible list.
    const auto to = juce::Point<int> (from.x, pane.list.getRowPosition (toRow, true).getCentreY());
    placePointer (pane.list, from);
    bench.mouse.press (pane.list, from);
    // Clamped to 2 px inside the list's top and bottom edges; with a height of 300 the end y stays
    // within 2..298.
    bench.mouse.dragTo (pane.list, to.withY (juce::jlimit (2, pane.list.getHeight() - 2, to.y)), 6);
    bench.mouse.release();
}

void ChaosUser::dragAcross (PresetPane& from, int row, PresetPane& to, int toRow)
{
    // The default drop point, 4 px above the list's bottom edge, is used for -1 or any row out of
    // range.
    juce::Point<int> target { 120, to.list.getHeight() - 4 };
    if (toRow >= 0 && toRow < rowCount (to))
        target = showRow (to, toRow);
    else if (rowCount (to) > 0)
        showRow (to, rowCount (to) - 1);

    const auto start = showRow (from, row);
    placePointer (from.list, start);
    bench.mouse.press (from.list, start);
    // The first sweep by the list's full width carries the pointer out of the source list before
    // it crosses to the other pane.
    bench.mouse.dragTo (from.list, start + juce::Point<int> (from.list.getWidth(), 0), 4);
    bench.mouse.dragTo (to.list, target, 10);
    bench.mouse.release();
}

void ChaosUser::typeInto (juce::TextEditor& field, const juce::String& text, bool replace, bool inPrompt)
{
    bench.click (field);
    // If the click did not give the field the focus, the gesture is dropped rather than typing
    // into whatever else has it.
    if (! field.hasKeyboardFocus (true))
        return;
    const auto send = [&] (const juce::KeyPress& key) { inPrompt ? pressKeyInPrompt (key) : pressKey (key); };
    // Command-A selects all the field's text, so what is typed next replaces it.
    if (replace)
        send (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
    // An empty text is a single backspace: it clears the selection after a replace, or deletes one
    // character otherwise.
    if (text.isEmpty())
    {
        send (juce::KeyPress (juce::KeyPress::backspaceKey));
        return;
    }
    for (auto c : text)
        send (juce::KeyPress (static_cast<int> (c), {}, c));
}

void ChaosUser::pressKey (const juce::KeyPress& key)
{
    // A key meant for the window must not answer a prompt that opened under
    // it: prompts are answered by the settler alone, which notes the answer.
    if (bench.findPrompt() != nullptr)
        return;
    // Only when nothing has the focus does the editor take it; the key is then sent only if the
    // focus really landed.
    if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
        bench.getEditor().grabKeyboardFocus();
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        bench.pressKey (key);
}

void ChaosUser::pressKeyInPrompt (const juce::KeyPress& key)
{
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        bench.pressKey (key);
}

void ChaosUser::typeText (const juce::String& text)
{
    for (auto c : text)
    {
        // Checked before every character, so typing stops as soon as a prompt opens or the focus
        // goes.
        if (bench.findPrompt() != nullptr || juce::Component::getCurrentlyFocusedComponent() == nullptr)
            return;
        bench.typeText (juce::String::charToString (c));
    }
}

bool ChaosUser::chooseFromAppMenu (const juce::String& item)
{
    bench.click (bench.menuButton());
    if (bench.tryPickMenuItem (item))
        return true;
    if (bench.isMenuOpen())
        bench.dismissMenu();
    return false;
}

bool ChaosUser::chooseFromDeviceMenu (const juce::String& item)
{
    bench.click (bench.connectionPill());
    if (bench.tryPickMenuItem (item))
        return true;
    if (bench.isMenuOpen())
        bench.dismissMenu();
    return false;
}

std::vector<EditorBench::MenuItem> ChaosUser::openAppMenu()
{
    bench.click (bench.menuButton());
    // Waits up to a second for the menu to show, then reads it whether or not it did.
    RealMouse::waitFor ([this] { return bench.isMenuOpen(); }, 1000);
    return bench.readMenu();
}

bool ChaosUser::clickStopBox()
{
    auto& bar = bench.statusBar();
    const auto box = bar.getStopButtonBounds();
    // Empty bounds mean the status bar shows no stop box, and nothing is clicked.
    if (box.isEmpty())
        return false;
    bench.click (bar, box.getCentre());
    return true;
}

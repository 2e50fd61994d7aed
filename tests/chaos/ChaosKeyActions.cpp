/*
 * Runs one chaos step that clicks a spot in the editor and then sends Escape, Delete, Backspace,
 * Return or some letters, and reports a gtest failure when the keys break the window's keyboard
 * rules. clickSpot picks and clicks the spot and sets `landed` from classify before the click
 * happens. perform then records the filters, the slot-number toggle, the selections and whether a
 * device delete could run into `before`, and fills the licence with what a Delete may touch. Only
 * then does it send the keys, and check compares the new state with `before` and `landed`, so both
 * must be set before any key is pressed.
 */
#include "ChaosKeyActions.h"

#include <gtest/gtest.h>

namespace
{
// True when c is the area itself or one of its descendants; a null hit, with nothing under the
// point, counts as outside.
bool isInside (juce::Component* c, juce::Component& area)
{
    return c != nullptr && (c == &area || area.isParentOf (c));
}

// Turns perform's key choice, 0 to 4, into a name for the event log and failure messages; any
// other index would read past the table.
const char* nameOf (int what)
{
    static const char* const names[] = { "Escape", "Delete", "Backspace", "letters", "Return" };
    return names[what];
}
} // namespace

void ChaosKeyActions::perform (const ChaosStep& step, ChaosLicence& licence)
{
    juce::String label;
    // When no spot can be clicked, the step sends no keys and runs no check.
    if (! clickSpot (step, label))
        return;

    auto& library = ctx.library();
    auto& device = ctx.device();
    // With a rename open, check still requires both filters unchanged but skips the Escape and
    // Delete rules, which only apply to window and list clicks.
    if (library.renaming || device.renaming)
        landed = Keys::rename; // a second click on a row

    before.libraryFilter = library.searchField.getText();
    before.deviceFilter = device.searchField.getText();
    before.slotNumbers = ctx.bench.transferRail().slotNumbers.getToggleState();
    before.libraryRows = library.getSelectedRowCount();
    before.deviceRows = device.getSelectedRowCount();
    before.usedDeviceRows = ctx.selectedUsedSlots().size();
    // A device delete counts as possible only with connection state 1, no slot names loading and
    // no device job running; check only demands a delete prompt when this held.
    before.canDelete = ctx.connectionState() == 1 && ! EditorTestAccess::loadingSlotNames (ctx.editor())
                       && ! EditorTestAccess::device (ctx.editor()).isJobRunning();

    // The focused list decides: the library's moves files to the bin, any other deletes on the device.
    licence.binCandidates = ctx.selectedLibraryFiles();
    // Both are filled whatever the click hit, so the licence allows either a move to the bin or a
    // device delete.
    licence.deleteSlots = ctx.selectedUsedSlots();

    // Slot 1 picks 0 to 4, in nameOf's order: Escape, Delete, Backspace, letters, Return.
    const auto what = step.pick (1, 5);
    licence.events.add ("clicked " + label + ", then " + nameOf (what));
    switch (what)
    {
        case 0: ctx.user.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); break;
        case 1: ctx.user.pressKey (juce::KeyPress (juce::KeyPress::deleteKey)); break;
        case 2: ctx.user.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey)); break;
        case 3: ctx.user.typeText ("q z"); break;
        default: ctx.user.pressKey (juce::KeyPress (juce::KeyPress::returnKey)); break;
    }
    check (step, landed, what, label);
}

bool ChaosKeyActions::clickSpot (const ChaosStep& step, juce::String& label)
{
    auto& bench = ctx.bench;
    auto& editor = ctx.editor();
    auto& library = ctx.library();
    auto& device = ctx.device();
    auto& rail = bench.transferRail();

    // Each point is in its own component's coordinates; the two list spots have no fixed point and
    // get one from the row that is shown.
    struct Spot
    {
        const char* label;
        juce::Component* component;
        juce::Point<int> point;
    };
    const auto fieldMiddle = library.searchField.getHeight() / 2;
    const Spot spots[] = {
        { "the background", &editor, { editor.getWidth() / 2, editor.getHeight() - 35 } },
        { "the header", &editor, { editor.getWidth() / 3, 30 } },
        { "the library pane's title", &library, { 40, 26 } },
        { "the library pane's count", &library, { 40, 59 } },
        { "the device pane's title", &device, { 40, 26 } },
        { "the device pane's count", &device, { 40, 59 } },
        { "the transfer rail between its buttons", &rail, { rail.getWidth() / 2, rail.upload.getBottom() + 30 } },
        { "the status bar", &bench.statusBar(), { bench.statusBar().getWidth() / 4, 14 } },
        { "the capacity meter", &EditorTestAccess::capacityMeter (editor), EditorTestAccess::capacityMeter (editor).getLocalBounds().getCentre() },
        { "the library folder button", &library.dirButton, library.dirButton.getLocalBounds().getCentre() },
        { "the library filter", &library.searchField.editor, library.searchField.editor.getLocalBounds().getCentre() },
        { "the device filter", &device.searchField.editor, device.searchField.editor.getLocalBounds().getCentre() },
        { "the library filter's magnifier", &library.searchField, { 15, fieldMiddle } },
        { "a library row", &library.list, {} },
        { "a device row", &device.list, {} },
    };
    // Slot 0 chooses one of the 15 spots.
    const auto& spot = spots[step.pick (0, static_cast<int> (std::size (spots)))];
    label = spot.label;

    auto point = spot.point;
    if (spot.component == &library.list || spot.component == &device.list)
    {
        auto& pane = spot.component == &library.list ? library : device;
        const auto rows = ChaosUser::rowCount (pane);
        // An empty or hidden list has no row to click, so the step is skipped.
        if (rows == 0 || ! pane.list.isShowing())
            return false;
        // Slot 2 picks the row, and the point showRow returns is then used in the list's own
        // coordinates.
        point = ctx.user.showRow (pane, step.pick (2, rows));
    }
    // A fixed offset that falls outside a small component, or a hidden component, skips the step
    // instead of clicking somewhere unintended.
    if (! spot.component->isShowing() || ! spot.component->getLocalBounds().contains (point))
        return false;

    // Classified before the click, in editor coordinates, so anything the click opens or moves
    // cannot change what the keys are judged against.
    landed = classify (editor.getLocalPoint (spot.component, point));
    bench.click (*spot.component, point);
    // The folder button opens a menu. It is waited for up to 1000 ms and closed, so the keys reach
    // the window and not the menu.
    if (spot.component == &library.dirButton)
    {
        RealMouse::waitFor ([&] { return bench.isMenuOpen(); }, 1000);
        if (bench.isMenuOpen())
            bench.dismissMenu();
        // Without a window manager nothing hands the focus back to the window when the menu goes.
        EditorBench::activateWindowOf (editor);
    }
    return true;
}

// Filters are tested before the lists, and a click on the magnifier counts as the library filter.
// A disabled list falls through to the window's keys.
ChaosKeyActions::Keys ChaosKeyActions::classify (juce::Point<int> editorPoint)
{
    auto* hit = ctx.editor().getComponentAt (editorPoint);
    auto& library = ctx.library();
    auto& device = ctx.device();
    if (isInside (hit, library.searchField))
        return Keys::libraryFilter;
    if (isInside (hit, device.searchField))
        return Keys::deviceFilter;
    if (isInside (hit, library.list) && library.list.isEnabled())
        return Keys::libraryList;
    if (isInside (hit, device.list) && device.list.isEnabled())
        return Keys::deviceList;
    return Keys::window;
}

void ChaosKeyActions::check (const ChaosStep& step, Keys keys, int what, const juce::String& label)
{
    auto& library = ctx.library();
    auto& device = ctx.device();
    const auto where = "after a click on " + label + " and " + nameOf (what) + " (step #" + juce::String (step.index) + "): ";

    // Letters land only in a filter the user clicked.
    if (keys != Keys::libraryFilter && library.searchField.getText() != before.libraryFilter)
        ADD_FAILURE() << where << "the library filter changed to \"" << library.searchField.getText() << "\"";
    if (keys != Keys::deviceFilter && device.searchField.getText() != before.deviceFilter)
        ADD_FAILURE() << where << "the device filter changed to \"" << device.searchField.getText() << "\"";
    // The toggle must never flip, wherever the click landed and whatever the key.
    if (ctx.bench.transferRail().slotNumbers.getToggleState() != before.slotNumbers)
        ADD_FAILURE() << where << "the slot-number toggle flipped";

    const auto takesWindowKeys = keys == Keys::window || keys == Keys::libraryList || keys == Keys::deviceList;
    // Escape after a window or list click must clear everything: a click on the status bar and
    // then Escape must leave 0 library and 0 device rows selected.
    if (what == 0 && takesWindowKeys && library.getSelectedRowCount() + device.getSelectedRowCount() != 0)
        ADD_FAILURE() << where << "Escape left " << library.getSelectedRowCount() << " library and "
                      << device.getSelectedRowCount() << " device rows selected";

    if ((what == 1 || what == 2) && keys == Keys::window)
    {
        const auto prompt = ctx.bench.readPrompt();
        const auto asksDeviceDelete = prompt.has_value() && prompt->title == "Delete requested"
                                      && prompt->message.startsWith ("Delete ");
        // A missing prompt fails only if a delete could run and used device rows were selected
        // before the key; with none selected, silence passes.
        if (before.canDelete && before.usedDeviceRows > 0 && ! asksDeviceDelete)
            ADD_FAILURE() << where << "no device delete was offered for " << before.usedDeviceRows << " selected presets";
        // Any prompt other than the device delete fails, even when no delete was expected.
        if (prompt.has_value() && ! asksDeviceDelete)
            ADD_FAILURE() << where << "a prompt \"" << prompt->title << "\" opened: " << prompt->message;
    }
}

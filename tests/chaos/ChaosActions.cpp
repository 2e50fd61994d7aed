/*
 * Turns each chaos step into mouse and keyboard input on the running program, and records in the
 * step's licence what that input asked for, so that a later judgement can tell allowed changes
 * from faults. perform looks up the step's kind in a table of lambdas and hands any kind not
 * listed to ChaosLibraryActions. Grants are read from the panes' selections after rows are clicked
 * and just before the click that starts a transfer or delete, so they name what that action works
 * on. Each random choice draws from the step with its own index through pick, chance or mix.
 */
#include "ChaosActions.h"

#include "ChaosKeyActions.h"
#include "ChaosLibraryActions.h"
#include "ChaosLibraryRace.h"
#include "ChaosOddEntries.h"
#include "ChaosPresets.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

using Kind = ChaosStep::Kind;

namespace
{
// Built once, on first use; renameOnDevice indexes it with pick (2, size()).
const juce::StringArray& newNames()
{
    // Taken names, a case change, characters no file name holds, blanks
    // around, and more than fits.
    static const juce::StringArray names { "Init", "Warm Pad", "warm pad", "Bass/Sub 2", "New Lead", "  Spaced  ",
                                           "Keys", "A Name Much Longer Than Twenty Four", "Pad", "Glass: Bell",
                                           "???", "Renamed", "Lo-Fi Keys", "x" };
    return names;
}

// What the inline editor lets through and the rename reports: printable
// characters, at most 24, trimmed.
juce::String asTyped (const juce::String& text)
{
    // The cut comes before the trim. "A Name Much Longer Than Twenty Four" keeps its first 24
    // characters, "A Name Much Longer Than ", and the trim leaves 23. "  Spaced  " comes back as
    // "Spaced". Characters outside 32..126 are dropped and don't count toward the 24.
    juce::String kept;
    for (auto c : text)
        if (c >= 32 && c <= 126 && kept.length() < 24)
            kept += juce::String::charToString (c);
    return kept.trim();
}
} // namespace

void ChaosActions::perform (const ChaosStep& step, ChaosLicence& licence)
{
    auto& bench = ctx.bench;
    // The table is rebuilt on every call. Its lambdas capture step, licence and this by reference,
    // which holds because the chosen one runs before perform returns.
    const std::map<Kind, std::function<void()>> actions {
        { Kind::clickLibraryRow, [&] { clickRow (ctx.library(), step, licence); } },
        { Kind::clickDeviceRow, [&] { clickRow (ctx.device(), step, licence); } },
        { Kind::dragSelectLibrary, [&] { dragSelect (ctx.library(), step, licence); } },
        { Kind::dragSelectDevice, [&] { dragSelect (ctx.device(), step, licence); } },
        { Kind::filterLibrary, [&] { filter (ctx.library(), step, licence); } },
        { Kind::filterDevice, [&] { filter (ctx.device(), step, licence); } },
        { Kind::categoryLibrary, [&] { category (ctx.library(), step, licence); } },
        { Kind::categoryDevice, [&] { category (ctx.device(), step, licence); } },
        { Kind::escapeKey, [&] { ctx.user.pressKey (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { Kind::deleteKey, [&]
          {
              // The focused list decides: the library's moves files to the bin, any other deletes on the device.
              licence.binCandidates = ctx.selectedLibraryFiles();
              licence.deleteSlots = ctx.selectedUsedSlots();
              ctx.user.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
          } },
        { Kind::keysAfterClick, [&] { ChaosKeyActions (ctx).perform (step, licence); } },
        { Kind::upload, [&]
          {
              // Mostly as a user would: some library rows first, sometimes target rows on the device too.
              if (step.chance (0, 0.7))
                  selectRows (ctx.library(), step, 1, 4);
              if (step.chance (2, 0.3))
                  selectRows (ctx.device(), step, 3, 3);
              // The grant is read after the selections are made and before the button is clicked,
              // so it names exactly the rows the upload acts on.
              grantUpload (licence);
              bench.click (bench.transferRail().upload);
          } },
        { Kind::download, [&]
          {
              if (step.chance (0, 0.7))
                  selectRows (ctx.device(), step, 1, 5);
              // Same order as the upload: select, grant, then let ChaosOddEntries and
              // ChaosLibraryRace set up their interference before the click starts the download.
              grantDownload (licence);
              ChaosOddEntries (ctx).beforeDownload (step, licence);
              ChaosLibraryRace (ctx).beforeDownload (step, licence);
              bench.click (bench.transferRail().download);
          } },
        { Kind::dragToDevice, [&] { dragBetweenPanes (true, step, licence); } },
        { Kind::dragToLibrary, [&] { dragBetweenPanes (false, step, licence); } },
        { Kind::renameDevicePreset, [&] { renameOnDevice (step, licence); } },
        { Kind::deleteDevicePresets, [&] { deleteOnDevice (step, licence); } },
        { Kind::deviceMenu, [&] { deviceMenu (step, licence); } },
        { Kind::connectToggle, [&] { connectToggle (licence); } },
        { Kind::refreshDevice, [&] { appMenuItem ("Refresh Device", licence); } },
        { Kind::selectAllOnDevice, [&] { appMenuItem ("Select All on Device", licence); } },
        { Kind::clearSelection, [&] { appMenuItem ("Clear Selection", licence); } },
        { Kind::slotNumberToggle, [&] { bench.click (bench.transferRail().slotNumbers); } },
        { Kind::restart, [&]
          {
              // An inline rename left open is dealt with inside restart, before the event is
              // noted.
              restart (licence);
              licence.events.add ("restarted");
          } },
    };
    // Kinds missing from the table go to ChaosLibraryActions.
    if (const auto it = actions.find (step.kind); it != actions.end())
        it->second();
    else
        ChaosLibraryActions (ctx).perform (step, licence);
}

void ChaosActions::grantOpenRenames (ChaosLicence& licence)
{
    // A library rename is granted with its file, any name, no bytes and leftOpen set; an open
    // device rename is granted by slot in the same way. Both can be open at once, which gives two
    // grants.
    if (const auto file = fileBeingRenamed (ctx.library()))
    {
        licence.libraryRenames.push_back ({ *file, ChaosLicence::anyName, {}, true });
        licence.events.add ("a rename is open on " + file->getFileName());
    }
    auto& device = ctx.device();
    if (device.renaming)
    {
        licence.deviceRenames.push_back ({ device.renameKey, ChaosLicence::anyName, true });
        licence.events.add ("a rename is open on slot " + juce::String (device.renameKey));
    }
}

std::optional<juce::File> ChaosActions::fileBeingRenamed (const PresetPane& library)
{
    // The key is matched over allLibrary, not by row position. When the library isn't renaming, or
    // no entry has the key, the result is empty.
    for (const auto& p : library.allLibrary)
        if (library.renaming && p.id == library.renameKey)
            return p.file;
    return std::nullopt;
}

void ChaosActions::restart (ChaosLicence& licence)
{
    auto& device = ctx.device();
    // Read before the restart, because the erasures below need to know which renames were open at
    // the moment of quitting.
    const auto libraryOpen = fileBeingRenamed (ctx.library());
    const auto deviceOpen = device.renaming ? std::optional<int> (device.renameKey) : std::nullopt;

    ctx.bench.restart();

    // What was granted for them while they were open is void now.
    auto& renames = licence.libraryRenames;
    // Only leftOpen grants for that same file or slot are dropped. With nothing open, the optional
    // is empty and compares unequal to every source, so nothing is erased.
    renames.erase (std::remove_if (renames.begin(), renames.end(),
                                   [&] (const ChaosLicence::LibraryRename& r) { return r.leftOpen && r.source == libraryOpen; }),
                   renames.end());
    auto& slots = licence.deviceRenames;
    slots.erase (std::remove_if (slots.begin(), slots.end(),
                                 [&] (const ChaosLicence::DeviceRename& r) { return r.leftOpen && r.slot == deviceOpen; }),
                 slots.end());
    if (libraryOpen.has_value() || deviceOpen.has_value())
        licence.events.add ("the rename left open went with the program");
}

void ChaosActions::grantUpload (ChaosLicence& licence)
{
    // grant.files lists every selected file, while grant.contents holds only the normalised bytes
    // of files that load and parse as presets of the current model. For example, three selected
    // files with one unreadable give three files and two contents.
    ChaosLicence::UploadGrant grant;
    grant.synth = licence.synth;
    const auto& model = ctx.currentModel();
    for (const auto& f : ctx.selectedLibraryFiles())
    {
        // A file that cannot be read, or holds no preset of the model, is
        // none the program can store: its item fails without the device.
        juce::MemoryBlock bytes;
        if (f.loadFileAsData (bytes) && ChaosPresets::isPreset (model, bytes))
            grant.contents.push_back (ChaosPresets::normalise (model, bytes));
        grant.files.add (f);
    }
    licence.upload = grant;
}

void ChaosActions::grantDownload (ChaosLicence& licence)
{
    ChaosLicence::DownloadGrant grant;
    grant.synth = licence.synth;
    // Only used slots count, and the destination is the folder the library shows at this moment.
    // licence.download is replaced, not merged.
    grant.slots = ctx.selectedUsedSlots();
    grant.folder = ctx.shownFolder();
    licence.download = grant;
}

void ChaosActions::selectRows (PresetPane& pane, const ChaosStep& step, int i, int most)
{
    // Uses the draw indices i, i+1 and i+2. With no rows, or a hidden list, nothing is clicked.
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0 || ! pane.list.isShowing())
        return;
    const auto first = step.pick (i, n);
    ctx.user.clickRow (pane, first);
    // The shift-click extends from first by a pick below most, clamped to the last row: with n =
    // 5, first = 3 and a pick of 2, it lands on row 4. Otherwise the command-clicks go to rows
    // chosen by mix, which may repeat or hit first again.
    if (step.chance (i + 1, 0.5))
        ctx.user.clickRow (pane, juce::jmin (n - 1, first + step.pick (i + 2, most)), juce::ModifierKeys::shiftModifier);
    else
        for (int k = 1; k < 1 + step.pick (i + 2, most); ++k)
            ctx.user.clickRow (pane, static_cast<int> (step.mix (i, k) % static_cast<juce::uint32> (n)), juce::ModifierKeys::commandModifier);
}

void ChaosActions::clickRow (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence)
{
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0 || ! pane.list.isShowing())
    {
        licence.events.add ("no rows");
        return;
    }
    const auto row = step.pick (0, n);
    // Pick values 0 to 2 give a plain click, 3 and 4 a command-click, 5 a shift-click, and any
    // other value opens the row menu.
    switch (step.pick (1, 7))
    {
        case 0: case 1: case 2: ctx.user.clickRow (pane, row); break;
        case 3: case 4: ctx.user.clickRow (pane, row, juce::ModifierKeys::commandModifier); break;
        case 5: ctx.user.clickRow (pane, row, juce::ModifierKeys::shiftModifier); break;
        default:
            // The row menu, looked at and closed.
            ctx.user.rightClickRow (pane, row);
            // The menu may open late or not at all, so it is dismissed only when the wait saw it
            // open.
            RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 300);
            if (ctx.bench.isMenuOpen())
                ctx.bench.dismissMenu();
            break;
    }
    licence.events.add ("row " + juce::String (row));
}

void ChaosActions::dragSelect (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence)
{
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0 || ! pane.list.isShowing())
    {
        licence.events.add ("no rows");
        return;
    }
    const auto from = step.pick (0, n);
    // The end row lies from two rows before to six after the start, clamped to the list. With from
    // = 1 and a pick of 0, the value is -1, clamped to row 0.
    const auto to = juce::jlimit (0, n - 1, from + step.pick (1, 9) - 2);
    ctx.user.dragSelect (pane, from, to);
    licence.events.add ("rows " + juce::String (from) + " to " + juce::String (to));
}

void ChaosActions::filter (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence)
{
    static const juce::StringArray texts { "", "", "", "", "pad", "1", "In", "x", "   ", "Bass/", "preset" };
    // Four of the eleven texts are empty, so clearing the filter is the most frequent choice.
    // Blanks only, a slash and a single letter test the search's edges.
    const auto& text = texts[step.pick (0, texts.size())];
    ctx.user.typeInto (pane.searchField.editor, text, true);
    licence.events.add ("filter \"" + text + "\"");
}

void ChaosActions::category (PresetPane& pane, const ChaosStep& step, ChaosLicence& licence)
{
    ctx.bench.click (pane.categoryBox);
    const auto& categories = pane.model.categories;
    // Half the time, and always when the model lists no categories, "Category: All" is chosen.
    // When the pick fails, the still-open popup is closed so the next step starts without a menu.
    const auto item = step.chance (0, 0.5) || categories.isEmpty() ? juce::String ("Category: All")
                                                                     : categories[step.pick (1, categories.size())];
    if (! ctx.bench.tryPickMenuItem (item) && ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
    licence.events.add (item);
}

void ChaosActions::dragBetweenPanes (bool toDevice, const ChaosStep& step, ChaosLicence& licence)
{
    auto& from = toDevice ? ctx.library() : ctx.device();
    auto& to = toDevice ? ctx.device() : ctx.library();
    const auto n = ChaosUser::rowCount (from);
    if (n == 0 || ! from.list.isShowing())
    {
        licence.events.add ("no rows");
        return;
    }

    // Mostly a row of the selection, so that the selection goes along.
    auto row = step.pick (0, n);
    const auto selected = from.list.getSelectedRows();
    if (! selected.isEmpty() && step.chance (1, 0.7))
        row = selected[step.pick (2, selected.size())];
    const auto targets = ChaosUser::rowCount (to);
    // A toRow of -1 drops beside the rows rather than on one. That happens on a chance of 0.2, and
    // always when the target pane is empty.
    const auto toRow = step.chance (3, 0.2) || targets == 0 ? -1 : step.pick (4, targets);

    // The grant is what the pressed selection will be once the drop asks.
    if (! from.list.isRowSelected (row))
    {
        ctx.user.clickRow (from, row);
        licence.events.add ("pressed row " + juce::String (row));
    }
    // grantUpload reads the library selection and grantDownload the device selection; each matches
    // the pane dragged from.
    if (toDevice)
        grantUpload (licence);
    else
        grantDownload (licence);
    // Only a drag toward the library gets the odd entries and the racing library writes, as the
    // download button does.
    if (! toDevice)
    {
        ChaosOddEntries (ctx).beforeDownload (step, licence);
        ChaosLibraryRace (ctx).beforeDownload (step, licence);
    }
    ctx.user.dragAcross (from, row, to, toRow);
    licence.events.add ("dropped on row " + juce::String (toRow));
}

int ChaosActions::pickPresetRow (PresetPane& pane, const ChaosStep& step, int i)
{
    juce::Array<int> rows;
    // Every library row counts. A device row counts only when its slot has a name. The hidden-list
    // test comes after the scan, so a hidden pane still returns -1.
    for (int row = 0; row < ChaosUser::rowCount (pane); ++row)
        if (pane.kind == PresetPane::Kind::Library || pane.visibleSlots.getReference (row).name.isNotEmpty())
            rows.add (row);
    return rows.isEmpty() || ! pane.list.isShowing() ? -1 : rows[step.pick (i, rows.size())];
}

bool ChaosActions::openRename (PresetPane& pane, int row, bool byMenu)
{
    // The first click selects the row. Without the menu, a second click on the now-selected row
    // opens the inline editor; that click is skipped when the first one already opened it.
    ctx.user.clickRow (pane, row);
    if (byMenu)
    {
        ctx.user.rightClickRow (pane, row);
        if (! ctx.bench.tryPickMenuItem ("Rename", 500) && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }
    else if (! pane.renaming)
    {
        ctx.user.clickRow (pane, row);
    }
    return pane.renaming;
}

bool ChaosActions::finishRename (PresetPane& pane, const juce::String& name, int how, const std::function<void()>& beforeEnd)
{
    ctx.user.typeText (name);
    // The window may lose the focus while the name is typed (its menu or a
    // prompt going, on a busy machine later than usual): the rename is then
    // committed with what was typed so far, as a click elsewhere would.
    if (! pane.renaming)
        return false;
    if (beforeEnd)
        beforeEnd();
    // renameOnDevice passes pick (3, 10): values 0 to 5 press Return, 6 and 7 press Escape, 8 and
    // 9 click the search field.
    if (how < 6)
        ctx.user.pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    else if (how < 8)
        ctx.user.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    else
        ctx.bench.click (pane.searchField.editor); // the editor loses the focus
    return true;
}

void ChaosActions::renameOnDevice (const ChaosStep& step, ChaosLicence& licence)
{
    auto& pane = ctx.device();
    const auto row = pickPresetRow (pane, step, 0);
    if (row < 0)
    {
        licence.events.add ("no preset rows");
        return;
    }
    // The slot is read from the row before the rename opens, because the licence names a slot, not
    // a row.
    const auto slot = pane.visibleSlots.getReference (row).slot;
    if (! openRename (pane, row, step.chance (1, 0.4)))
    {
        licence.events.add ("no rename opened");
        return;
    }
    const auto& name = newNames()[step.pick (2, newNames().size())];
    licence.events.add ("slot " + juce::String (slot) + " to \"" + name + "\"");
    const auto typedAll = finishRename (pane, name, step.pick (3, 10));
    // A fully typed name is recorded as the editor keeps it, so "  Spaced  " is granted as
    // "Spaced". A rename cut short may have committed any part of the name, so any name is
    // allowed.
    licence.deviceRenames.push_back ({ slot, typedAll ? asTyped (name) : ChaosLicence::anyName });
    if (! typedAll)
        licence.events.add ("the rename closed while the name was typed");
}

void ChaosActions::deleteOnDevice (const ChaosStep& step, ChaosLicence& licence)
{
    auto& pane = ctx.device();
    // Rows are picked afresh when nothing is selected, and on a chance of 0.3 otherwise. With no
    // preset row to pick, whatever selection stands is used.
    if (pane.getSelectedPresetCount() == 0 || step.chance (0, 0.3))
    {
        const auto row = pickPresetRow (pane, step, 1);
        if (row >= 0)
            ctx.user.clickRow (pane, row);
        if (row >= 0 && step.chance (2, 0.5))
        {
            // The shift-click reaches up to pick (3, 5) rows further, clamped to the last row.
            const auto last = juce::jmin (ChaosUser::rowCount (pane) - 1, row + step.pick (3, 5));
            ctx.user.clickRow (pane, last, juce::ModifierKeys::shiftModifier);
        }
    }
    // Both lists are read after the clicks, so they match what the delete will act on.
    licence.deleteSlots = ctx.selectedUsedSlots();
    // Where the library list has the focus, the key moves its files to the bin instead.
    licence.binCandidates = ctx.selectedLibraryFiles();
    licence.events.add ("slots " + juce::String (licence.deleteSlots.size()));

    // Three routes: Delete on the list, whose focus is taken only when rows are selected; the row
    // menu on the first selected row, which does nothing with an empty selection; or Backspace
    // with the editor focused.
    switch (step.pick (4, 3))
    {
        case 0: // the list has the focus after the clicks
            if (pane.list.getNumSelectedRows() > 0)
                pane.list.grabKeyboardFocus();
            ctx.user.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
            break;
        case 1:
        {
            const auto rows = pane.list.getSelectedRows();
            if (rows.isEmpty())
                break;
            ctx.user.deleteFromRowMenu (pane, rows[0]);
            break;
        }
        default:
            ctx.editor().grabKeyboardFocus();
            ctx.user.pressKey (juce::KeyPress (juce::KeyPress::backspaceKey));
            break;
    }
}

void ChaosActions::deviceMenu (const ChaosStep& step, ChaosLicence& licence)
{
    ctx.bench.click (ctx.bench.connectionPill());
    if (! RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 1000))
    {
        licence.events.add ("no menu");
        return;
    }
    juce::StringArray items;
    for (const auto& item : ctx.bench.readMenu())
        if (item.enabled)
            items.add (item.text);
    items.add ("(dismiss)");
    // Only enabled items are candidates, plus "(dismiss)", so a menu with nothing enabled is just
    // closed. The choice is logged before it is tried.
    const auto& choice = items[step.pick (0, items.size())];
    licence.events.add (choice);
    if (choice == "(dismiss)" || ! ctx.bench.tryPickMenuItem (choice, 500))
        if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
}

void ChaosActions::appMenuItem (const juce::String& item, ChaosLicence& licence)
{
    // Only a refusal is logged; an item that was chosen leaves no event here.
    if (! ctx.user.chooseFromAppMenu (item))
        licence.events.add (item + " not offered");
}

void ChaosActions::connectToggle (ChaosLicence& licence)
{
    // Whichever of Disconnect or Reconnect is enabled gets picked, and the method returns once
    // that pick took. Disabled entries are only logged. If nothing was picked, the menu still open
    // is closed.
    for (const auto& item : ctx.user.openAppMenu())
    {
        if (item.text == "Disconnect Device" || item.text == "Reconnect Device")
        {
            licence.events.add (item.text + (item.enabled ? "" : " (disabled)"));
            if (item.enabled && ctx.bench.tryPickMenuItem (item.text, 500))
                return;
        }
    }
    if (ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
}

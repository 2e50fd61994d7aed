/*
 * Carries out chaos steps on the library pane: rename, save as, move to bin, import, export, the
 * folder dropdown's add, switch, remove and undo, and refresh. perform dispatches on the step's
 * kind through a static table of member pointers; a kind not in the table does nothing. Each
 * action drives the real UI through ctx.user and ctx.bench, using row clicks, row menus, the app
 * menu and the folder dropdown. It fills the licence with the chooser answer and the results it
 * allows before the menu item is picked. When a row, item or folder is missing, the action logs an
 * event such as "not offered" and closes any open menu.
 */
#include "ChaosLibraryActions.h"

#include "ChaosActions.h"
#include "ChaosOddEntries.h"
#include "ChaosReadiness.h"

#include <map>

using Kind = ChaosStep::Kind;

void ChaosLibraryActions::perform (const ChaosStep& step, ChaosLicence& licence)
{
    using Action = void (ChaosLibraryActions::*) (const ChaosStep&, ChaosLicence&);
    // Built once on first use and shared by every instance, since it holds only member pointers.
    static const std::map<Kind, Action> actions {
        { Kind::renameLibraryPreset, &ChaosLibraryActions::rename }, { Kind::saveAs, &ChaosLibraryActions::saveAs },
        { Kind::moveToBin, &ChaosLibraryActions::moveToBin },        { Kind::importFiles, &ChaosLibraryActions::import },
        { Kind::exportBank, &ChaosLibraryActions::exportBank },      { Kind::addFolder, &ChaosLibraryActions::addFolder },
        { Kind::switchFolder, &ChaosLibraryActions::switchFolder },  { Kind::removeFolder, &ChaosLibraryActions::removeFolder },
        { Kind::undoFolderRemoval, &ChaosLibraryActions::undoRemoval }, { Kind::refreshLibrary, &ChaosLibraryActions::refresh },
    };
    if (const auto it = actions.find (step.kind); it != actions.end())
        (this->*it->second) (step, licence);
}

void ChaosLibraryActions::refresh (const ChaosStep&, ChaosLicence& licence)
{
    if (! ctx.user.chooseFromAppMenu ("Refresh Library"))
        licence.events.add ("not offered");
}

// ChaosReadiness makes the rows show first, so the count covers the rows after that.
int ChaosLibraryActions::rowsToWorkOn (ChaosLicence& licence)
{
    ChaosReadiness (ctx).showRows (ctx.library(), licence);
    return ChaosUser::rowCount (ctx.library());
}

// The first click is plain and replaces the selection; later ones hold the command key to add to
// it. Rows come from mix, so repeats are dropped from the result: with 5 rows and mixes 7, 12 and
// 2, all three clicks hit row 2 and the result is just {2}. Callers read the real selection from
// the pane.
juce::Array<int> ChaosLibraryActions::selectSome (const ChaosStep& step, int i, int most)
{
    auto& pane = ctx.library();
    juce::Array<int> rows;
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0)
        return rows;
    // From 1 to `most` clicks.
    const auto count = 1 + step.pick (i, most);
    for (int k = 0; k < count; ++k)
    {
        const auto row = static_cast<int> (step.mix (i, k) % static_cast<juce::uint32> (n));
        ctx.user.clickRow (pane, row, k == 0 ? juce::ModifierKeys() : juce::ModifierKeys (juce::ModifierKeys::commandModifier));
        rows.addIfNotAlreadyThere (row);
    }
    return rows;
}

void ChaosLibraryActions::rename (const ChaosStep& step, ChaosLicence& licence)
{
    auto& pane = ctx.library();
    const auto n = rowsToWorkOn (licence);
    if (n == 0)
    {
        licence.events.add ("no rows");
        return;
    }
    // The names cover a slash, padding spaces, a duplicate-looking lower-case name and one longer
    // than 24 characters.
    static const juce::StringArray names { "Init", "Warm Pad", "Renamed", "Bass/Sub", "  Lead  ", "???",
                                           "A Name Much Longer Than Twenty Four", "pad", "New One", "Keys" };
    const auto row = step.pick (0, n);

    ctx.user.clickRow (pane, row);
    // Four steps in ten open the rename from the row's menu; the rest rely on a second click on
    // the row, made only if the first did not already open one.
    if (step.chance (1, 0.4))
    {
        ctx.user.rightClickRow (pane, row);
        // Rename not found within 500 ms: the menu is closed so it cannot catch later clicks.
        if (! ctx.bench.tryPickMenuItem ("Rename", 500) && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }
    else if (! pane.renaming)
    {
        ctx.user.clickRow (pane, row);
    }
    // On the row's file, or another's where the rows moved under the clicks.
    const auto file = ChaosActions::fileBeingRenamed (pane);
    if (! file.has_value())
    {
        licence.events.add ("no rename opened");
        return;
    }

    const auto& name = names[step.pick (2, names.size())];
    juce::String typed;
    // Only the first 24 characters are expected to stick. "A Name Much Longer Than Twenty Four"
    // keeps "A Name Much Longer Than ", and trimming gives "A Name Much Longer Than"; "  Lead  "
    // gives "Lead".
    for (auto c : name)
        if (typed.length() < 24)
            typed += juce::String::charToString (c);
    licence.events.add (file->getFileName() + " to \"" + name + "\"");
    ChaosOddEntries (ctx).beforeRename (step, *file, name, licence);
    const auto typedAll = ChaosActions (ctx).finishRename (pane, name, step.pick (3, 10));
    // The full name is typed, but the licence expects the truncated, trimmed one, or any name if
    // typing was cut short.
    licence.libraryRenames.push_back ({ *file, typedAll ? typed.trim() : ChaosLicence::anyName });
    if (! typedAll)
        licence.events.add ("the rename closed while the name was typed");
}

void ChaosLibraryActions::saveAs (const ChaosStep& step, ChaosLicence& licence)
{
    auto& pane = ctx.library();
    const auto n = rowsToWorkOn (licence);
    if (n == 0)
    {
        licence.events.add ("no rows");
        return;
    }
    const auto row = step.pick (0, n);
    // The source is read from the visible row before any click can reorder the rows.
    const auto source = pane.visibleLibrary[row].file;
    ctx.user.clickRow (pane, row);
    ctx.user.rightClickRow (pane, row);

    const auto outside = ctx.world.outside();
    const auto shown = ctx.shownFolder();
    // The targets are a plain name, a name with no extension, one with a foreign extension, a file
    // in the shown folder, the source itself and a same-named file in an addable folder.
    juce::Array<juce::File> targets { outside.getChildFile ("Saved.syx"), outside.getChildFile ("Saved Copy"),
                                      outside.getChildFile ("My.Pad"), shown.getChildFile ("Saved Here.syx"),
                                      source, ctx.world.addableFolders()[0].getChildFile (source.getFileName()) };
    // The extra last choice cancels the chooser with an empty answer and leaves saveSource and
    // saveTarget untouched; with six targets, choice 6 cancels.
    const auto choice = step.pick (1, targets.size() + 1);
    licence.chooserAnswer = choice == targets.size() ? juce::Array<juce::File>() : juce::Array<juce::File> { targets[choice] };
    if (choice < targets.size())
    {
        licence.saveSource = source;
        const auto t = targets[choice];
        // The expected file always ends in .syx: "Saved Copy" becomes "Saved Copy.syx", and
        // "My.Pad" has its extension replaced, giving "My.syx".
        licence.saveTarget = t.hasFileExtension ("syx") ? t : t.withFileExtension ("syx");
    }
    licence.events.add (source.getFileName());
    ChaosOddEntries (ctx).beforeChooser (step, licence);
    if (! ctx.bench.tryPickMenuItem ("Save as...", 500) && ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
}

void ChaosLibraryActions::moveToBin (const ChaosStep& step, ChaosLicence& licence)
{
    auto& pane = ctx.library();
    // Reselects when nothing is selected, and half the time otherwise.
    if (pane.getSelectedRowCount() == 0 || step.chance (0, 0.5))
        selectSome (step, 1, 3);
    // Taken from the pane's actual selection, not from what selectSome returned.
    licence.binCandidates = ctx.selectedLibraryFiles();
    licence.events.add (juce::String (licence.binCandidates.size()) + " files");

    const auto rows = pane.list.getSelectedRows();
    if (step.chance (2, 0.5) && ! rows.isEmpty())
    {
        // Half the time Delete comes from the first selected row's menu; otherwise the Delete key
        // is used.
        ctx.user.deleteFromRowMenu (pane, rows[0]);
    }
    else
    {
        // Focus is taken only when rows are selected; with none, the key goes wherever the focus
        // already is.
        if (! rows.isEmpty())
            pane.list.grabKeyboardFocus();
        ctx.user.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        // Without the library list's focus the key deletes on the device.
        licence.deleteSlots = ctx.selectedUsedSlots();
    }
}

void ChaosLibraryActions::import (const ChaosStep& step, ChaosLicence& licence)
{
    const auto& files = ctx.world.importFiles;
    juce::Array<juce::File> picked;
    // One step in ten picks nothing, so the chooser is cancelled with an empty answer.
    if (! step.chance (0, 0.1))
    {
        // From 1 to 3 picks, chosen through mix; repeats are dropped.
        const auto count = 1 + step.pick (1, 3);
        for (int k = 0; k < count; ++k)
            picked.addIfNotAlreadyThere (files[static_cast<size_t> (step.mix (2, k) % files.size())]);
    }
    licence.chooserAnswer = picked;
    licence.importPicked = picked;
    licence.importFolder = ctx.shownFolder();
    for (const auto& f : picked)
        licence.events.add (f.getFileName());
    ChaosOddEntries (ctx).beforeChooser (step, licence);
    if (! ctx.user.chooseFromAppMenu ("Import Presets into Library..."))
        licence.events.add ("not offered");
}

void ChaosLibraryActions::exportBank (const ChaosStep& step, ChaosLicence& licence)
{
    // In two steps out of ten the current selection is kept, and it may be empty.
    if (step.chance (0, 0.8))
        selectSome (step, 1, 4);
    licence.exportSources = ctx.selectedLibraryFiles();

    const auto outside = ctx.world.outside();
    juce::Array<juce::File> targets { outside.getChildFile ("Bank.syx"), outside.getChildFile ("Bank"),
                                      outside.getChildFile ("Bank.txt"), ctx.shownFolder().getChildFile ("Exported.syx") };
    // Exporting onto one of the presets being exported.
    if (! licence.exportSources.isEmpty())
        targets.add (licence.exportSources.getFirst()); // over a preset of its own
    // As in saveAs, the extra last choice cancels the chooser and leaves exportTarget unset.
    const auto choice = step.pick (2, targets.size() + 1);
    licence.chooserAnswer = choice == targets.size() ? juce::Array<juce::File>() : juce::Array<juce::File> { targets[choice] };
    if (choice < targets.size())
    {
        const auto t = targets[choice];
        // "Bank" is expected as Bank.syx, and "Bank.txt" has its extension replaced, giving
        // Bank.syx.
        licence.exportTarget = t.hasFileExtension ("syx") ? t : t.withFileExtension ("syx");
    }
    licence.events.add (juce::String (licence.exportSources.size()) + " presets");
    ChaosOddEntries (ctx).beforeChooser (step, licence);

    const auto rows = ctx.library().list.getSelectedRows();
    // Half the time the export comes from a row's menu, which needs a selected row; otherwise it
    // comes from the app menu.
    if (step.chance (3, 0.5) && ! rows.isEmpty())
    {
        ctx.user.rightClickRow (ctx.library(), rows[0]);
        if (! ctx.bench.tryPickMenuItem ("Export as a bank...", 500) && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
        return;
    }
    if (! ctx.user.chooseFromAppMenu ("Export Selected from Library..."))
        licence.events.add ("not offered");
}

// True only if the dropdown menu opened within 1000 ms of the click.
bool ChaosLibraryActions::openFolderDropdown()
{
    ctx.bench.click (ctx.library().dirButton);
    return RealMouse::waitFor ([this] { return ctx.bench.isMenuOpen(); }, 1000);
}

void ChaosLibraryActions::addFolder (const ChaosStep& step, ChaosLicence& licence)
{
    auto candidates = ctx.world.addableFolders();
    // Adds one folder that is already in the library to the new ones, so adding a listed folder is
    // tried too.
    candidates.push_back (ctx.world.libraryFolders()[static_cast<size_t> (step.pick (0, 4))]);
    // The extra last choice cancels the chooser with an empty answer.
    const auto choice = step.pick (1, static_cast<int> (candidates.size()) + 1);
    licence.chooserAnswer = choice == static_cast<int> (candidates.size())
                                ? juce::Array<juce::File>()
                                : juce::Array<juce::File> { candidates[static_cast<size_t> (choice)] };
    if (! openFolderDropdown() || ! ctx.bench.tryPickMenuItem ("+ Choose folder...", 500))
        licence.events.add ("not offered");
}

// Returns the folder picked by slot 0, or an empty string when nothing is listed or the dropdown
// did not open; callers stop on the empty string.
juce::String ChaosLibraryActions::openDropdownOnAListedFolder (const ChaosStep& step, ChaosLicence& licence)
{
    const auto folders = ctx.library().folders;
    if (folders.isEmpty() || ! openFolderDropdown())
    {
        licence.events.add ("no folders");
        return {};
    }
    const auto folder = folders[step.pick (0, folders.size())];
    licence.events.add (folder);
    return folder;
}

void ChaosLibraryActions::switchFolder (const ChaosStep& step, ChaosLicence& licence)
{
    const auto folder = openDropdownOnAListedFolder (step, licence);
    if (folder.isEmpty())
        return;
    if (! ctx.bench.tryPickMenuItem (folder, 500) && ctx.bench.isMenuOpen())
        ctx.bench.dismissMenu();
}

void ChaosLibraryActions::removeFolder (const ChaosStep& step, ChaosLicence& licence)
{
    const auto folder = openDropdownOnAListedFolder (step, licence);
    if (folder.isEmpty())
        return;

    // The row's remove zone, pressed and released with the mouse.
    std::function<FolderDropdownRow* (juce::Component&)> find = [&] (juce::Component& parent) -> FolderDropdownRow*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* row = dynamic_cast<FolderDropdownRow*> (child); row != nullptr && row->folder == folder)
                return row;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    FolderDropdownRow* row = nullptr;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents() && row == nullptr; ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isShowing())
            row = find (*c);
    // Without the row nothing can be removed, so the menu is closed and the step ends.
    if (row == nullptr)
    {
        licence.events.add ("row not found");
        ctx.bench.dismissMenu();
        return;
    }
    // The pointer is moved onto the remove zone before the click, so the press lands where the row
    // expects it.
    ctx.bench.placePointer (*row, row->getRemoveZone().getCentre());
    ctx.bench.mouse.click (*row, row->getRemoveZone().getCentre());
    // The menu picks the item from the pointer it tracks, which the bench's
    // events do not move on Linux: the pressed row is picked as a menu item.
    if (! RealMouse::waitFor ([this] { return ! ctx.bench.isMenuOpen(); }, 200))
        ctx.bench.tryPickMenuItem (folder, 200);
}

void ChaosLibraryActions::undoRemoval (const ChaosStep&, ChaosLicence& licence)
{
    // The menu is closed when either the dropdown or its undo item is missing, so it cannot catch
    // later clicks.
    if (! openFolderDropdown() || ! ctx.bench.tryPickMenuItem ("Undo remove", 500))
    {
        licence.events.add ("not offered");
        if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }
}

#include "ChaosRaceWrites.h"

#include "ChaosActions.h"
#include "ChaosPresets.h"

#include "core/PresetFile.h"

bool ChaosRaceWrites::isShown (const juce::File& folder)
{
    return ctx.shownFolder().getFullPathName() == folder.getFullPathName();
}

bool ChaosRaceWrites::placeOnto (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence)
{
    const auto free = taken.isEmpty() || deleteArmed;
    for (int k = 0, way = step.pick (6, 3); k < 3; ++k, way = (way + 1) % 3)
        if (way == 0 ? rename (step, target, name, licence)
            : way == 1 ? saveAs (step, target, licence)
                       : free && ! target.isSymbolicLink() && import (step, target, licence))
            return true;
    return false;
}

bool ChaosRaceWrites::moveAway (const juce::File& target, bool inWindow, ChaosLicence& licence)
{
    // A rename begun and not done ends the race.
    if (inWindow)
    {
        auto& pane = ctx.library();
        for (int row = 0; row < ChaosUser::rowCount (pane) && isShown (target.getParentDirectory()); ++row)
            if (pane.visibleLibrary[row].file == target)
                return renameAway (row, target, licence);
    }

    // Another program that deletes the file outright, nothing keeping its
    // number: as late as it can be, right before the write that may take it.
    deleteArmed = true;
    return true;
}

bool ChaosRaceWrites::deleteNow (const juce::File& target, ChaosLicence& licence)
{
    if (! deleteArmed)
        return true;
    deleteArmed = false;
    // What it takes may be what an earlier race of the step put there.
    juce::MemoryBlock gone;
    target.loadFileAsData (gone);
    if (! target.deleteFile())
        return false;
    licence.deletedByOthers.push_back ({ target, gone });
    ctx.model.folder (target.getParentDirectory()).files.erase (target.getFileName());
    ctx.model.staleNames[target.getParentDirectory().getFullPathName()].insert (target.getFileName());
    licence.events.add ("meanwhile another program deleted " + target.getFileName());
    taken.reset();
    return true;
}

bool ChaosRaceWrites::renameAway (int row, const juce::File& target, ChaosLicence& licence)
{
    // A free name, with the slot prefix the rename keeps.
    const auto prefix = parseSlotPrefix (target, ctx.currentModel().slotCount) >= 1 ? target.getFileNameWithoutExtension().substring (0, 4)
                                                                                  : juce::String();
    juce::String name;
    for (int k = 1; k <= 9 && name.isEmpty(); ++k)
    {
        const auto candidate = "Moved Away" + (k > 1 ? " " + juce::String (k) : juce::String());
        const auto file = target.getSiblingFile (prefix + candidate + ".syx");
        if (! file.exists() && ! file.isSymbolicLink())
            name = candidate;
    }
    auto& pane = ctx.library();
    if (name.isEmpty() || ! openRename (pane, row, target))
        return false;

    licence.events.add ("meanwhile renamed " + target.getFileName() + " away to \"" + name + "\"");
    const auto typedAll = ChaosActions (ctx).finishRename (pane, name, 0);
    licence.libraryRenames.push_back ({ target, typedAll ? name : ChaosLicence::anyName, taken });
    // Moved there only once the new name holds the preset renamed as typed;
    // the old name gone says only that it moved, to whatever name the editor held.
    const auto moved = target.getSiblingFile (prefix + name + ".syx");
    const auto expected = ChaosPresets::renamed (ctx.currentModel(), taken, name);
    if (typedAll && waitForRename (target, moved, expected))
        movedTo = moved;
    else
        licence.libraryRenames.back().name = ChaosLicence::anyName;
    if (! RealMouse::waitFor ([&target] { return ! target.exists() && ! target.isSymbolicLink(); }, 2000))
        return false;
    taken.reset();
    return true;
}

bool ChaosRaceWrites::openRename (PresetPane& pane, int row, const juce::File& file)
{
    if (! closeRename (pane))
        return false;
    // The click may be the second on the row, which opens its rename with the name selected.
    ctx.user.clickRow (pane, row);
    if (! pane.renaming)
    {
        ctx.user.rightClickRow (pane, row);
        if (! ctx.bench.tryPickMenuItem ("Rename", 500) && ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
    }
    // The download's saved files join the rows as they come, and may have
    // moved the row under the clicks: a rename open on another is closed.
    if (pane.renaming && ChaosActions::fileBeingRenamed (pane) != file)
    {
        closeRename (pane);
        return false;
    }
    return pane.renaming;
}

bool ChaosRaceWrites::closeRename (PresetPane& pane)
{
    // A click inside an open rename moves its caret, and the typing would
    // join the name there: the user closes it first, unchanged.
    if (pane.renaming && pane.renameEditor.hasKeyboardFocus (false))
        ctx.user.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    return ! pane.renaming;
}

bool ChaosRaceWrites::rename (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence)
{
    // A rename keeps the old file's slot prefix: only a row without one, in
    // the target's folder, gives the download's name.
    auto& pane = ctx.library();
    if (! isShown (target.getParentDirectory()) || name.length() > ctx.currentModel().nameLength)
        return false;
    juce::Array<int> rows;
    const auto slotCount = ctx.currentModel().slotCount;
    for (int row = 0; row < ChaosUser::rowCount (pane); ++row)
    {
        const auto file = pane.visibleLibrary[row].file;
        const auto prefix = parseSlotPrefix (file, slotCount) >= 1 ? file.getFileNameWithoutExtension().substring (0, 4) : juce::String();
        if (file != target && file != movedTo && file.getSiblingFile (prefix + makeLegalPresetFileName (name.trim()) + ".syx") == target)
            rows.add (row);
    }
    if (rows.isEmpty())
        return false;

    const auto row = rows[step.pick (5, rows.size())];
    const auto source = pane.visibleLibrary[row].file;
    if (! openRename (pane, row, source))
        return false;

    licence.events.add ("meanwhile renamed " + source.getFileName() + " to \"" + name + "\"");
    juce::MemoryBlock was;
    source.loadFileAsData (was);
    const auto typedAll = ChaosActions (ctx).finishRename (pane, name, 0, [&] { deleteNow (target, licence); });
    licence.libraryRenames.push_back ({ source, typedAll ? name.trim() : ChaosLicence::anyName, was });
    // A link to nowhere under the name is asked about as a file.
    if (! taken.isEmpty() || target.isSymbolicLink())
        answerOverwrite (licence);
    // Written there only once the name holds the preset renamed as typed:
    // its own file gone says only that it moved, to whatever name the editor held.
    const auto& model = ctx.currentModel();
    const auto expected = ChaosPresets::renamed (model, was, name.substring (0, model.nameLength).trim());
    if (typedAll && waitForRename (source, target, expected))
    {
        // Its old name is free now: a file the download puts there later is a new one.
        if (! source.exists() && ! source.isSymbolicLink())
            licence.freedMeanwhile.add (source);
        renamedOnto = licence.libraryRenames.size() - 1;
        return true;
    }
    // The name typed may have met other text in the editor: any name then.
    licence.libraryRenames.back().name = ChaosLicence::anyName;
    return false;
}

void ChaosRaceWrites::answerOverwrite (ChaosLicence& licence)
{
    if (! RealMouse::waitFor ([this] { return ctx.bench.findPrompt() != nullptr; }, 2000))
        return;
    const auto read = ctx.bench.readPrompt();
    if (! read.has_value() || read->title != "File already exists" || ! read->buttons.contains ("Overwrite"))
        return;
    licence.answers.push_back ({ read->title, read->message, "Overwrite", false, true });
    licence.events.add ("\"" + read->title + "\": Overwrite");
    ctx.bench.pressPromptButton ("Overwrite");
}

bool ChaosRaceWrites::saveAs (const ChaosStep& step, const juce::File& target, ChaosLicence& licence)
{
    auto& pane = ctx.library();
    const auto n = ChaosUser::rowCount (pane);
    if (n == 0)
        return false;
    auto row = step.pick (4, n);
    if (pane.visibleLibrary[row].file == target || pane.visibleLibrary[row].file == movedTo)
        row = (row + 1) % n;
    const auto source = pane.visibleLibrary[row].file;
    if (source == target || source == movedTo || ! closeRename (pane))
        return false;
    ctx.user.clickRow (pane, row);
    // The second click on the row opened its rename, over the row the menu is asked of.
    if (! closeRename (pane))
        return false;
    ctx.user.rightClickRow (pane, row);
    // The menu is the clicked row's: no other file's, should the rows have moved.
    if (row >= ChaosUser::rowCount (pane) || pane.visibleLibrary[row].file != source)
    {
        if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
        return false;
    }
    if (! ctx.bench.tryPickMenuItem ("Save as...", 500))
    {
        if (ctx.bench.isMenuOpen())
            ctx.bench.dismissMenu();
        return false;
    }
    if (! RealMouse::waitFor ([this] { return ctx.bench.fileDialogs.getPendingCount() > 0; }, 2000))
        return false;

    // The name was taken as the user chose it: the chooser asked about it.
    deleteNow (target, licence);
    licence.saveSource = source;
    licence.saveTarget = target;
    licence.chooserAsked.add (target);
    licence.events.add ("meanwhile saved " + source.getFileName() + " as " + target.getFileName());
    ctx.bench.fileDialogs.answerPending ({ target });
    return waitForChange (target, taken);
}

bool ChaosRaceWrites::import (const ChaosStep& step, const juce::File& target, ChaosLicence& licence)
{
    if (! isShown (target.getParentDirectory()) || (picked == juce::File() && ! prepareImport (step, target)))
        return false;
    licence.importPicked.add (picked);
    licence.importFolder = ctx.shownFolder();
    if (! ctx.user.chooseFromAppMenu ("Import Presets into Library...")
        || ! RealMouse::waitFor ([this] { return ctx.bench.fileDialogs.getPendingCount() > 0; }, 2000))
        return false;
    // An import onto a name still taken would take another name.
    if (! deleteNow (target, licence))
    {
        ctx.bench.fileDialogs.answerPending ({});
        return false;
    }
    licence.events.add ("meanwhile imported " + picked.getFileName());
    ctx.bench.fileDialogs.answerPending ({ picked });
    return waitForChange (target, {});
}

bool ChaosRaceWrites::prepareImport (const ChaosStep& step, const juce::File& target)
{
    // A single preset keeps its own file name when imported. Among the files
    // to import, which the harness itself puts there.
    const auto file = ctx.world.incoming().getChildFile (target.getFileName());
    const auto bytes = ctx.world.makePreset (0, "Imported", 1, 4, static_cast<int> (step.r[3] % 100000));
    if (file.isDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
        return false;
    ctx.model.folder (ctx.world.incoming()).files[file.getFileName()] = bytes;
    ctx.world.importContents[file.getFileName()] = { bytes };
    picked = file;
    return true;
}

bool ChaosRaceWrites::waitForRename (const juce::File& source, const juce::File& target, const juce::MemoryBlock& expected)
{
    // Bytes the name held already (a rename of a copy of them) say nothing
    // until the old name is gone too.
    const auto heldAlready = ChaosPresets::same (taken, expected);
    return RealMouse::waitFor ([&]
                               {
                                   juce::MemoryBlock now;
                                   return target.existsAsFile() && target.loadFileAsData (now) && ChaosPresets::same (now, expected)
                                          && (! heldAlready || ! source.exists());
                               },
                               2000);
}

bool ChaosRaceWrites::waitForChange (const juce::File& target, const juce::MemoryBlock& was)
{
    return RealMouse::waitFor ([&]
                               {
                                   juce::MemoryBlock now;
                                   return target.existsAsFile() && (was.isEmpty() || (target.loadFileAsData (now) && now != was));
                               },
                               2000);
}

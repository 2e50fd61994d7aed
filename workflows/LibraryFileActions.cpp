#include "workflows/LibraryFileActions.h"

#include "core/FileIdentity.h"
#include "core/PresetFileWriter.h"
#include "core/ShellFolders.h"
#include "workflows/EditorPrompt.h"
#include "workflows/FileDialogs.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/RecycleBin.h"

namespace
{
juce::String countText (int count, const char* singular, const char* plural)
{
    return juce::String (count) + " " + (count == 1 ? singular : plural);
}
} // namespace

juce::File LibraryFileActions::getChooserStartFolder (const juce::String& remembered, const juce::File& fallback)
{
    if (juce::File::isAbsolutePath (remembered) && juce::File (remembered).isDirectory())
        return juce::File (remembered);
    if (fallback.isDirectory())
        return fallback;
    return ShellFolders::getCurrent().getUserProfileFolder();
}

juce::File LibraryFileActions::withPresetExtension (const juce::File& chosen)
{
    return chosen.hasFileExtension ("syx") ? chosen : chosen.withFileExtension ("syx");
}

void LibraryFileActions::confirmFixedTarget (PelmoraAudioProcessorEditor& editor, const juce::File& chosen,
                                             const juce::File& target, TargetWrite write)
{
    // Taken is what the write finds taken: a link whose target is gone too.
    const auto holder = NameHolder::of (target);
    if (! holder.isTaken())
    {
        write (editor, std::nullopt);
        return;
    }
    // The chooser warned about a name it saw taken; a link to nowhere it may not have.
    if (target == chosen && target.exists())
    {
        write (editor, holder);
        return;
    }
    confirmReplace (editor, target, std::move (write));
}

void LibraryFileActions::confirmReplace (PelmoraAudioProcessorEditor& editor, const juce::File& target, TargetWrite write)
{
    // The answer covers what is there as the question is asked.
    auto* prompt = EditorPrompt::create (editor, "File already exists", "\"" + target.getFileName() + "\" already exists. Replace it?");
    prompt->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([safe = editor.safeThis, write, asked = NameHolder::of (target)] (int result)
                                                                        {
                                                                            if (auto* e = safe.getComponent(); e != nullptr && result == 1)
                                                                                write (*e, asked);
                                                                        }),
                             true);
}

const LibraryPreset* LibraryFileActions::findLibraryPreset (const PelmoraAudioProcessorEditor& editor, int id)
{
    for (const auto& preset : editor.libraryPane.allLibrary)
        if (preset.id == id)
            return &preset;
    return nullptr;
}

juce::Array<LibraryPreset> LibraryFileActions::getSelectedLibraryPresets (const PelmoraAudioProcessorEditor& editor)
{
    const auto ids = editor.libraryPane.getSelectedLibraryIds();
    juce::Array<LibraryPreset> presets;
    for (const auto& preset : editor.libraryPane.allLibrary)
        if (ids.contains (preset.id))
            presets.add (preset);
    return presets;
}

// ---- save as ----

void LibraryFileActions::doLibrarySaveAs (int id)
{
    const auto* preset = findLibraryPreset (editor, id);
    if (preset == nullptr || preset->file.getFullPathName().isEmpty())
        return;

    const auto start = getChooserStartFolder (editor.processorRef.lastFileChooserFolder, juce::File (editor.libraryPane.currentFolder));
    const auto initial = start.getChildFile (makeLegalPresetFileName (preset->name) + ".syx");

    FileDialogs::Request request { "Save preset as", initial, "*.syx",
                                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                       | juce::FileBrowserComponent::warnAboutOverwriting };
    FileDialogs::getCurrent().launch (request, [safe = editor.safeThis, source = preset->file] (const juce::Array<juce::File>& results)
                                      {
                                          if (auto* e = safe.getComponent())
                                              LibraryFileActions (*e).saveLibraryPresetAs (source, results);
                                      });
}

void LibraryFileActions::saveLibraryPresetAs (const juce::File& source, const juce::Array<juce::File>& results)
{
    const auto chosen = results.isEmpty() ? juce::File() : results.getFirst();
    if (chosen.getFullPathName().isEmpty())
        return;

    editor.processorRef.lastFileChooserFolder = chosen.getParentDirectory().getFullPathName();

    const auto target = withPresetExtension (chosen);
    if (FileIdentity::isSameEntry (source, target))
    {
        copyPresetFile (source, target, std::nullopt);
        return;
    }

    // A file there now was warned about, by the chooser or by the prompt
    // about the fixed name; one that appears later was not.
    confirmFixedTarget (editor, chosen, target, [source, target] (PelmoraAudioProcessorEditor& e, const Replaceable& asked)
                        { LibraryFileActions (e).copyPresetFile (source, target, asked); });
}

void LibraryFileActions::copyPresetFile (const juce::File& source, const juce::File& target, const Replaceable& askedAbout)
{
    // Saved onto itself there is nothing to copy, but the file must still be
    // there to count as saved. Otherwise the copy is written beside the
    // target first and then put in its place in one rename, as a preset
    // rewrite is, so a failed copy leaves whatever the target held.
    juce::MemoryBlock bytes;
    bool nameTaken = false;
    const auto saved = FileIdentity::isSameEntry (source, target)
                           ? source.existsAsFile()
                           : loadRegularFile (source, bytes) == FileLoad::loaded && writeCopy (target, bytes, askedAbout, nameTaken);
    if (nameTaken)
    {
        // A file took the name after the user was asked (a download, say):
        // nobody was asked about it, so the chooser's question is asked now.
        confirmReplace (editor, target, [source, target] (PelmoraAudioProcessorEditor& e, const Replaceable& asked)
                        { LibraryFileActions (e).copyPresetFile (source, target, asked); });
        return;
    }
    if (! saved)
    {
        editor.setStatusText ("Couldn't save preset");
        return;
    }

    if (target.getParentDirectory() == juce::File (editor.libraryPane.currentFolder))
    {
        // The source may have changed under the program since it was listed:
        // the copy is listed only as what it is, a preset of the model or not.
        juce::MemoryBlock copied;
        if (loadRegularFile (target, copied) == FileLoad::loaded && isValidPresetFile (editor.currentDevice, copied))
        {
            editor.libraryPane.addLibraryPreset (readPresetHeader (editor.currentDevice, target));
        }
        else
        {
            juce::Array<int> rows;
            const auto written = FileIdentity::of (target);
            for (const auto& preset : editor.libraryPane.allLibrary)
                if (preset.file.getFullPathName() == target.getFullPathName()
                    || (written.has_value() && FileIdentity::of (preset.file) == written))
                    rows.add (preset.id);
            editor.libraryPane.removeLibraryPresets (rows);
        }
    }

    editor.setStatusText ("Saved preset to " + target.getFullPathName());
}

bool LibraryFileActions::writeCopy (const juce::File& target, const juce::MemoryBlock& bytes, const Replaceable& askedAbout,
                                    bool& nameTaken)
{
    PresetFileWriter writer (target);
    if (askedAbout.has_value())
        writer.replaceOnly (*askedAbout);
    else
        writer.setPlacement (PresetFileWriter::Placement::keepExisting);
    const auto written = writer.commit (bytes);
    nameTaken = writer.wasNameTaken();
    return written;
}

// ---- rename ----

juce::File LibraryFileActions::getRenameTarget (const juce::File& oldFile, const juce::String& legalName) const
{
    const auto prefix = parseSlotPrefix (oldFile, editor.currentDevice.slotCount) >= 1
                            ? oldFile.getFileNameWithoutExtension().substring (0, 4)
                            : juce::String();
    return oldFile.getSiblingFile (prefix + legalName + ".syx");
}

void LibraryFileActions::doLibraryRename (int id, const juce::String& requestedName)
{
    const auto* preset = findLibraryPreset (editor, id);
    if (preset == nullptr || preset->file.getFullPathName().isEmpty())
        return;

    const auto name = requestedName.substring (0, editor.currentDevice.nameLength).trim();
    if (name.isEmpty())
        return;

    const auto legalName = makeLegalPresetFileName (name);
    if (legalName.isEmpty())
    {
        editor.setStatusText ("Preset name is invalid");
        return;
    }

    const auto oldFile = preset->file;
    const auto newFile = getRenameTarget (oldFile, legalName);

    // Only the preset's own entry is no question: a link, or a hard link,
    // under the new name is another entry, and anything that holds the name
    // (a link to nowhere too) is asked about.
    if (FileIdentity::isSameEntry (oldFile, newFile) || ! NameHolder::of (newFile).isTaken())
    {
        renameLibraryFile (id, oldFile, newFile, name);
        return;
    }
    showRenamePrompt (id, oldFile, newFile, name);
}

void LibraryFileActions::showRenamePrompt (int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name)
{
    auto* prompt = EditorPrompt::create (editor, "File already exists",
                                 "\"" + newFile.getFileName() + "\" already exists in the library folder");
    prompt->addButton ("Overwrite", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Keep both", 2);
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The answer covers what holds the name as the question is asked.
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([safe = editor.safeThis, id, oldFile, newFile, name,
                                                                         asked = NameHolder::of (newFile)] (int result)
                                                                        {
                                                                            if (auto* e = safe.getComponent())
                                                                                LibraryFileActions (*e).onLibraryRenameAnswer (result, id, oldFile, newFile, name, asked);
                                                                        }),
                             true);
}

void LibraryFileActions::onLibraryRenameAnswer (int result, int id, const juce::File& oldFile, const juce::File& newFile,
                                                const juce::String& name, const NameHolder& askedAbout)
{
    if (result == 1)
    {
        renameLibraryFile (id, oldFile, newFile, name, askedAbout);
    }
    else if (result == 2)
    {
        if (const auto sibling = NameHolder::findFreeSibling (newFile))
            renameLibraryFile (id, oldFile, *sibling, name);
        else
            editor.setStatusText ("Couldn't rename " + oldFile.getFileName());
    }
}

void LibraryFileActions::renameLibraryFile (int id, const juce::File& oldFile, const juce::File& newFile, const juce::String& name,
                                            const std::optional<NameHolder>& askedAbout)
{
    // Decided before the write: afterwards both names exist either way. A
    // rewrite in place (the same name, or the same entry under other letter
    // case) may replace the preset's own entry and nothing else: the one
    // held here, before the read, so that a file another program saved
    // under the name between the read and the rewrite is never replaced.
    const auto sameEntry = FileIdentity::isSameEntry (oldFile, newFile);
    const auto replaceable = sameEntry ? std::optional<NameHolder> (NameHolder::of (newFile)) : askedAbout;
    // Held from before the read: the old name is deleted only while it
    // still holds the file the preset was read from, not one another program
    // made there since (which a freed number would let pass for it).
    const auto source = sameEntry ? std::optional<NameHolder>() : std::optional<NameHolder> (NameHolder::of (oldFile));
    // A hard link under the new name is the same file: on Windows the write
    // lets go of it, and only its number is left to tell it by. The old name
    // still holds it then, so that number cannot have passed to another file.
    const auto sourceId = source.has_value() ? source->getIdentity() : std::nullopt;
    const auto newIsSameFile = sourceId.has_value() && FileIdentity::ofEntry (newFile) == sourceId;

    bool nameTaken = false;
    if (! renamePresetFile (editor.currentDevice, oldFile, newFile, name, replaceable.has_value(), &nameTaken,
                            replaceable.has_value() ? &*replaceable : nullptr))
    {
        // Taken since it was looked at (a download placed its file there),
        // or by another file than the one asked about: asked about now. The
        // row goes by file, as the folder may have been read again meanwhile.
        // A rewrite in place asks nothing: the file saved anew under the
        // preset's own name is not the preset that was read, and stays.
        if (nameTaken && ! sameEntry)
            for (const auto& row : editor.libraryPane.allLibrary)
                if (row.file == oldFile)
                    return showRenamePrompt (row.id, oldFile, getRenameTarget (oldFile, makeLegalPresetFileName (name)), name);
        editor.setStatusText ("Couldn't rename " + oldFile.getFileName());
        return;
    }

    // A replaced name might also have been another way to the old entry (a
    // hard link told by letter case the file system ignores).
    auto& pane = editor.libraryPane;
    const auto oldIsItself = source.has_value()
                             && (source->isSameEntryAs (NameHolder::of (oldFile))
                                 || (newIsSameFile && FileIdentity::ofEntry (oldFile) == sourceId));
    if (oldIsItself)
        NameHolder::letGoOf (oldFile);
    if (! sameEntry && (! oldIsItself || ! oldFile.deleteFile()))
    {
        editor.setLibraryFolder (pane.currentFolder);
        editor.setStatusText ("Renamed preset, but couldn't delete the old file " + oldFile.getFileName());
        return;
    }

    // The old row goes by file, as a rescan while the prompt was open gave
    // the rows new ids; and by id, as a file rewritten in place may be
    // reached by the new name through other letters (É for é) than the row's.
    juce::Array<int> rows { id };
    for (const auto& row : pane.allLibrary)
        if (row.file == oldFile && row.id != id)
            rows.add (row.id);
    pane.removeLibraryPresets (rows);
    pane.addLibraryPreset (readPresetHeader (editor.currentDevice, newFile));
    pane.list.deselectAllRows();
    editor.updateControls();
    editor.setStatusText ("Renamed preset to " + name);
}

// ---- move to the Bin ----

void LibraryFileActions::doLibraryDelete()
{
    if (editor.libraryPane.getSelectedLibraryIds().isEmpty())
    {
        editor.setStatusText ("Select library presets to delete");
        return;
    }

    const auto presets = getSelectedLibraryPresets (editor);
    if (presets.isEmpty())
        return;

    const auto message = presets.size() == 1 ? juce::String ("Move the selected preset to the Bin?")
                                             : "Move " + juce::String (presets.size()) + " selected presets to the Bin?";
    auto* prompt = EditorPrompt::create (editor, "Delete requested", message);
    prompt->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The answer covers the files there as the question is asked. Held
    // only while a reserve of descriptors stays free, so that a question
    // about thousands of files never starves the program's own work (a
    // download's file, the moves); past the reserve a file is left unheld.
    std::vector<NameHolder> asked;
    asked.reserve (static_cast<size_t> (presets.size()));
    for (const auto& preset : presets)
        asked.push_back (NameHolder::ofLeavingReserve (preset.file));
    prompt->enterModalState (true, juce::ModalCallbackFunction::create ([safe = editor.safeThis, presets, asked] (int result)
                                                                        {
                                                                            if (auto* e = safe.getComponent())
                                                                                LibraryFileActions (*e).moveLibraryPresetsToBin (result, presets, asked);
                                                                        }),
                             true);
}

void LibraryFileActions::moveLibraryPresetsToBin (int result, const juce::Array<LibraryPreset>& presets,
                                                  const std::vector<NameHolder>& asked)
{
    if (result != 1)
    {
        for (const auto& holder : asked)
            holder.release();
        return;
    }

    // A file already gone from disk (its folder deleted, say) was not moved
    // and is not counted as moved; its row goes all the same, since it
    // stands for nothing any more.
    juce::Array<juce::File> moved, gone;
    auto& bin = RecycleBin::getCurrent();
    enum class Verdict
    {
        take,
        goneAlready,
        leave
    };
    for (int i = 0; i < presets.size(); ++i)
    {
        // Only the preset file itself goes: a folder put in its place
        // meanwhile is not the file the user asked to move, nor is a file
        // another program made under its name since (one saved by deleting
        // and writing anew), which stays, as a locked file does. A file
        // never told apart goes as named.
        const auto& preset = presets.getReference (i);
        const auto* before = static_cast<size_t> (i) < asked.size() ? &asked[static_cast<size_t> (i)] : nullptr;
        const auto verdict = [&]
        {
            const auto now = before != nullptr ? before->lookAgain (preset.file) : NameHolder::of (preset.file);
            if (! preset.file.existsAsFile())
                return Verdict::goneAlready;
            if (before != nullptr && before->getIdentity().has_value() && ! before->isSameEntryAs (now))
                return Verdict::leave;
            // Nor is one whose name held nothing that could be held open
            // when asked (past the reserve of descriptors, or already gone)
            // where the file system tells files apart: it cannot be told
            // from a file made since, and stays too. Looked at without a
            // descriptor, as they may still be short.
            if (before != nullptr && ! before->getIdentity().has_value() && FileIdentity::ofEntry (preset.file).has_value())
                return Verdict::leave;
            return Verdict::take;
        }();
        // Compared, the file's hold goes at once, not after every move: the
        // moves, and whatever else the program does meanwhile, get the
        // descriptors back one by one.
        if (before != nullptr)
            before->release();
        if (verdict == Verdict::goneAlready)
            gone.add (preset.file);
        if (verdict != Verdict::take)
            continue;
        NameHolder::letGoOf (preset.file);
        if (bin.moveToBin (preset.file))
            moved.add (preset.file);
        // Deleted by another program while held, a file goes on Windows only once let go.
        else if (! preset.file.exists())
            gone.add (preset.file);
    }

    // The rows go by file: a rescan while the prompt was open (a device of
    // the other model came and went) gave them ids of their own.
    // Matched by exact path text, as the scan wrote it: in a folder that
    // tells letter case apart, pad.syx going to the Bin leaves Pad.syx.
    const auto listed = [] (const juce::Array<juce::File>& files, const juce::File& file)
    {
        for (const auto& f : files)
            if (f.getFullPathName() == file.getFullPathName())
                return true;
        return false;
    };
    juce::Array<int> rows;
    for (const auto& row : editor.libraryPane.allLibrary)
        if (listed (moved, row.file) || listed (gone, row.file))
            rows.add (row.id);
    editor.libraryPane.removeLibraryPresets (rows);
    editor.libraryPane.list.deselectAllRows();
    editor.updateControls();

    auto text = "Moved " + countText (moved.size(), "preset", "presets") + " to Bin";
    if (! gone.isEmpty())
        text << " (" << countText (gone.size(), "file was", "files were") << " already gone)";
    editor.setStatusText (text);
}

/*
 * Each action works through the editor: the folder list lives in editor.libraryFolders and is
 * copied to the processor by writeBackFolders after every add, removal or undo. The pane is
 * refreshed in one of two ways: setLibraryFolder rescans and rebuilds everything, while
 * showFolderList redraws only the dropdown. A removal first snapshots the list and the shown
 * folder into folderRemovalUndo, and each later removal overwrites that snapshot. Adding a folder
 * discards it, so only the latest removal can be undone, and only until a folder is added.
 */
#include "workflows/LibraryFolderActions.h"

#include "core/PresetFile.h"
#include "core/ShellFolders.h"
#include "workflows/FileDialogs.h"
#include "workflows/EditorPrompt.h"
#include "workflows/LibraryFileActions.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

bool LibraryFolderActions::isExistingDirectory (const juce::String& path)
{
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory();
}

bool LibraryFolderActions::setLibraryFolder (const juce::String& path)
{
    // The folder shown before stays shown, rows and all, when the new one is not there.
    if (path.isNotEmpty() && ! isExistingDirectory (path))
    {
        editor.setStatusText ("Library folder unavailable: " + path);
        return false;
    }

    // An empty path is stored as well, so the processor also remembers that no folder is shown.
    editor.processorRef.defaultLibraryFolder = path;

    auto& pane = editor.libraryPane;
    pane.setLibraryPresets (path.isEmpty() ? juce::Array<LibraryPreset>()
                                           : scanLibraryFolder (editor.currentDevice, juce::File (path)));
    pane.setLibraryFolders (editor.libraryFolders.allFolders, path, editor.libraryFolders.visibleDefaults.size());
    // The rows were just replaced by the new scan, so any earlier selection is cleared.
    pane.list.deselectAllRows();
    editor.updateControls();

    editor.setStatusText (path.isEmpty() ? juce::String ("Choose a library folder") : "Library location set to " + path);
    return true;
}

void LibraryFolderActions::chooseLibraryFolder()
{
    const auto& shown = editor.libraryPane.currentFolder;
    // When the shown folder is empty or has vanished, the chooser starts in the user's profile
    // folder.
    const auto start = isExistingDirectory (shown) ? juce::File (shown) : ShellFolders::getCurrent().getUserProfileFolder();

    FileDialogs::Request request { "Choose library folder", start, {},
                                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
    // The callback captures safeThis, not this, because the editor may be gone when the chooser
    // answers. A cancel gives empty results and does nothing.
    FileDialogs::getCurrent().launch (request, [safe = editor.safeThis] (const juce::Array<juce::File>& results)
                                      {
                                          if (auto* e = safe.getComponent(); e != nullptr && ! results.isEmpty())
                                              LibraryFolderActions (*e).addChosenLibraryFolder (results.getFirst());
                                      });
}

void LibraryFolderActions::addChosenLibraryFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return;

    // Only whether such files exist: presets of the other model count too.
    if (folder.getNumberOfChildFiles (juce::File::findFiles, "*.syx") == 0)
    {
        auto* alert = EditorPrompt::create (editor, "No presets found", "The selected folder does not contain any .syx files");
        alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        alert->enterModalState (true, nullptr, true);
    }

    editor.addLibraryFolder (path);
    editor.setLibraryFolder (path);
}

void LibraryFolderActions::addLibraryFolder (const juce::String& path)
{
    // Undo restores the whole recorded list, which would silently drop this new folder, so the
    // pending undo ends here.
    editor.folderRemovalUndo.reset();
    editor.libraryPane.canUndoRemove = false;

    editor.libraryFolders.add (path);
    writeBackFolders();
}

void LibraryFolderActions::removeLibraryFolder (const juce::String& path)
{
    auto& folders = editor.libraryFolders;
    if (! folders.allFolders.contains (path))
        return;

    auto& pane = editor.libraryPane;
    // The snapshot is taken before the list changes.
    editor.folderRemovalUndo = FolderRemovalUndo { folders, pane.currentFolder };
    pane.canUndoRemove = true;

    folders.remove (path);
    writeBackFolders();

    const auto shown = pane.currentFolder;
    // When the shown folder leaves the list, the pane moves to the first remaining folder that
    // exists, or to none. Otherwise only the dropdown is redrawn and the rows stay.
    if (shown == path || ! folders.allFolders.contains (shown))
        setLibraryFolder (findFirstExistingFolder());
    else
        showFolderList();

    editor.setStatusText ("Removed from list: " + path);
}

void LibraryFolderActions::undoFolderRemoval()
{
    if (! editor.folderRemovalUndo.has_value())
        return;

    // Restored exactly as recorded, the defaults' existence flags included.
    editor.libraryFolders = editor.folderRemovalUndo->folders;
    auto folder = editor.folderRemovalUndo->previousFolder;
    editor.folderRemovalUndo.reset();
    editor.libraryPane.canUndoRemove = false;
    writeBackFolders();

    // The recorded folder may have been deleted since, and setLibraryFolder would refuse it and
    // leave the pane unchanged.
    if (folder.isNotEmpty() && ! isExistingDirectory (folder))
        folder = findFirstExistingFolder();

    setLibraryFolder (folder);
    editor.setStatusText ("Folder removal undone");
}

void LibraryFolderActions::writeBackFolders()
{
    // Only the custom folders and hidden-default keys are kept; allFolders is not written back.
    editor.processorRef.userLibraryFolders = editor.libraryFolders.customFolders;
    editor.processorRef.hiddenDefaultLibraryFolders = editor.libraryFolders.hiddenKeys;
}

void LibraryFolderActions::showFolderList()
{
    auto& pane = editor.libraryPane;
    pane.setLibraryFolders (editor.libraryFolders.allFolders, pane.currentFolder, editor.libraryFolders.visibleDefaults.size());
}

juce::String LibraryFolderActions::findFirstExistingFolder() const
{
    for (const auto& folder : editor.libraryFolders.allFolders)
        if (isExistingDirectory (folder))
            return folder;
    // Empty when nothing exists, which setLibraryFolder accepts as "no folder".
    return {};
}

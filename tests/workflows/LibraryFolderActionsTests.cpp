/*
 * Tests of the library pane's folder dropdown: picking a folder, removing one, undoing a removal
 * and adding one through "+ Choose folder...". Each step is checked against the listed folders,
 * the shown folder, the rows, the status text and the processor's saved settings. The fixture
 * calls handleFolderMenuResult directly with the id the menu would report, so no real menu is
 * opened. It then waits for and dismisses the dropdown that removals and undos reopen. Within a
 * test each step relies on the list that the steps before it left behind.
 */
#include "workflows/LibraryTestSupport.h"

#include "support/SparseFile.h"

namespace
{
class FolderActions : public LibraryActionsTest
{
protected:
    // The dropdown's choices, as the pane reports them when the menu closes.
    void pickFolder (const juce::String& folder) { choose (folder, false); }
    void removeFolder (const juce::String& folder) { choose (folder, true); }

    // The id is the folder's list index plus one, so the first listed folder is 1. An unlisted
    // folder gets indexOf's -1, which makes the id 0, and the assert stops there. Setting action
    // to the same id marks the remove zone; 0 means a plain pick.
    void choose (const juce::String& folder, bool inRemoveZone)
    {
        auto& pane = bench.libraryPane();
        const auto id = pane.folders.indexOf (folder) + 1;
        ASSERT_GT (id, 0) << folder << " is not listed";
        auto action = std::make_shared<FolderDropdownAction>();
        action->action = inRemoveZone ? id : 0;
        pane.handleFolderMenuResult (id, pane.folders, action);
        // Only a removal reopens the dropdown, so waiting after a pick would wait for a menu that
        // never comes.
        if (inRemoveZone)
            closeReopenedDropdown();
    }

    // A removal or an undo opens the dropdown again.
    void closeReopenedDropdown()
    {
        // The reopened menu is dismissed so that the next step does not meet an open dropdown.
        bench.waitUntil ([this] { return ! bench.readMenu().empty(); }, "the dropdown to reopen");
        bench.dismissMenu();
    }

    void undoRemoval()
    {
        // This is handled with a freshly made action; like a removal, it reopens the dropdown,
        // which is then closed.
        bench.libraryPane().handleFolderMenuResult (9998, bench.libraryPane().folders, std::make_shared<FolderDropdownAction>());
        closeReopenedDropdown();
    }

    // "+ Choose folder..." with the chooser answering `folder` (an empty list cancels).
    void chooseFolder (const juce::Array<juce::File>& answer)
    {
        // The bench's dialogs reply from this queue, so the answer must be queued before the entry
        // is handled. Resetting the status to "Ready" lets a cancel be seen as leaving it
        // unchanged.
        bench.fileDialogs.queueAnswer (answer);
        bench.getEditor().setStatusText ("Ready");
        bench.libraryPane().handleFolderMenuResult (9999, bench.libraryPane().folders, std::make_shared<FolderDropdownAction>());
        settle();
    }

    // Joining with " | " lets a whole list be compared with one string, such as defaults() + " | "
    // + b.
    juce::String listed() { return bench.libraryPane().folders.joinIntoString (" | "); }
    juce::String shown() { return bench.libraryPane().currentFolder; }
    bool canUndo() { return bench.libraryPane().canUndoRemove; }

    // The default folders in listed order: Pelmora under documents, music, desktop, then Downloads
    // under the profile. The removal tests depend on this order, and on these folders being hidden
    // as "pelmora,music,desktop,downloads".
    juce::String defaults()
    {
        const auto& f = bench.folders;
        return f.documents.getChildFile ("Pelmora").getFullPathName() + " | " + f.music.getFullPathName() + " | "
               + f.desktop.getFullPathName() + " | " + f.profile.getChildFile ("Downloads").getFullPathName();
    }

    // A user folder holding one preset, chosen with "+ Choose folder..." (and so shown).
    juce::String addFolderWithPreset (const juce::String& name)
    {
        // Giving the preset the folder's name makes rowNames() read that name, such as "A".
        const auto folder = makeFolder (name);
        writePreset (folder, name + ".syx", name);
        chooseFolder ({ folder });
        return folder.getFullPathName();
    }
};
} // namespace

TEST_F (FolderActions, ShowingAFolderScansItAndSavesTheChoice)
{
    const auto a = addFolderWithPreset ("A");
    const auto b = addFolderWithPreset ("B");

    pickFolder (a);
    EXPECT_EQ (shown(), a);
    EXPECT_EQ (rowNames(), "A");
    EXPECT_EQ (bench.getStatusText(), "Library location set to " + a);
    EXPECT_EQ (bench.getProcessor().defaultLibraryFolder, a);
    EXPECT_EQ (bench.libraryPane().dirButton.getText(), a);

    // Shown again: read from disk again, the selection cleared.
    writePreset (juce::File (a), "A2.syx", "A2");
    // A row is selected before the same folder is picked again, to show that the re-read clears
    // the selection.
    bench.libraryPane().list.selectRow (0);
    pickFolder (a);
    EXPECT_EQ (rowNames(), "A, A2");
    EXPECT_EQ (bench.libraryPane().getSelectedRowCount(), 0);

    // Gone from disk: not shown; the old rows stay.
    ASSERT_TRUE (juce::File (b).deleteRecursively());
    // b no longer exists on disk, so the pick is refused: a stays shown with its old rows.
    pickFolder (b);
    EXPECT_EQ (bench.getStatusText(), "Library folder unavailable: " + b);
    EXPECT_EQ (shown(), a);
    EXPECT_EQ (rowNames(), "A, A2");

    // The shown folder itself gone: a refresh keeps its rows, and says that
    // the folder is unavailable rather than refreshed.
    ASSERT_TRUE (juce::File (a).deleteRecursively());
    EXPECT_TRUE (chooseFromAppMenu ("Refresh Library"));
    EXPECT_EQ (bench.getStatusText(), "Library folder unavailable: " + a);
    EXPECT_EQ (shown(), a);
    EXPECT_EQ (rowNames(), "A, A2");
}

// A file far larger than memory in the shown folder once ended the program
// at every start: the scan sized its buffer from the file's length.
TEST_F (FolderActions, AFileTooLargeToBeAPresetNeitherStopsTheStartNorIsListed)
{
    writePreset (library(), "Good.syx", "Good");
    const auto huge = library().getChildFile ("Huge.syx");
    // The file's length is 1 << 40 bytes, but only the preset bytes are written. Where the file
    // system cannot hold such a file, the test is skipped.
    if (! writeSparseFile (huge, presetBytes ("Huge"), juce::int64 { 1 } << 40))
        GTEST_SKIP() << "this file system holds no 1 TiB file with a hole";

    // The restart rescans the shown folder, which is the step that must get past the huge file.
    bench.restart();
    EXPECT_EQ (rowNames(), "Good");
    EXPECT_TRUE (chooseFromAppMenu ("Refresh Library"));
    EXPECT_EQ (bench.getStatusText(), "Library refreshed");
    EXPECT_EQ (rowNames(), "Good");
}

TEST_F (FolderActions, RemovingShowsTheFirstExistingFolderAndOnlyTheLastRemovalCanBeUndone)
{
    const auto a = addFolderWithPreset ("A");
    const auto b = addFolderWithPreset ("B");
    pickFolder (b);
    const auto pelmora = bench.folders.documents.getChildFile ("Pelmora").getFullPathName();

    // A folder not shown: the rows and their selection stay.
    bench.libraryPane().list.selectRow (0);
    // Removing a folder that is not shown leaves the selection untouched: one row is still
    // selected.
    removeFolder (a);
    EXPECT_EQ (bench.getStatusText(), "Removed from list: " + a);
    EXPECT_EQ (listed(), defaults() + " | " + b);
    EXPECT_EQ (shown(), b);
    EXPECT_EQ (bench.libraryPane().getSelectedRowCount(), 1);
    EXPECT_TRUE (canUndo());

    // The shown folder: the first existing one is shown.
    removeFolder (b);
    EXPECT_EQ (bench.getStatusText(), "Removed from list: " + b);
    EXPECT_EQ (listed(), defaults());
    EXPECT_EQ (shown(), pelmora);
    EXPECT_EQ (bench.getProcessor().userLibraryFolders.joinIntoString (" | "), "");

    // Only the second removal comes back, shown as before.
    undoRemoval();
    EXPECT_EQ (bench.getStatusText(), "Folder removal undone");
    EXPECT_EQ (listed(), defaults() + " | " + b);
    EXPECT_EQ (shown(), b);
    EXPECT_EQ (rowNames(), "B");
    EXPECT_FALSE (canUndo());
    EXPECT_EQ (bench.getProcessor().userLibraryFolders.joinIntoString (" | "), b);

    bench.getEditor().setStatusText ("Ready");
    // With nothing left to undo, the call changes neither the status nor the list.
    bench.getEditor().undoFolderRemoval();
    EXPECT_EQ (bench.getStatusText(), "Ready");
    EXPECT_EQ (listed(), defaults() + " | " + b);

    // A default folder is hidden, and saved as hidden.
    removeFolder (bench.folders.music.getFullPathName());
    EXPECT_EQ (bench.getProcessor().hiddenDefaultLibraryFolders.joinIntoString (","), "music");
}

TEST_F (FolderActions, UndoShowsAnExistingFolderWhenTheOneShownBeforeIsGone)
{
    const auto a = addFolderWithPreset ("A");
    pickFolder (a);
    removeFolder (a);
    // a is deleted after its removal, so the undo lists it again but cannot show it.
    ASSERT_TRUE (juce::File (a).deleteRecursively());

    undoRemoval();
    EXPECT_EQ (listed(), defaults() + " | " + a) << "the list as it was";
    EXPECT_EQ (shown(), bench.folders.documents.getChildFile ("Pelmora").getFullPathName());
    EXPECT_EQ (bench.getStatusText(), "Folder removal undone");
}

TEST_F (FolderActions, RemovingEveryFolderLeavesNothingShown)
{
    // defaults() joins with " | ", so each token is trimmed. With no user folders added, this
    // removes every listed folder.
    for (const auto& folder : juce::StringArray::fromTokens (defaults(), "|", {}))
        removeFolder (folder.trim());

    EXPECT_EQ (listed(), "");
    EXPECT_EQ (shown(), "");
    EXPECT_EQ (rowNames(), "");
    EXPECT_EQ (bench.getProcessor().defaultLibraryFolder, "");
    EXPECT_EQ (bench.libraryPane().dirButton.getText(), "Choose folder...");
    EXPECT_TRUE (bench.getStatusText().startsWith ("Removed from list: "));
    // The hidden keys are saved in the order the folders were removed.
    EXPECT_EQ (bench.getProcessor().hiddenDefaultLibraryFolders.joinIntoString (","), "pelmora,music,desktop,downloads");
}

TEST_F (FolderActions, AChosenFolderIsListedAndShownAndEndsTheUndo)
{
    const auto a = addFolderWithPreset ("A");
    removeFolder (a);
    ASSERT_TRUE (canUndo());

    // Cancelled: nothing changes.
    chooseFolder ({});
    EXPECT_EQ (bench.getStatusText(), "Ready");
    EXPECT_TRUE (canUndo());

    // Chosen again although listed before: the removal can no longer be undone.
    chooseFolder ({ juce::File (a) });
    EXPECT_EQ (listed(), defaults() + " | " + a);
    EXPECT_EQ (shown(), a);
    EXPECT_EQ (rowNames(), "A");
    EXPECT_FALSE (canUndo());
    EXPECT_EQ (bench.findPrompt(), nullptr) << "it holds a .syx file";

    // Three requests: one from addFolderWithPreset, the cancel, and this choice.
    ASSERT_EQ (bench.fileDialogs.getRequests().size(), 3u);
    const auto& request = bench.fileDialogs.getRequests().back();
    EXPECT_EQ (request.title, "Choose library folder");
    EXPECT_EQ (request.initialFileOrDirectory, bench.folders.documents.getChildFile ("Pelmora"));
    EXPECT_EQ (request.filePatterns, "");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);
    EXPECT_EQ (lastChooserFolder(), "") << "the folder chooser leaves the file choosers' folder alone";

    // A hidden default comes back in its place, not as a user folder.
    removeFolder (bench.folders.music.getFullPathName());
    // A chosen hidden default returns to its own slot, so the list equals defaults() + " | " + a.
    chooseFolder ({ bench.folders.music });
    EXPECT_EQ (listed(), defaults() + " | " + a);
}

TEST_F (FolderActions, AFolderWithoutPresetFilesIsAddedAndShownUnderAnAlert)
{
    const auto otherModel = makeFolder ("Lusko only");
    // The preset is written for lusko(), another model. The folder still counts as holding .syx
    // files, so no alert comes, but no rows are listed.
    writeFile (otherModel.getChildFile ("Pad.syx"), presetBytes ("Pad", 0, lusko()));
    const auto empty = makeFolder ("Empty");

    chooseFolder ({ otherModel });
    EXPECT_EQ (bench.findPrompt(), nullptr) << ".syx files of the other model count";
    EXPECT_EQ (shown(), otherModel.getFullPathName());
    EXPECT_EQ (rowNames(), "");

    chooseFolder ({ empty });
    // An empty folder is still listed and shown, with an alert that has a single OK button.
    const auto alert = waitForPrompt ("No presets found");
    ASSERT_TRUE (alert.has_value());
    EXPECT_EQ (alert->message, "The selected folder does not contain any .syx files");
    EXPECT_EQ (alert->buttons.joinIntoString (","), "OK");
    EXPECT_EQ (shown(), empty.getFullPathName());
    EXPECT_EQ (listed(), defaults() + " | " + otherModel.getFullPathName() + " | " + empty.getFullPathName());
    bench.pressPromptButton ("OK");
}

TEST_F (FolderActions, AnEleventhFolderDropsTheOldestAndARestartRestoresTheList)
{
    juce::StringArray added;
    // Eleven folders are chosen; after the loop the test expects the list without the first one,
    // hence added.remove (0).
    for (int i = 1; i <= 11; ++i)
    {
        const auto folder = makeFolder ("Folder " + juce::String (i));
        writePreset (folder, "P.syx", "P" + juce::String (i));
        chooseFolder ({ folder });
        added.add (folder.getFullPathName());
    }
    added.remove (0);
    EXPECT_EQ (listed(), defaults() + " | " + added.joinIntoString (" | "));
    removeFolder (bench.folders.desktop.getFullPathName());
    // After that removal, added[4] is "Folder 6", so its row reads "P6".
    pickFolder (added[4]);

    const auto before = listed();
    // The restart restores the list without the hidden desktop folder and restores the shown
    // folder, but not the undo.
    bench.restart();
    EXPECT_EQ (listed(), before);
    EXPECT_EQ (shown(), added[4]);
    EXPECT_EQ (rowNames(), "P6");
    EXPECT_FALSE (canUndo()) << "the undo lives with the window";
}

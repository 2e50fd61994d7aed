/*
 * Drives the library pane's file actions through the editor bench and checks the files on disk,
 * the rows, the status text and the prompts: where file choosers start, Save as, rename, and
 * moving to the Bin. Each test writes presets into the library folder and calls rescan() so the
 * pane lists them. It then acts through the fixture's helpers (saveAs, rename, selectFiles,
 * doLibraryDelete) and answers any prompt by the text of its button. Several tests change the
 * folder behind the program's back, after a scan or while a prompt is open, to check that stale
 * rows never report success and never outlive their files. Table-driven tests keep one folder
 * across their cases, so later cases see what earlier ones left.
 */
#include "workflows/FileActionsTestSupport.h"

#include "support/FailingWrites.h"
#include "support/LetterCaseTwins.h"
#include "workflows/LibraryFileActions.h"

// The remembered path must be an absolute path to an existing directory; failing that, the
// fallback is used if it exists, and failing both, the profile folder. The relative "Remembered"
// is refused even though a folder of that name was made.
TEST_F (FileActions, TheChoosersStartInTheRememberedFolderElseTheFallbackElseTheProfile)
{
    const auto remembered = makeFolder ("Remembered");
    const auto fallback = makeFolder ("Fallback");
    // Never created, so it stands for a folder that has gone; the last case also uses it as a
    // missing fallback.
    const auto gone = bench.folders.getRoot().getChildFile ("Gone");

    struct Case
    {
        const char* label;
        juce::String remembered;
        juce::File fallback;
        juce::File expected;
    };
    // Each case breaks the remembered choice in a different way, down to the last, where neither
    // remembered nor fallback can be used.
    const Case cases[] = {
        { "remembered", remembered.getFullPathName(), fallback, remembered },
        { "remembered folder deleted", gone.getFullPathName(), fallback, fallback },
        { "relative path remembered", "Remembered", fallback, fallback },
        { "remembered is a file", writePreset (remembered, "a.syx", "A").getFullPathName(), fallback, fallback },
        { "neither", "", gone, bench.folders.profile },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (LibraryFileActions::getChooserStartFolder (c.remembered, c.fallback), c.expected);
    }
}

// The cases share one library folder, so each expected row list includes the copies left by
// earlier cases: "another extension" still expects Copy.syx from the case before it.
TEST_F (FileActions, SaveAsCopiesTheFileWhereTheUserChose)
{
    const auto source = writePreset (library(), "Pad.syx", "Pad");
    const auto sub = library().getChildFile ("Sub");
    ASSERT_TRUE (sub.createDirectory());
    // Rescanned after Sub is made, so the rows are known before any copy; Sub never shows as a
    // row.
    rescan();
    // Reference bytes that every copy below must equal.
    const auto bytes = readAll (source);

    struct Case
    {
        const char* label;
        juce::File chosen;
        juce::File written;
        const char* rows; // the library pane's rows afterwards, by file name
    };
    // Whatever extension is typed is replaced by .syx: "Copy" becomes Copy.syx and "My.Pad"
    // becomes My.syx. A copy into Sub is written but adds no row.
    const Case cases[] = {
        { "onto itself: nothing copied", source, source, "Pad.syx" },
        { "into a subfolder: no row", sub.getChildFile ("Pad.syx"), sub.getChildFile ("Pad.syx"), "Pad.syx" },
        { "no extension", library().getChildFile ("Copy"), library().getChildFile ("Copy.syx"), "Copy.syx, Pad.syx" },
        { "another extension", library().getChildFile ("My.Pad"), library().getChildFile ("My.syx"), "Copy.syx, My.syx, Pad.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        saveAs ("Pad.syx", c.chosen);
        EXPECT_EQ (waitForStatus(), "Saved preset to " + c.written.getFullPathName());
        EXPECT_EQ (readAll (c.written), bytes) << "copied byte for byte, the name inside unchanged";
        EXPECT_EQ (rowFileNames (true), c.rows);
        // The chosen file's parent folder, Sub included, is remembered for the next chooser.
        EXPECT_EQ (lastChooserFolder(), c.chosen.getParentDirectory().getFullPathName());
    }
    // A name that differs only in letter case is the same file only where the file system says so.
    saveAs ("Pad.syx", library().getChildFile ("pad.syx"));
    // The status names the path as chosen, pad.syx, on every platform.
    EXPECT_EQ (waitForStatus(), "Saved preset to " + library().getChildFile ("pad.syx").getFullPathName());
   #if JUCE_WINDOWS
    // Here pad.syx and Pad.syx are one file, so no new name appears and the listing keeps the
    // spelling Pad.syx.
    EXPECT_EQ (fileNamesIn (library()), "Copy.syx, My.syx, Pad.syx, Sub");
   #else
    // Everywhere else the test expects a distinct pad.syx holding the same bytes beside Pad.syx.
    EXPECT_EQ (readAll (library().getChildFile ("pad.syx")), bytes);
    EXPECT_EQ (fileNamesIn (library()), "Copy.syx, My.syx, pad.syx, Pad.syx, Sub");
   #endif

    // The chooser proposes the preset's name in the folder of the last choice.
    const auto& request = bench.fileDialogs.getRequests().back();
    // The request of the final Save as, the pad.syx one; its proposed file joins the source's name
    // Pad.syx with the library folder, where that previous choice was made.
    EXPECT_EQ (request.title, "Save preset as");
    EXPECT_EQ (request.initialFileOrDirectory, library().getChildFile ("Pad.syx"));
    EXPECT_EQ (request.filePatterns, "*.syx");
    // The dialog itself warns before overwriting, but only about the name typed; the next test
    // shows the program asking again when the added extension lands on another existing file.
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting);
}

// Console.syx's dump name is CON, and the proposal is built from that name, not from the file
// name: CON gets an underscore and becomes CON_.syx, like aux in the rename test.
TEST_F (FileActions, SaveAsProposesAFileNameWindowsCanOpen)
{
    writePreset (library(), "Console.syx", "CON");
    rescan();
    // Set directly so the chooser starts in music, whatever was chosen before.
    bench.getProcessor().lastFileChooserFolder = bench.folders.music.getFullPathName();
    // Called directly with the row's id, with no key or menu in between.
    bench.libraryPane().onSaveAsRequested (idOf ("Console.syx"));
    ASSERT_EQ (bench.fileDialogs.getRequests().size(), 1u);
    EXPECT_EQ (bench.fileDialogs.getRequests()[0].initialFileOrDirectory, bench.folders.music.getChildFile ("CON_.syx"));
    // An empty answer, as from a cancelled chooser, so no request is left pending.
    bench.fileDialogs.answerPending ({});
}

TEST_F (FileActions, SaveAsNeverReplacesAFileUnaskedNorBeforeTheCopyIsWhole)
{
    // Written from joined dump messages rather than by writePreset, so its bytes differ from those
    // of the Copy.syx it will replace.
    const auto source = writeFile (library().getChildFile ("Big.syx"), joinMessages (makePresetDump (tolvane(), "Big", 4, 1, 200)));
    const auto copy = writePreset (library(), "Copy.syx", "Old copy");
    rescan();
    const auto before = readAll (copy);

    // The chooser warned about "Copy"; "Copy.syx" is another file.
    saveAs ("Big.syx", library().getChildFile ("Copy"));
    auto prompt = waitForPrompt ("File already exists");
    ASSERT_TRUE (prompt.has_value());
    // The message names the file with the extension added, the one that would really be replaced.
    EXPECT_EQ (prompt->message, "\"Copy.syx\" already exists. Replace it?");
    bench.pressPromptButton ("Cancel");
    // Lets pending work run, so a cancelled save that still wrote would show in the status or in
    // the bytes.
    settle();
    // Cancel sets no save status at all.
    EXPECT_EQ (bench.getStatusText(), "Ready");
    EXPECT_EQ (readAll (copy), before);

    // Replaced, but the copy fails: the old file stays whole.
    saveAs ("Big.syx", library().getChildFile ("Copy"));
    ASSERT_TRUE (waitForPrompt ("File already exists").has_value());
    {
        // The failing-write guard on Copy.syx lasts only for this block, so the Replace pressed
        // inside meets the failure and the next attempt does not.
        const FailingWrites failing (copy);
        bench.pressPromptButton ("Replace");
        EXPECT_EQ (waitForStatus(), "Couldn't save preset");
    }
    // Even with Replace pressed, the failed copy leaves the old file's bytes as they were.
    EXPECT_EQ (readAll (copy), before);
    EXPECT_EQ (fileNamesIn (library()), "Big.syx, Copy.syx") << "no temporary file left";

    saveAs ("Big.syx", library().getChildFile ("Copy"));
    ASSERT_TRUE (waitForPrompt ("File already exists").has_value());
    bench.pressPromptButton ("Replace");
    EXPECT_EQ (waitForStatus(), "Saved preset to " + copy.getFullPathName());
    EXPECT_EQ (readAll (copy), readAll (source));
    // Two rows read Big: the source and the replaced Copy.syx, whose dump name is Big because Save
    // as copies byte for byte.
    EXPECT_EQ (rowNames(), "Big, Big") << "the replaced file keeps one row";

    // The source gone: nothing saved.
    ASSERT_TRUE (source.deleteFile());
    saveAs ("Big.syx", library().getChildFile ("Again.syx"));
    EXPECT_EQ (waitForStatus(), "Couldn't save preset");
    // No partial or empty target is left behind.
    EXPECT_FALSE (library().getChildFile ("Again.syx").exists());
}

TEST_F (FileActions, RenameWritesTheNameIntoTheFileAndNamesTheFileAfterIt)
{
    writePreset (library(), "012_Old.syx", "Old");
    writePreset (library(), "Plain.syx", "Plain");
    writePreset (library(), "Long.syx", "Long");
    writePreset (library(), "Odd.syx", "Odd");
    rescan();

    struct Case
    {
        const char* label;
        const char* file;
        juce::String name;
        const char* status;
        const char* newFile; // nullptr: nothing changes
        const char* presetName;
    };
    const Case cases[] = {
        { "the slot prefix stays", "012_Old.syx", "New Name", "Renamed preset to New Name", "012_New Name.syx", "New Name" },
        { "no prefix", "Plain.syx", "Plainer", "Renamed preset to Plainer", "Plainer.syx", "Plainer" },
        { "30 characters: the first 24, trimmed", "Long.syx", "A name of exactly 24 ch and more",
          "Renamed preset to A name of exactly 24 ch", "A name of exactly 24 ch.syx", "A name of exactly 24 ch" },
        { "no legal character", "Odd.syx", "???", "Preset name is invalid", nullptr, nullptr },
        { "a reserved device name", "Odd.syx", "aux", "Renamed preset to aux", "aux_.syx", "aux" },
    };

    // The cases run in order on one folder; Odd.syx survives the refused case, so the
    // reserved-name case can still rename it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        rename (c.file, c.name);
        EXPECT_EQ (bench.getStatusText(), c.status);
        // A refused rename keeps both the file and its row.
        if (c.newFile == nullptr)
        {
            EXPECT_TRUE (library().getChildFile (c.file).existsAsFile());
            // Judging by these checks, idOf gives -1 for a file with no row.
            EXPECT_NE (idOf (c.file), -1);
            continue;
        }
        EXPECT_FALSE (library().getChildFile (c.file).exists());
        EXPECT_EQ (presetNameIn (library().getChildFile (c.newFile)), c.presetName);
        EXPECT_NE (idOf (c.newFile), -1);
        // The old file's row is gone as well as the file.
        EXPECT_EQ (idOf (c.file), -1);
    }
    // Four renamed files and nothing else: Odd.syx went with the aux rename, and no file under an
    // old name is left.
    EXPECT_EQ (fileNamesIn (library()), "012_New Name.syx, A name of exactly 24 ch.syx, aux_.syx, Plainer.syx");
}

// Each case starts from an emptied folder, so one answer cannot affect the next.
TEST_F (FileActions, RenameOntoATakenNameAsksAndFollowsTheAnswer)
{
    struct Case
    {
        const char* answer;
        const char* files;    // afterwards
        const char* rows;     // preset names of the rows afterwards
        const char* kept;     // the preset name in Taken.syx afterwards
    };
    // Keep both writes the renamed preset to Taken(2).syx, giving two rows named Taken; Overwrite
    // leaves one Taken.syx holding Mine's preset under the name Taken. So after every answer,
    // Taken.syx's dump name reads Taken.
    const Case cases[] = {
        { "Cancel", "Mine.syx, Taken.syx", "Mine, Taken", "Taken" },
        { "Keep both", "Taken(2).syx, Taken.syx", "Taken, Taken", "Taken" },
        { "Overwrite", "Taken.syx", "Taken", "Taken" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto mine = writePreset (library(), "Mine.syx", "Mine", 1);
        const auto taken = writePreset (library(), "Taken.syx", "Taken", 2);
        // Kept to tell whether Taken.syx was rewritten.
        const auto takenBefore = readAll (taken);
        rescan();

        rename ("Mine.syx", "Taken");
        const auto prompt = waitForPrompt ("File already exists");
        ASSERT_TRUE (prompt.has_value());
        EXPECT_EQ (prompt->message, "\"Taken.syx\" already exists in the library folder");
        // Three buttons, in this order; pressPromptButton picks one by its text.
        EXPECT_EQ (prompt->buttons.joinIntoString (", "), "Overwrite, Keep both, Cancel");
        bench.pressPromptButton (c.answer);

        EXPECT_EQ (fileNamesIn (library()), c.files);
        EXPECT_EQ (rowNames(), c.rows);
        EXPECT_EQ (presetNameIn (taken), c.kept);
        if (juce::String (c.answer) == "Overwrite")
        {
            EXPECT_NE (readAll (taken), takenBefore) << "the renamed preset's content";
            EXPECT_EQ (bench.getStatusText(), "Renamed preset to Taken");
        }
        else
        {
            EXPECT_EQ (readAll (taken), takenBefore);
        }
    }
}

// The rescan between the prompt and the answer gives every row a new id, so the rename cannot rely
// on the id of the row it began with.
TEST_F (FileActions, ARenamedPresetLeavesNoRowForItsOldFileAlsoWhenTheListWasReadAgainWhileAsked)
{
    struct Case
    {
        const char* answer;
        const char* rows; // file names of the rows afterwards
    };
    // Mine.syx is listed after neither answer: Keep both adds Taken(2).syx beside Taken.syx, and
    // Overwrite leaves only Taken.syx.
    const Case cases[] = {
        { "Keep both", "Other.syx, Taken(2).syx, Taken.syx" },
        { "Overwrite", "Other.syx, Taken.syx" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        writePreset (library(), "Mine.syx", "Mine", 1);
        writePreset (library(), "Taken.syx", "Taken", 2);
        writePreset (library(), "Other.syx", "Other", 3);
        rescan();

        rename ("Mine.syx", "Taken");
        ASSERT_TRUE (waitForPrompt ("File already exists").has_value());
        // Meanwhile the folder is read again, as a device of the other model coming and going does: every row gets a new id.
        rescan();
        // Answered only after the rescan, when the row the prompt was raised for no longer has its
        // old id.
        bench.pressPromptButton (c.answer);

        EXPECT_EQ (bench.getStatusText(), "Renamed preset to Taken");
        EXPECT_EQ (rowFileNames (true), c.rows) << "no row for the old file";
    }
}


// Renaming a preset to its own name in other letter case: where the folder
// ignores case that is its own file, rewritten in place; where it does not,
// the name is free. Either way no question, and one file left holding it.
// Which letters have a case is the file system's business, not just A to Z.
TEST_F (FileActions, ALetterCaseChangeOfAPresetsOwnNameKeepsThePreset)
{
    // Reads the escaped bytes as UTF-8, so the non-ASCII names reach juce::String whole.
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    // The letters a dump name may keep; retainCharacters with this set predicts the name written
    // into the file.
    const juce::String asciiNameCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    struct Case
    {
        juce::String file;
        juce::String newName;
    };
    const Case cases[] = {
        { "pad.syx", "Pad" },
        { utf8 ("\xc3\xa9mile.syx"), utf8 ("\xc3\x89mile") }, // é to É
        { utf8 ("\xc3\xb8ne.syx"), utf8 ("\xc3\x98ne") },     // ø to Ø
        { utf8 ("\xc5\xa1um.syx"), utf8 ("\xc5\xa0um") },     // š to Š
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.toRawUTF8());
        // Each case starts from an emptied folder, so exactly one file can be expected.
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        writePreset (library(), c.file, "Old", 1);
        rescan();

        rename (c.file, c.newName);
        // A prompt here means the preset's own file was taken for another's; it is cancelled so
        // the next case starts clean.
        if (bench.findPrompt() != nullptr)
        {
            ADD_FAILURE() << "asked to replace the preset's own file";
            bench.pressPromptButton ("Cancel");
            continue;
        }
        EXPECT_EQ (bench.getStatusText(), "Renamed preset to " + c.newName);
        const auto files = library().findChildFiles (juce::File::findFiles, false, "*");
        // One file only: the name in the old case is not left beside the name in the new one.
        ASSERT_EQ (files.size(), 1) << fileNamesIn (library());
        // A dump name holds ASCII only: É is written as nothing.
        EXPECT_EQ (presetNameIn (files.getFirst()), c.newName.retainCharacters (asciiNameCharacters));
        // The row shows the name read from the file, so one matching row means no stale row is
        // left for the old letter case.
        EXPECT_EQ (rowNames(), presetNameIn (files.getFirst())) << "one row for the one file";
    }
}

// In a folder that tells letter case apart, pad.syx and Pad.syx are two
// presets: a rename or a Save as from one to the other's name is about
// another file.
TEST_F (FileActions, InAFolderThatTellsCaseApartANameOfOtherCaseIsAnotherPreset)
{
    const auto lower = writePreset (library(), "pad.syx", "pad", 1);
    const auto upper = library().getChildFile ("Pad.syx");
    // Makes Pad.syx beside pad.syx; where the folder folds letter case this fails and the test is
    // skipped.
    if (! LetterCaseTwins::write (lower, "Pad.syx", presetBytes ("Other Pad", 2)))
        GTEST_SKIP() << "this folder cannot hold pad.syx and Pad.syx at once";
    const auto lowerBefore = readAll (lower);
    const auto upperBefore = readAll (upper);
    rescan();

    rename ("pad.syx", "Pad");
    const auto prompt = waitForPrompt ("File already exists");
    ASSERT_TRUE (prompt.has_value()) << "the other preset was replaced unasked";
    bench.pressPromptButton ("Cancel");
    EXPECT_EQ (readAll (lower), lowerBefore);
    EXPECT_EQ (readAll (upper), upperBefore);

    // Save as onto the other name makes the copy it reports.
    saveAs ("pad.syx", upper);
    // The status reports the other name, Pad.syx, as the target.
    EXPECT_EQ (waitForStatus(), "Saved preset to " + upper.getFullPathName());
    EXPECT_EQ (readAll (upper), lowerBefore);
    EXPECT_EQ (readAll (lower), lowerBefore);

    // Rescan so the rows match both files before the second rename.
    rescan();
    rename ("pad.syx", "Pad");
    ASSERT_TRUE (waitForPrompt ("File already exists").has_value());
    // Keep both writes the renamed preset as Pad(2).syx and removes pad.syx, leaving the other
    // file alone.
    bench.pressPromptButton ("Keep both");
    EXPECT_EQ (readAll (upper), lowerBefore) << "the other file as it was";
    EXPECT_EQ (presetNameIn (library().getChildFile ("Pad(2).syx")), "Pad");
    EXPECT_EQ (fileNamesIn (library()), "Pad(2).syx, Pad.syx");

    // The Bin takes pad.syx only, and only its row goes.
    ASSERT_TRUE (LetterCaseTwins::write (upper, "pad.syx", presetBytes ("pad", 3)));
    rescan();
    selectFiles ({ "pad.syx" });
    // Acts on the selected rows, here the pad.syx row alone.
    bench.getEditor().doLibraryDelete();
    ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());
    bench.pressPromptButton ("Delete");
    EXPECT_EQ (bench.getStatusText(), "Moved 1 preset to Bin");
    EXPECT_EQ (rowFileNames (true), "Pad(2).syx, Pad.syx");
}

TEST_F (FileActions, ARenameTypedIntoTheRowRenamesTheFile)
{
    writePreset (library(), "Keys.syx", "Keys");
    rescan();
    auto& pane = bench.libraryPane();
    pane.list.selectRow (0);
    // Opens the row's inline editor; focus arrives later, so the test waits for it before typing.
    pane.beginRename (0);
    ASSERT_TRUE (bench.waitUntil ([&] { return pane.renameEditor.hasKeyboardFocus (false); }, "the rename field"));
    // Select all so the typed text replaces the old name instead of adding to it.
    pane.renameEditor.selectAll();
    bench.typeText ("Soft Keys");
    bench.pressKey (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_EQ (bench.getStatusText(), "Renamed preset to Soft Keys");
    EXPECT_EQ (fileNamesIn (library()), "Soft Keys.syx");
    EXPECT_EQ (rowNames(), "Soft Keys");
    // A finished rename leaves nothing selected.
    EXPECT_EQ (pane.getSelectedRowCount(), 0);
}

TEST_F (FileActions, AFailedRenameChangesNothing)
{
    const auto stale = writePreset (library(), "Stale.syx", "Stale");
    rescan();
    writeFile (stale, presetBytes ("Stale", 0, lusko())); // no longer a preset of this model

    // The row was listed while the file was a preset; the rename reads the file again and refuses,
    // so both the file's name and the row stay.
    rename ("Stale.syx", "Fresh");
    EXPECT_EQ (bench.getStatusText(), "Couldn't rename Stale.syx");
    EXPECT_EQ (fileNamesIn (library()), "Stale.syx");
    EXPECT_EQ (rowNames(), "Stale");
}

TEST_F (FileActions, ARenameWhoseOldFileCannotBeDeletedKeepsBothFilesAndSaysSo)
{
    const auto old = writePreset (library(), "Held.syx", "Held");
    writePreset (library(), "Other.syx", "Other");
    rescan();

    {
        // Holds Held.syx against deletion for this block only; where that cannot be done here, the
        // test is skipped.
        const UndeletableFile held (old);
        if (! held.isHeld())
            GTEST_SKIP() << "no way to make a file undeletable here";
        rename ("Held.syx", "Free");
        // Free.syx is written before deleting Held.syx fails, and the status names the file left
        // behind.
        EXPECT_EQ (bench.getStatusText(), "Renamed preset, but couldn't delete the old file Held.syx");
    }

    EXPECT_EQ (fileNamesIn (library()), "Free.syx, Held.syx, Other.syx");
    EXPECT_EQ (presetNameIn (library().getChildFile ("Free.syx")), "Free");
    EXPECT_EQ (presetNameIn (old), "Held") << "the old file as it was";
    EXPECT_EQ (rowFileNames(), "Free.syx, Held.syx, Other.syx") << "rescanned: both listed";
}

TEST_F (FileActions, MovingToTheBinCountsOnlyTheFilesThatMoved)
{
    for (const auto* name : { "A", "B", "C" })
        writePreset (library(), juce::String (name) + ".syx", name);
    rescan();
    // Makes B.syx refuse to move, so a move of three files reports two.
    bench.bin.lock (library().getChildFile ("B.syx"));

    struct Case
    {
        const char* label;
        juce::StringArray selected;
        const char* question; // nullptr: no prompt
        const char* answer;
        const char* status;
        const char* rows;
    };
    // The cases run in order on the same rows: after the third only B is left, so the last case
    // selects the locked file alone and moves none. The status counts the files moved, not those
    // selected.
    const Case cases[] = {
        { "nothing selected", {}, nullptr, nullptr, "Select library presets to delete", "A, B, C" },
        { "cancelled", { "A.syx" }, "Move the selected preset to the Bin?", "Cancel", "Ready", "A, B, C" },
        { "one locked among three", { "A.syx", "B.syx", "C.syx" }, "Move 3 selected presets to the Bin?", "Delete",
          "Moved 2 presets to Bin", "B" },
        { "none can move", { "B.syx" }, "Move the selected preset to the Bin?", "Delete", "Moved 0 presets to Bin", "B" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        selectFiles (c.selected);
        // Reset before each case, so a status nothing changed reads Ready, as the cancelled case
        // expects.
        bench.getEditor().setStatusText ("Ready");
        if (c.selected.isEmpty())
        {
            // The list reports the Delete key only for a selected row; the row menu has no item then.
            bench.getEditor().doLibraryDelete();
        }
        else
        {
            // The list needs keyboard focus for the Delete key to reach it.
            bench.libraryPane().list.grabKeyboardFocus();
            bench.pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        }

        if (c.question != nullptr)
        {
            const auto prompt = waitForPrompt ("Delete requested");
            ASSERT_TRUE (prompt.has_value());
            EXPECT_EQ (prompt->message, c.question);
            EXPECT_EQ (prompt->buttons.joinIntoString (", "), "Delete, Cancel");
            bench.pressPromptButton (c.answer);
        }
        EXPECT_EQ (bench.getStatusText(), c.status);
        EXPECT_EQ (rowNames(), c.rows);
    }

    // Only A and C reached the Bin, in that order, over all the cases.
    EXPECT_EQ (bench.bin.getBinnedFiles(), juce::Array<juce::File> ({ library().getChildFile ("A.syx"), library().getChildFile ("C.syx") }));
    EXPECT_EQ (fileNamesIn (library()), "B.syx");
    EXPECT_EQ (bench.libraryPane().getSelectedRowCount(), 0);
}

TEST_F (FileActions, FilesGoneFromDiskAreNeverReportedAsSavedOrMoved)
{
    const auto folder = makeFolder ("Doomed");
    for (const auto* name : { "A", "B", "C" })
        writePreset (folder, juce::String (name) + ".syx", name);
    // Added and made current so the library pane lists this folder.
    bench.getEditor().addLibraryFolder (folder.getFullPathName());
    bench.getEditor().setLibraryFolder (folder.getFullPathName());

    // One file gone of two to move: only the other one moved.
    ASSERT_TRUE (folder.getChildFile ("A.syx").deleteFile());
    selectFiles ({ "A.syx", "B.syx" });
    bench.getEditor().doLibraryDelete();
    ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());
    bench.pressPromptButton ("Delete");
    // The moved file and the one already gone are counted apart; A's row goes too.
    EXPECT_EQ (bench.getStatusText(), "Moved 1 preset to Bin (1 file was already gone)");
    EXPECT_EQ (rowNames(), "C") << "no row for a file that is not there";
    EXPECT_EQ (bench.bin.getBinnedFiles(), juce::Array<juce::File> ({ folder.getChildFile ("B.syx") }));

    // The whole folder gone, its rows still shown.
    writePreset (folder, "D.syx", "D");
    rescan();
    // With the whole folder removed, both remaining rows name missing files.
    ASSERT_TRUE (folder.deleteRecursively());
    EXPECT_EQ (rowNames(), "C, D");

    saveAs ("C.syx", folder.getChildFile ("C.syx"));
    EXPECT_EQ (waitForStatus(), "Couldn't save preset") << "saved onto itself, but there is no file";
    rename ("C.syx", "New");
    // Renaming a missing file fails with the same status as renaming a file that is no longer a
    // preset.
    EXPECT_EQ (bench.getStatusText(), "Couldn't rename C.syx");

    selectFiles ({ "C.syx", "D.syx" });
    bench.getEditor().doLibraryDelete();
    ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());
    bench.pressPromptButton ("Delete");
    EXPECT_EQ (bench.getStatusText(), "Moved 0 presets to Bin (2 files were already gone)");
    EXPECT_EQ (rowNames(), "");
    // The Bin still holds only B from before: nothing new moved.
    EXPECT_EQ (bench.bin.getBinnedFiles().size(), 1);
}

TEST_F (FileActions, AFolderInPlaceOfAListedPresetIsNeverMovedToTheBin)
{
    writePreset (library(), "A.syx", "A");
    writePreset (library(), "B.syx", "B");
    rescan();

    // Under the program, B.syx becomes a folder holding a file of the user's.
    const auto b = library().getChildFile ("B.syx");
    ASSERT_TRUE (b.deleteFile());
    // A directory now stands at the path of a listed preset file.
    ASSERT_TRUE (b.createDirectory());
    writeFile (b.getChildFile ("notes.txt"), juce::MemoryBlock ("keep", 4));

    selectFiles ({ "A.syx", "B.syx" });
    bench.getEditor().doLibraryDelete();
    ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());
    bench.pressPromptButton ("Delete");

    // The folder counts as gone, not as moved, and B's row is dropped along with A's.
    EXPECT_EQ (bench.getStatusText(), "Moved 1 preset to Bin (1 file was already gone)");
    EXPECT_TRUE (b.getChildFile ("notes.txt").existsAsFile()) << "the folder stays where it is";
    EXPECT_EQ (bench.bin.getBinnedFiles(), juce::Array<juce::File> ({ library().getChildFile ("A.syx") }));
    EXPECT_EQ (rowNames(), "");
}

TEST_F (FileActions, MovedPresetsLeaveTheListAlsoWhenItWasReadAgainWhileTheyWereAskedAbout)
{
    writePreset (library(), "A.syx", "A");
    writePreset (library(), "B.syx", "B");
    rescan();

    selectFiles ({ "B.syx" });
    bench.getEditor().doLibraryDelete();
    ASSERT_TRUE (waitForPrompt ("Delete requested").has_value());
    // Meanwhile the folder is read again, as a device of the other model coming and going does: every row gets a new id.
    rescan();
    // Pressed after the rescan changed every row id, so B's row must still be found and removed.
    bench.pressPromptButton ("Delete");

    EXPECT_EQ (bench.getStatusText(), "Moved 1 preset to Bin");
    EXPECT_EQ (bench.bin.getBinnedFiles(), juce::Array<juce::File> ({ library().getChildFile ("B.syx") }));
    EXPECT_EQ (rowNames(), "A") << "no row for a file now in the bin";
}

TEST_F (FileActions, SaveAsListsTheCopyOnlyWhenItIsAPresetOfTheModel)
{
    writePreset (library(), "Pad.syx", "Pad");
    writePreset (library(), "Keys.syx", "Keys");
    rescan();

    // Under the program, the listed files stop being presets of the model.
    writeFile (library().getChildFile ("Pad.syx"), presetBytes ("Pad", 0, lusko()));
    // Pad.syx is rewritten with presetBytes made with lusko(), and Keys.syx with plain text.
    writeFile (library().getChildFile ("Keys.syx"), juce::MemoryBlock ("not a preset", 12));

    saveAs ("Pad.syx", library().getChildFile ("Pad Copy.syx"));
    EXPECT_EQ (waitForStatus(), "Saved preset to " + library().getChildFile ("Pad Copy.syx").getFullPathName());
    saveAs ("Keys.syx", library().getChildFile ("Keys Copy.syx"));
    EXPECT_EQ (waitForStatus(), "Saved preset to " + library().getChildFile ("Keys Copy.syx").getFullPathName());

    // The copy is the file as it is now, byte for byte.
    EXPECT_EQ (readAll (library().getChildFile ("Pad Copy.syx")), presetBytes ("Pad", 0, lusko()));
    EXPECT_EQ (rowFileNames (true), "Keys.syx, Pad.syx") << "rows only for presets of the model";
}

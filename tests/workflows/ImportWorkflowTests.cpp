/*
 * Exercises importing picked files into the shown library folder through the app menu and the
 * scripted chooser. importFiles queues the chooser's answer, resets the status to "Ready", starts
 * the import and returns the one-sentence summary that replaces it. The cases cover banks split
 * into one file per preset, slot markers turned into number prefixes, duplicates and taken names,
 * files that are empty, foreign, oversized, missing or not regular, and writes that fail. Each
 * case is checked against the summary, the folder's file names and the bytes.
 */
#include "workflows/LibraryTestSupport.h"

#include "support/FailingWrites.h"
#include "workflows/ImportWorkflow.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
class Import : public LibraryActionsTest
{
protected:
    // Picks the files in the import chooser, through the app menu, and waits for the outcome.
    juce::String importFiles (const juce::Array<juce::File>& files)
    {
        bench.fileDialogs.queueAnswer (files);
        bench.getEditor().setStatusText ("Ready");
        EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
        bench.waitUntil ([this] { return bench.getStatusText() != "Ready"; }, "the import's summary");
        return bench.getStatusText();
    }
};
} // namespace

TEST_F (Import, AMixedPickWritesEachPresetOnceAndSumsUpInOneSentence)
{
    const auto picked = makeFolder ("Picked");
    const auto lead = presetBytes ("Lead");
    const auto bass = presetBytes ("Bass", 1, tolvane(), 2);
    const auto pad = presetBytes ("Pad", 2);
    const auto keys = presetBytes ("Keys", 3);
    const auto existing = presetBytes ("Existing");
    const auto takenOld = presetBytes ("Taken", 4);
    const auto takenNew = presetBytes ("Taken", 5);

    writeFile (library().getChildFile ("Existing.syx"), existing);
    writeFile (library().getChildFile ("Taken.syx"), takenOld);

    const juce::Array<juce::File> files {
        writeFile (picked.getChildFile ("Lead.syx"), lead),
        // Slot markers 7 and 120, and a preset without one.
        writeFile (picked.getChildFile ("My Bank.syx"), join ({ slotMarker (7), bass, slotMarker (120), pad, keys })),
        writeFile (picked.getChildFile ("Existing.syx"), existing),
        writeFile (picked.getChildFile ("Taken.syx"), takenNew),
        writeFile (picked.getChildFile ("Other maker.syx"), juce::MemoryBlock ("\xF0\x43\x10\x4C\x00\x00\x7E\x00\x31\xF7", 10)),
        writeFile (picked.getChildFile ("Empty.syx"), {}),
        picked.getChildFile ("Gone.syx"), // unreadable: removed before the chooser returned
    };

    // Five written: Lead, the bank's three presets, and Taken(2). One renamed: Taken. One
    // duplicate: Existing. Two incompatible: the Other maker file and the empty file. One failed:
    // the missing Gone.syx.
    EXPECT_EQ (importFiles (files), "Imported 5 files into Pelmora (1 renamed, 1 duplicates removed, 2 incompatible, 1 failed)");

    // Markers 7 and 120 become three-digit prefixes. Keys had no marker and keeps its bare name.
    EXPECT_EQ (fileNamesIn (library()), "007_Bass.syx, 120_Pad.syx, Existing.syx, Keys.syx, Lead.syx, Taken(2).syx, Taken.syx");
    EXPECT_EQ (readAll (library().getChildFile ("Lead.syx")), lead);
    EXPECT_EQ (readAll (library().getChildFile ("007_Bass.syx")), bass) << "the marker is not written";
    EXPECT_EQ (readAll (library().getChildFile ("120_Pad.syx")), pad);
    EXPECT_EQ (readAll (library().getChildFile ("Keys.syx")), keys);
    EXPECT_EQ (readAll (library().getChildFile ("Existing.syx")), existing);
    EXPECT_EQ (readAll (library().getChildFile ("Taken.syx")), takenOld) << "nothing is overwritten";
    EXPECT_EQ (readAll (library().getChildFile ("Taken(2).syx")), takenNew);

    // Rescanned, in library order (equal names by path).
    EXPECT_EQ (rowFileNames(), "007_Bass.syx, 120_Pad.syx, Existing.syx, Keys.syx, Lead.syx, Taken(2).syx, Taken.syx");

    // The chooser, and the folder it remembers.
    ASSERT_EQ (bench.fileDialogs.getRequests().size(), 1u);
    const auto& request = bench.fileDialogs.getRequests()[0];
    EXPECT_EQ (request.title, "Import presets into Pelmora");
    // Nothing is remembered yet, so the chooser opens on the profile folder.
    EXPECT_EQ (request.initialFileOrDirectory, bench.folders.profile);
    EXPECT_EQ (request.filePatterns, "*.syx");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectMultipleItems);
    EXPECT_EQ (lastChooserFolder(), picked.getFullPathName());

    // The next chooser starts where the last one ended.
    importFiles ({ picked.getChildFile ("Lead.syx") });
    EXPECT_EQ (bench.fileDialogs.getRequests().back().initialFileOrDirectory, picked);
    // Lead's bytes already sit in the library, so nothing is written and the file counts as a
    // duplicate.
    EXPECT_EQ (bench.getStatusText(), "No new files imported into Pelmora (1 duplicates removed)");
}

TEST_F (Import, TheSameFileImportedThreeTimesLeavesOneCopy)
{
    // The name is taken by another preset, so the first copy gets a sibling
    // name, which later runs must find. ".syx" is what a nameless preset
    // gets: its first sibling is ".syx.syx".
    struct Case
    {
        const char* name;
        const char* sibling;
        const char* after;
    };
    // The picked file is built with another number than the library's, so the first import takes
    // the sibling name. Later imports find the same bytes there and count duplicates, one for each
    // time the file was picked.
    const Case cases[] = { { "Pad.syx", "Pad(2).syx", "Pad(2).syx, Pad.syx" }, { ".syx", ".syx.syx", ".syx, .syx.syx" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptied so each case starts with only its own file.
        for (const auto& f : library().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        writeFile (library().getChildFile (c.name), presetBytes ("Pad", 1));
        const auto picked = writeFile (makeFolder ("Picked").getChildFile (c.name), presetBytes ("Pad", 2));

        EXPECT_EQ (importFiles ({ picked }), "Imported 1 file into Pelmora (1 renamed)");
        EXPECT_EQ (importFiles ({ picked }), "No new files imported into Pelmora (1 duplicates removed)");
        EXPECT_EQ (importFiles ({ picked, picked }), "No new files imported into Pelmora (2 duplicates removed)");
        EXPECT_EQ (fileNamesIn (library()), c.after);
        EXPECT_EQ (readAll (library().getChildFile (c.sibling)), readAll (picked));
    }
}

#if ! JUCE_WINDOWS
// Windows makes symbolic links only for some users.
TEST_F (Import, ALinkToNowhereUnderThePresetsNameIsPassedOver)
{
    // Lead.syx is made a link to the missing gone.syx, so the name is taken with no file behind
    // it. The import passes it over for Lead(2).syx and leaves the link in place.
    ASSERT_TRUE (library().getChildFile ("gone.syx").createSymbolicLink (library().getChildFile ("Lead.syx"), false));
    const auto picked = writePreset (makeFolder ("Picked"), "Lead.syx", "Lead");

    EXPECT_EQ (importFiles ({ picked }), "Imported 1 file into Pelmora (1 renamed)");
    EXPECT_EQ (readAll (library().getChildFile ("Lead(2).syx")), readAll (picked));
    EXPECT_TRUE (library().getChildFile ("Lead.syx").isSymbolicLink());
}
#endif

TEST_F (Import, APresetPickedUnderAnotherExtensionBecomesASyxFileTheLibraryLists)
{
    const auto picked = makeFolder ("Picked");
    const juce::Array<juce::File> files { writePreset (picked, "x.bin", "Ex"), writePreset (picked, "noext", "No Extension"),
                                          writePreset (picked, "Upper.SYX", "Upper") };

    EXPECT_EQ (importFiles (files), "Imported 3 files into Pelmora");
    // Any extension, or none, is replaced with .syx, and Upper.SYX is lowered to Upper.syx.
    EXPECT_EQ (fileNamesIn (library()), "noext.syx, Upper.syx, x.syx");
    EXPECT_EQ (rowNames(), "Ex, No Extension, Upper") << "every imported file is listed";
}

TEST_F (Import, AFileFarLargerThanAnyBankIsRefusedWithoutBeingRead)
{
    const auto picked = makeFolder ("Picked");
    const auto huge = picked.getChildFile ("huge.syx");
    {
        // A preset, then a gap (sparse where the file system allows): read
        // whole, it would import.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        const auto preset = presetBytes ("Huge");
        out.write (preset.getData(), preset.getSize());
        // One byte at this offset makes the file exactly one byte longer than the bound, while
        // only the preset at its start holds data.
        out.setPosition (ImportWorkflow::maxImportFileSize);
        out.writeByte (static_cast<char> (0xF7));
    }
    const auto small = writePreset (picked, "Small.syx", "Small");

    // The huge file is counted in its own clause, apart from failures, and the small file in the
    // same pick still imports.
    EXPECT_EQ (importFiles ({ huge, small }), "Imported 1 file into Pelmora (1 file over 64 MB skipped)");
    EXPECT_EQ (fileNamesIn (library()), "Small.syx");

    // Each pick of the huge file counts, even when the same file is picked twice.
    EXPECT_EQ (importFiles ({ huge, huge }), "No new files imported into Pelmora (2 files over 64 MB skipped)");
}

TEST_F (Import, WithoutAUsableFolderOrAChoiceNothingIsWritten)
{
    const auto picked = makeFolder ("Picked");
    const auto preset = writePreset (picked, "Lead.syx", "Lead");
    auto& editor = bench.getEditor();

    // No folder shown: no chooser at all.
    const auto shown = bench.libraryPane().currentFolder;
    // With no folder shown there is nothing to import into, so the import stops before any chooser
    // opens.
    editor.setLibraryFolder ({});
    EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
    EXPECT_EQ (bench.getStatusText(), "Choose an available library folder before importing");
    EXPECT_TRUE (bench.fileDialogs.getRequests().empty());
    editor.setLibraryFolder (shown);

    // Cancelled: not even the remembered folder changes.
    bench.fileDialogs.queueCancel();
    editor.setStatusText ("Ready");
    EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
    settle();
    EXPECT_EQ (bench.getStatusText(), "Ready");
    // A cancel remembers no folder, and none had been remembered before either.
    EXPECT_EQ (lastChooserFolder(), "");

    // The folder goes while the chooser is open: the answer is still remembered.
    const auto doomed = makeFolder ("Doomed");
    // Added and shown, then deleted while the chooser waits, so the folder has to be checked again
    // after the answer.
    editor.addLibraryFolder (doomed.getFullPathName());
    editor.setLibraryFolder (doomed.getFullPathName());
    EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
    ASSERT_TRUE (bench.waitUntil ([this] { return bench.fileDialogs.getPendingCount() == 1; }, "the chooser"));
    ASSERT_TRUE (doomed.deleteRecursively());
    bench.fileDialogs.answerPending ({ preset });
    settle();
    EXPECT_EQ (bench.getStatusText(), "Choose an available library folder before importing");
    // The picked folder is remembered even though nothing was imported.
    EXPECT_EQ (lastChooserFolder(), picked.getFullPathName());
    EXPECT_FALSE (doomed.exists());
}

TEST_F (Import, BankPresetsGetSafeNamesAndTakenNamesGetSiblings)
{
    const auto picked = makeFolder ("Picked");
    const auto twinA = presetBytes ("Twin", 1);
    const auto twinB = presetBytes ("Twin", 2);
    const auto con = presetBytes ("CON");
    const auto nul = presetBytes ("nul.txt");
    const auto unnamed = presetBytes ("???");
    // Twin appears twice with A's bytes and once with B's. The second A is a duplicate, and B
    // takes Twin(2). Marker 5 gives the following preset, whose name yields no usable characters,
    // only its prefix.
    const auto bank = join ({ twinA, twinB, twinA, con, nul, slotMarker (5), unnamed });

    EXPECT_EQ (importFiles ({ writeFile (picked.getChildFile ("Bank.syx"), bank) }),
               "Imported 5 files into Pelmora (1 renamed, 1 duplicates removed)");

    // Names that Windows keeps for devices never become file names as they are.
    EXPECT_EQ (fileNamesIn (library()), "005_.syx, CON_.syx, nul_.txt.syx, Twin(2).syx, Twin.syx");
    EXPECT_EQ (readAll (library().getChildFile ("Twin.syx")), twinA);
    EXPECT_EQ (readAll (library().getChildFile ("Twin(2).syx")), twinB);
    EXPECT_EQ (readAll (library().getChildFile ("005_.syx")), unnamed);
}

TEST_F (Import, APresetOfTheOtherModelIsImportedButNotListed)
{
    const auto picked = makeFolder ("Picked");
    const auto mixed = join ({ presetBytes ("Lusko Pad", 0, lusko()), presetBytes ("Tolvane Lead") });

    EXPECT_EQ (importFiles ({ writeFile (picked.getChildFile ("Lusko.syx"), presetBytes ("Lusko Pad", 0, lusko())),
                              writeFile (picked.getChildFile ("Mixed.syx"), mixed) }),
               "Imported 2 files into Pelmora");
    // The mixed file holds one preset of the first model in table order.
    EXPECT_EQ (fileNamesIn (library()), "Lusko.syx, Mixed.syx");
    // Only the tolvane() preset gets a row. The lusko() presets have files but no rows.
    EXPECT_EQ (rowNames(), "Tolvane Lead");
}

#if ! JUCE_WINDOWS
// Windows has no per-process size limit to make a new file's write fail.
TEST_F (Import, APresetThatCannotBeWrittenLeavesNoPartOfItBehind)
{
    const auto picked = makeFolder ("Picked");
    const auto big = writeFile (picked.getChildFile ("Big.syx"), joinMessages (makePresetDump (tolvane(), "Big", 4, 1, 200)));
    // More than 512 bytes, so the write reaches the point where the write limit makes it fail.
    ASSERT_GT (big.getSize(), 512);

    juce::String summary;
    {
        const FailingWrites failing (library().getChildFile ("Big.syx"));
        summary = importFiles ({ big });
    }
    EXPECT_EQ (summary, "No new files imported into Pelmora (1 failed)");
    // No partial Big.syx or temporary file is left behind.
    EXPECT_TRUE (fileNamesIn (library()).isEmpty());
}
#endif

#if ! JUCE_WINDOWS
// Windows has no named pipes in the file system.
TEST_F (Import, APickedPipeIsNotReadAndDoesNotHoldTheWindow)
{
    const auto picked = makeFolder ("Picked");
    const auto pipe = picked.getChildFile ("pipe.syx");
    // Opening a named pipe for reading waits for a writer, so reading this file would stall the
    // import. It has to count as failed while Lead still imports.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (importFiles ({ pipe, writePreset (picked, "Lead.syx", "Lead") }), "Imported 1 file into Pelmora (1 failed)");
}
#endif

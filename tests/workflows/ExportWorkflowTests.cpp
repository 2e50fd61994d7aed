/*
 * Exercises exporting selected library presets as one bank file, from the app menu through the
 * slot-number prompt and the scripted save chooser to the status line and the bytes written. The
 * fixture puts two files with number prefixes and one without into the library, then rescans.
 * startExport resets the status to "Ready" so that waitForOutcome can see any change, and
 * answerSlotPrompt checks the prompt's toggle before setting it. The cases cover kept and dropped
 * slot markers, cancels, presets that change before the chooser returns, overwrite questions,
 * failed writes, and a bank written over a listed preset.
 */
#include "workflows/LibraryTestSupport.h"

#include "support/FailingWrites.h"
#include "support/SparseFile.h"

namespace
{
class Export : public LibraryActionsTest
{
protected:
    Export()
    {
        writeFile (library().getChildFile ("007_Bass.syx"), bass);
        writeFile (library().getChildFile ("120_Pad.syx"), pad);
        writeFile (library().getChildFile ("Keys.syx"), keys);
        rescan();
    }

    // Selects the files and starts the export from the app menu.
    void startExport (const juce::StringArray& fileNames)
    {
        selectFiles (fileNames);
        // Reset so that waitForOutcome, which waits for anything but "Ready", cannot take an
        // earlier message for this export's outcome.
        bench.getEditor().setStatusText ("Ready");
        EXPECT_TRUE (chooseFromAppMenu ("Export Selected from Library..."));
    }

    // Answers the slot-number prompt, the toggle set as given.
    void answerSlotPrompt (bool preserve, const juce::String& button = "Export")
    {
        ASSERT_TRUE (waitForPrompt ("Slot numbers found in selected preset files").has_value());
        auto* toggle = findToggle();
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getButtonText(), "Preserve associated slot numbers");
        EXPECT_EQ (toggle->getName(), "") << "the prompt would write it above the toggle a second time";
        EXPECT_TRUE (toggle->getToggleState()) << "on to begin with";
        toggle->setToggleState (preserve, juce::dontSendNotification);
        ASSERT_TRUE (bench.pressPromptButton (button));
    }

    juce::ToggleButton* findToggle()
    {
        // Returns the first toggle among the prompt's direct children, or nullptr when no prompt
        // is shown.
        if (auto* prompt = bench.findPrompt())
            for (auto* child : prompt->getChildren())
                if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                    return toggle;
        return nullptr;
    }

    juce::String waitForOutcome()
    {
        // An open prompt also ends the wait, so a case that expects an overwrite question is not
        // held until the timeout. A timeout shows up as a mismatched status.
        bench.waitUntil ([this] { return bench.getStatusText() != "Ready" || bench.findPrompt() != nullptr; }, "the export's outcome");
        return bench.getStatusText();
    }

    const juce::MemoryBlock bass = presetBytes ("Bass", 1, tolvane(), 2);
    const juce::MemoryBlock pad = presetBytes ("Pad", 2);
    const juce::MemoryBlock keys = presetBytes ("Keys", 3);
};
} // namespace

TEST_F (Export, KeptSlotNumbersComeBackAsPrefixesWhenTheBankIsImported)
{
    const auto out = makeFolder ("Out");
    bench.fileDialogs.queueAnswer ({ out.getChildFile ("Bank") });
    // Selected in another order than the library's.
    startExport ({ "Keys.syx", "120_Pad.syx", "007_Bass.syx" });
    answerSlotPrompt (true);

    const auto bank = out.getChildFile ("Bank.syx");
    EXPECT_EQ (waitForOutcome(), "Exported 3 presets to " + bank.getFullPathName());
    // Markers come only before the prefixed files: 7 for 007_Bass and 120 for 120_Pad. The bank
    // follows library order, Bass, Pad, Keys, whatever order the files were selected in.
    EXPECT_EQ (readAll (bank), join ({ slotMarker (7), bass, slotMarker (120), pad, keys }));
    EXPECT_EQ (fileNamesIn (out), "Bank.syx");

    ASSERT_EQ (bench.fileDialogs.getRequests().size(), 1u);
    const auto& request = bench.fileDialogs.getRequests()[0];
    EXPECT_EQ (request.title, "Export selected presets as a bank");
    // The chooser opens on a file named after the library folder, placed inside that folder.
    EXPECT_EQ (request.initialFileOrDirectory, library().getChildFile ("Pelmora.syx"));
    EXPECT_EQ (request.filePatterns, "*.syx");
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting);
    // The bank's folder is remembered, and the import at the end opens its chooser there.
    EXPECT_EQ (lastChooserFolder(), out.getFullPathName());

    // Into an empty folder: the prefixes and the bytes come back.
    const auto restored = makeFolder ("Restored");
    bench.getEditor().setLibraryFolder (restored.getFullPathName());
    bench.fileDialogs.queueAnswer ({ bank });
    bench.getEditor().setStatusText ("Ready");
    EXPECT_TRUE (chooseFromAppMenu ("Import Presets into Library..."));
    bench.waitUntil ([this] { return bench.getStatusText() != "Ready"; }, "the import");
    // The markers turn back into the 007_ and 120_ prefixes, and Keys, which had no marker, keeps
    // a plain name.
    EXPECT_EQ (bench.getStatusText(), "Imported 3 files into Restored");
    EXPECT_EQ (fileNamesIn (restored), "007_Bass.syx, 120_Pad.syx, Keys.syx");
    EXPECT_EQ (readAll (restored.getChildFile ("007_Bass.syx")), bass);
    EXPECT_EQ (readAll (restored.getChildFile ("120_Pad.syx")), pad);
    EXPECT_EQ (readAll (restored.getChildFile ("Keys.syx")), keys);
    EXPECT_EQ (bench.fileDialogs.getRequests().back().initialFileOrDirectory, out) << "the import starts where the export ended";
}

TEST_F (Export, SlotMarkersOnlyWhenKeptAndOnlyForPrefixedFiles)
{
    const auto out = makeFolder ("Out");
    struct Case
    {
        const char* label;
        juce::StringArray files;
        std::optional<bool> preserve; // none: no prompt expected
        juce::MemoryBlock expected;
    };
    const Case cases[] = {
        { "kept", { "007_Bass.syx", "Keys.syx" }, true, join ({ slotMarker (7), bass, keys }) },
        { "not kept", { "007_Bass.syx", "Keys.syx" }, false, join ({ bass, keys }) },
        { "no prefixes, no question", { "Keys.syx", "Lead.syx" }, std::nullopt, join ({ keys, presetBytes ("Lead", 4) }) },
    };
    // Written after the fixture's rescan, so this rescan is what lists it. The third case needs
    // two files without prefixes.
    writeFile (library().getChildFile ("Lead.syx"), presetBytes ("Lead", 4));
    rescan();

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // A new bank name for each case keeps an earlier case's file from raising an overwrite
        // question.
        const auto bank = out.getChildFile ("Bank" + juce::String (++n) + ".syx");
        bench.fileDialogs.queueAnswer ({ bank });
        startExport (c.files);
        if (c.preserve.has_value())
            answerSlotPrompt (*c.preserve);
        EXPECT_EQ (waitForOutcome(), "Exported 2 presets to " + bank.getFullPathName());
        EXPECT_EQ (bench.findPrompt(), nullptr);
        EXPECT_EQ (readAll (bank), c.expected);
    }
}

TEST_F (Export, CancellingOrTooFewPresetsWritesNothing)
{
    const auto out = makeFolder ("Out");
    const auto bank = out.getChildFile ("Bank.syx");

    // The app menu offers the export only for two or more; the row menu for one.
    selectFiles ({ "Keys.syx" });
    // Called directly, because the app menu does not offer the export for a single file.
    bench.getEditor().doExportPresets();
    EXPECT_EQ (bench.getStatusText(), "Select at least two Library presets to export as a bank");

    // "Cancel" in the prompt, then a cancelled chooser: silent.
    startExport ({ "007_Bass.syx", "Keys.syx" });
    answerSlotPrompt (true, "Cancel");
    // The first run stops at the prompt and never opens a chooser, so this queued cancel answers
    // the second run. A single request in all shows the first run never asked.
    bench.fileDialogs.queueCancel();
    startExport ({ "007_Bass.syx", "Keys.syx" });
    answerSlotPrompt (true);
    settle();
    EXPECT_EQ (bench.getStatusText(), "Ready");
    EXPECT_EQ (bench.fileDialogs.getRequests().size(), 1u);

    // One of two is no longer a valid preset when the chooser returns.
    bench.fileDialogs.queueAnswer ({ bank });
    startExport ({ "Keys.syx", "007_Bass.syx" });
    // Keys is rewritten for lusko() while the prompt is still open. By the time the chooser
    // returns, only Bass is still valid.
    writeFile (library().getChildFile ("Keys.syx"), presetBytes ("Keys", 0, lusko()));
    answerSlotPrompt (true);
    EXPECT_EQ (waitForOutcome(), "Fewer than two valid presets - nothing exported");
    EXPECT_FALSE (bank.exists());
}

TEST_F (Export, APresetGoneOrGrownPastTheSizeBoundBeforeTheChooserReturnsIsSkippedAndCounted)
{
    const auto out = makeFolder ("Out");
    const auto changed = library().getChildFile ("120_Pad.syx");
    struct Case
    {
        const char* what;
        std::function<bool()> change;
    };
    const Case cases[] = {
        { "deleted", [&] { return changed.deleteFile(); } },
        // Read whole, the preset and its hole would pass for a preset.
        { "grown past the size bound", [&] { return writeSparseFile (changed, pad, maxPresetFileSize + 1); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts again from the original Pad and a fresh rescan, because the previous
        // case deleted the file or grew it.
        writeFile (changed, pad);
        rescan();
        startExport ({ "007_Bass.syx", "120_Pad.syx", "Keys.syx" });
        // Markers are declined, so the expected bank is just the surviving presets' bytes.
        answerSlotPrompt (false);
        // The file changes only once the chooser is pending, after the selection was taken and
        // before the files are read.
        ASSERT_TRUE (bench.waitUntil ([this] { return bench.fileDialogs.getPendingCount() == 1; }, "the chooser"));
        ASSERT_TRUE (c.change());
        bench.fileDialogs.answerPending ({ out.getChildFile ("Bank.syx") });

        // Three presets are selected and one is skipped: two are exported, and the skip is counted
        // in the status.
        EXPECT_EQ (waitForOutcome(), "Exported 2 presets to " + out.getChildFile ("Bank.syx").getFullPathName() + " (1 skipped)");
        EXPECT_EQ (readAll (out.getChildFile ("Bank.syx")), join ({ bass, keys }));
    }
}

TEST_F (Export, ANameWhoseExtensionIsFixedIsNotReplacedWithoutAsking)
{
    const auto out = makeFolder ("Out");
    const auto bank = out.getChildFile ("Bank.syx");
    const auto old = presetBytes ("Old bank");
    const auto notes = writeFile (out.getChildFile ("Bank.txt"), juce::MemoryBlock ("notes", 5));

    struct Case
    {
        const char* label;
        juce::File chosen;
        const char* answer; // to "File already exists"; nullptr: no such question
        bool replaced;
    };
    // The chooser's own warning covered only the exact name Bank.syx. A name without an extension,
    // or with .txt, becomes Bank.syx after the chooser returns, so the export asks before
    // replacing it. Cancel leaves the old bank and the status as they were, and Bank.txt itself is
    // never written.
    const Case cases[] = {
        { "no extension, kept", out.getChildFile ("Bank"), "Cancel", false },
        { "another extension, kept", out.getChildFile ("Bank.txt"), "Cancel", false },
        { "no extension, replaced", out.getChildFile ("Bank"), "Replace", true },
        { "the name the chooser warned about", bank, nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Restored before each case, so every replacement is judged against the same old bytes.
        writeFile (bank, old);
        bench.fileDialogs.queueAnswer ({ c.chosen });
        startExport ({ "007_Bass.syx", "Keys.syx" });
        answerSlotPrompt (false);

        if (c.answer != nullptr)
        {
            const auto prompt = waitForPrompt ("File already exists");
            ASSERT_TRUE (prompt.has_value());
            EXPECT_EQ (prompt->message, "\"Bank.syx\" already exists. Replace it?");
            EXPECT_EQ (prompt->buttons.joinIntoString (", "), "Replace, Cancel");
            ASSERT_TRUE (bench.pressPromptButton (c.answer));
        }

        const auto expectedStatus = c.replaced ? "Exported 2 presets to " + bank.getFullPathName() : juce::String ("Ready");
        // Settled first, because a cancelled case shows no change to wait for.
        settle();
        EXPECT_EQ (bench.getStatusText(), expectedStatus);
        EXPECT_EQ (readAll (bank), c.replaced ? join ({ bass, keys }) : old);
        EXPECT_EQ (readAll (notes), juce::MemoryBlock ("notes", 5));
    }
}

TEST_F (Export, AFailedWriteKeepsTheOldFileWhole)
{
    const auto out = makeFolder ("Out");
    const auto bank = writeFile (out.getChildFile ("Bank.syx"), presetBytes ("Old bank"));
    const auto before = readAll (bank);

    // Big enough for the write to fail where writes stop at 512 bytes.
    writeFile (library().getChildFile ("Big.syx"), joinMessages (makePresetDump (tolvane(), "Big", 4, 1, 200)));
    rescan();
    // Neither file has a number prefix, so no slot prompt appears and the export goes straight to
    // the chooser.
    startExport ({ "Big.syx", "Keys.syx" });
    ASSERT_TRUE (bench.waitUntil ([this] { return bench.fileDialogs.getPendingCount() == 1; }, "the chooser"));
    {
        // Scoped so that writes fail only during the export, and the old bank can be read back
        // afterwards.
        const FailingWrites failing (bank);
        bench.fileDialogs.answerPending ({ bank });
        EXPECT_EQ (waitForOutcome(), "Couldn't write " + bank.getFullPathName());
    }
    EXPECT_EQ (readAll (bank), before);
    EXPECT_EQ (fileNamesIn (out), "Bank.syx") << "no temporary file left";
}

TEST_F (Export, ABankWrittenOverAListedPresetTakesItsRowAway)
{
    // The bank goes over Keys.syx, which the pane lists: the file holds no preset any more.
    const auto keysFile = library().getChildFile ("Keys.syx");
    bench.fileDialogs.queueAnswer ({ keysFile });
    startExport ({ "007_Bass.syx", "120_Pad.syx" });
    answerSlotPrompt (false);

    EXPECT_EQ (waitForOutcome(), "Exported 2 presets to " + keysFile.getFullPathName());
    EXPECT_EQ (readAll (keysFile), join ({ bass, pad }));
    // Keys.syx now holds a two-preset bank, so its row is gone even though the file remains.
    EXPECT_EQ (rowFileNames (true), "007_Bass.syx, 120_Pad.syx");
}

// A picture of the slot-number prompt for people to look at: its toggle's text shows once.
TEST_F (Export, ScreenshotOfTheSlotNumberPrompt)
{
    startExport ({ "007_Bass.syx", "Keys.syx" });
    ASSERT_TRUE (waitForPrompt ("Slot numbers found in selected preset files").has_value());
    // Pumped so the prompt is drawn before the picture is saved. Cancel then closes it without
    // opening a chooser.
    bench.pump (50);
    bench.saveScreenshotWithPopups ("export-slot-number-prompt");
    EXPECT_EQ (findToggle()->getName(), "");
    bench.pressPromptButton ("Cancel");
}

// The row that goes is the one of the file the bank went over, as the file
// system sees it: where the folder ignores letter case, É reaches é's file
// (and the text of the two names does not tell); elsewhere it is a new file.
TEST_F (Export, ABankWrittenOverAPresetUnderANameOfOtherCaseTakesItsRowAwayOnlyWhereItIsThatFile)
{
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    writeFile (library().getChildFile (utf8 ("\xc3\xa9lan.syx")), keys); // élan
    rescan();
    const auto target = library().getChildFile (utf8 ("\xc3\x89lan.syx")); // Élan
    // Whether Élan.syx already exists shows if this folder ignores case for these letters, and
    // that decides which row list to expect.
    const auto reachesIt = target.existsAsFile();

    bench.fileDialogs.queueAnswer ({ target });
    startExport ({ "007_Bass.syx", "120_Pad.syx" });
    answerSlotPrompt (false);

    EXPECT_EQ (waitForOutcome(), "Exported 2 presets to " + target.getFullPathName());
    // Where Élan reaches élan's file, that row goes. Elsewhere a new file is written, and élan
    // keeps its row.
    EXPECT_EQ (rowFileNames (true), reachesIt ? juce::String ("007_Bass.syx, 120_Pad.syx, Keys.syx")
                                              : "007_Bass.syx, 120_Pad.syx, Keys.syx, " + utf8 ("\xc3\xa9lan.syx"));
}

#include "workflows/TransferTestSupport.h"

#include "core/UploadPlanning.h"
#include "support/HeldReads.h"
#include "support/PresetPaneFixtures.h"
#include "support/SparseFile.h"
#include "workflows/ConnectionTestSupport.h"
#include "workflows/UploadWorkflow.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <memory>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

// The upload as the user meets it: library rows selected (or dragged onto
// the device pane), "UPLOAD", the occupied-slot prompt, the device pane and
// meter following each stored preset, and the one summary at the end.

namespace
{
constexpr auto storePart = Sysex::Command::storePart;

class UploadTest : public TransferTest
{
protected:
    // A preset file of that many parts in the shown folder; list it with listLibrary.
    SynthProtocol::Dump addLibraryFile (const juce::String& fileName, const juce::String& presetName, int parts = 2)
    {
        auto dump = makePresetDump (model(), presetName, parts, 4, 60, ++seed);
        writeMessages (shownFolder().getChildFile (fileName), dump);
        return dump;
    }

    // The pane lists the shown folder again, as choosing it would.
    void listLibrary()
    {
        auto& pane = bench.libraryPane();
        pane.setLibraryFolders (pane.folders, shownFolder().getFullPathName(), pane.firstCustomFolderIndex);
        pane.setLibraryPresets (scanLibraryFolder (model(), shownFolder()));
    }

    // Exactly the library rows of these files.
    void selectLibrary (const juce::StringArray& fileNames)
    {
        auto& pane = bench.libraryPane();
        pane.deselectAll();
        for (int row = 0; row < pane.visibleLibrary.size(); ++row)
            if (fileNames.contains (pane.visibleLibrary.getReference (row).file.getFileName()))
                pane.list.selectRow (row, true, false);
    }

    // Uploads one file, whose single store the device takes but does not yet
    // answer, and stops the upload; releaseHeld lets the answer come.
    void stopAnUploadWhileItsAnswerIsHeld (const juce::String& fileName)
    {
        synth().injectFault (storePart, Fault::held());
        const auto before = synth().countReceived (storePart);
        selectLibrary ({ fileName });
        pressUpload();
        ASSERT_TRUE (waitForRequests (storePart, before + 1));
        ASSERT_TRUE (pressStopBox());
        ASSERT_TRUE (waitForStatus ("Upload stopped - uploaded 0 of 1"));
    }

    // The synth holds exactly these bytes in the slot.
    bool holds (int slot, const SynthProtocol::Dump& dump) { return joinMessages (synth().getPreset (slot)) == joinMessages (dump); }

    void pressUpload()
    {
        // A job's thread ends a moment after its summary shows, later still
        // on a busy machine; a press before that is refused as in progress.
        ASSERT_TRUE (waitForJobEnd());
        editor().setStatusText ({});
        ASSERT_TRUE (bench.transferRail().upload.isEnabled());
        bench.click (bench.transferRail().upload);
    }

    // An upload refused before its job began: none runs, so none can store
    // later, and the synths, once they have taken in all that was sent, have
    // no store.
    void expectNothingStored (std::vector<EmulatedSynth*> synths = {})
    {
        if (synths.empty())
            synths.push_back (&synth());
        EXPECT_FALSE (Access::device (editor()).isJobRunning());
        for (auto* s : synths)
        {
            EXPECT_TRUE (s->waitUntilIdle());
            EXPECT_EQ (s->countReceived (storePart), 0);
        }
    }

    int meterUsed() { return Access::capacityMeter (editor()).getUsed(); }
    PendingResume& record() { return Access::pendingResume (editor()); }

    int seed = 0;
};
} // namespace

TEST (UploadSummary, NamesTheSlotsAndWhatWasSkipped)
{
    const struct
    {
        juce::Array<int> slots;
        int total;
        const char* text;
    } cases[] = {
        { { 12 }, 1, "Uploaded 1 preset to Tolvane: slot 12" },
        { { 5, 6, 7 }, 4, "Uploaded 3 presets to Tolvane (1 skipped): slots 5...7" },
        { { 5, 6 }, 2, "Uploaded 2 presets to Tolvane: slots 5, 6" },
        { { 5, 7, 1 }, 3, "Uploaded 3 presets to Tolvane: slots 5, 7, 1" },
        { { 7, 6, 5 }, 3, "Uploaded 3 presets to Tolvane: slots 7, 6, 5" },
        { { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23 }, 12,
          "Uploaded 12 presets to Tolvane: slots 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 ... (2 more)" },
        { { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }, 12, "Uploaded 12 presets to Tolvane: slots 1...12" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UploadWorkflow::makeUploadSummary (c.slots, c.total, "Tolvane"), c.text);
}

TEST_F (UploadTest, ThreePresetsIntoFreeSlotsArriveByteForByte)
{
    synth().clearAllSlots();
    putPreset (2, "Kept");
    ASSERT_TRUE (connect());
    const auto pad = addLibraryFile ("Pad.syx", "Pad", 3);
    const auto bass = addLibraryFile ("Bass.syx", "Bass", 1);
    const auto lead = addLibraryFile ("Lead.syx", "Lead", 2);
    listLibrary();
    ASSERT_EQ (meterUsed(), 1);

    // Written in another order: they go in library order (by name).
    selectLibrary ({ "Pad.syx", "Lead.syx", "Bass.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 3 presets to Tolvane: slots 1, 3, 4"));

    EXPECT_TRUE (holds (1, bass));
    EXPECT_TRUE (holds (3, lead));
    EXPECT_TRUE (holds (4, pad));
    EXPECT_EQ (synth().getPresetName (2), "Kept");
    EXPECT_EQ (synth().countReceived (storePart), 6) << "one store message per part";

    EXPECT_EQ (deviceRowName (1), "Bass");
    EXPECT_EQ (deviceRowName (3), "Lead");
    EXPECT_EQ (deviceRowName (4), "Pad");
    EXPECT_EQ (meterUsed(), 4);
    EXPECT_TRUE (bench.devicePane().getSelectedSlots().isEmpty());
    EXPECT_TRUE (bench.libraryPane().getSelectedLibraryIds().isEmpty());
    EXPECT_FALSE (record().resume);
    EXPECT_TRUE (synth().getRefused().empty());
    EXPECT_TRUE (synth().getMalformed().empty());
}

TEST_F (UploadTest, NeedsASelectedLibraryPresetAndAFreeSlot)
{
    ASSERT_TRUE (connect()); // every slot used
    addLibraryFile ("Pad.syx", "Pad");
    listLibrary();

    editor().doUpload();
    EXPECT_EQ (bench.getStatusText(), "Select library presets to upload");

    // The button stays off on a full device; a drop outside the rows still asks.
    selectLibrary ({ "Pad.syx" });
    EXPECT_FALSE (bench.transferRail().upload.isEnabled());
    editor().doUpload();
    EXPECT_EQ (bench.getStatusText(), "Device is full - no free slots");
    expectNothingStored();
}

TEST_F (UploadTest, TheSlotOccupiedPromptsAnswers)
{
    synth().clearAllSlots();
    for (const auto slot : { 1, 2, 5 })
        putPreset (slot, "Old " + juce::String (slot));
    ASSERT_TRUE (connect());
    const auto lead = addLibraryFile ("005_Lead.syx", "Lead");
    const auto pad = addLibraryFile ("Pad.syx", "Pad");
    listLibrary();

    // One preset: its slot and the name it would replace, no empty slots offered.
    selectLibrary ({ "005_Lead.syx" });
    pressUpload();
    ASSERT_TRUE (waitForPrompt ("Slot occupied"));
    EXPECT_EQ (bench.readPrompt()->message, "Slot 5 contains \"Old 5\". Overwrite it?");
    EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Overwrite", "Cancel" }));
    bench.pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (waitForStatus ("Upload cancelled"));

    // Both: the prefix claims slot 5, Pad the first free slot. In this order,
    // each on the device as the case before left it.
    struct Case
    {
        const char* answer;
        const char* status;
        int leadSlot, padSlot; // 0: not stored
    };
    const Case cases[] = {
        { "Cancel", "Upload cancelled", 0, 0 },
        { "Use empty slots", "Uploaded 2 presets to Tolvane: slots 3, 4", 3, 4 },
        { "Overwrite", "Uploaded 2 presets to Tolvane: slots 5, 6", 5, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        synth().clearRecords();
        selectLibrary ({ "005_Lead.syx", "Pad.syx" });
        pressUpload();
        ASSERT_TRUE (waitForPrompt ("Slot occupied"));
        EXPECT_EQ (bench.readPrompt()->message, "This upload will overwrite 1 existing preset");
        EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Overwrite", "Use empty slots", "Cancel" }));
        bench.saveScreenshotWithPopups ("upload-slot-occupied");
        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus (c.status));

        if (c.leadSlot == 0)
        {
            EXPECT_EQ (synth().countReceived (storePart), 0);
            continue;
        }
        EXPECT_TRUE (holds (c.leadSlot, lead));
        EXPECT_TRUE (holds (c.padSlot, pad));
        EXPECT_EQ (deviceRowName (c.leadSlot), "Lead");
    }
    EXPECT_EQ (deviceRowName (1), "Old 1");
    EXPECT_EQ (deviceRowName (2), "Old 2");
}

TEST_F (UploadTest, SelectedTargetsTakeThePresetsInRowOrder)
{
    synth().clearAllSlots();
    putPreset (13, "Used");
    ASSERT_TRUE (connect());
    const auto a = addLibraryFile ("A.syx", "A");
    const auto b = addLibraryFile ("B.syx", "B");
    const auto c = addLibraryFile ("C.syx", "C");
    listLibrary();
    selectLibrary ({ "A.syx", "B.syx", "C.syx" });

    // Picked bottom up; past the last target the free slots after it follow.
    bench.devicePane().deselectAll();
    bench.devicePane().list.selectRow (11, true, false);
    bench.devicePane().list.selectRow (9, true, false);
    pressUpload();

    ASSERT_TRUE (waitForStatus ("Uploaded 3 presets to Tolvane: slots 10, 12, 14"));
    EXPECT_TRUE (holds (10, a));
    EXPECT_TRUE (holds (12, b));
    EXPECT_TRUE (holds (14, c));
    EXPECT_EQ (synth().getPresetName (13), "Used");
}

TEST_F (UploadTest, PresetsThatFailAreCountedAndTheRestGoOn)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("A.syx", "A", 3);
    addLibraryFile ("B.syx", "B", 3);
    const auto c = addLibraryFile ("C.syx", "C", 3);
    listLibrary();

    struct Case
    {
        const char* what;
        juce::StringArray files;
        int storesBefore; // acknowledged before the refusals
        const char* status;
    };
    const Case cases[] = {
        { "the second part of the second preset refused", { "A.syx", "B.syx", "C.syx" }, 4,
          "Uploaded 2 of 3 presets to Tolvane" },
        // The singular follows the total.
        { "the only preset refused", { "C.syx" }, 1, "Uploaded 0 of 1 preset to Tolvane" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        synth().clearRecords();
        synth().injectFault (storePart, Fault::answer (k.storesBefore));
        synth().injectFault (storePart, Fault::refuse (3));
        selectLibrary (k.files);
        bench.devicePane().deselectAll();
        pressUpload();
        ASSERT_TRUE (waitForStatus (k.status));
        synth().clearFaults();
    }

    // B's first part was taken before the refusals: a device may keep it,
    // so B's slot is not shown free, though this synth dropped the store
    // half-received. C went on into the slot after it, and alone into the
    // next free one, where its first part was taken too.
    EXPECT_EQ (deviceRowName (1), "A");
    EXPECT_EQ (deviceRowName (2), "B");
    EXPECT_EQ (deviceRowName (3), "C");
    EXPECT_EQ (deviceRowName (4), "C");
    EXPECT_TRUE (holds (3, c));
    EXPECT_TRUE (synth().isSlotFree (2));
    EXPECT_TRUE (synth().isSlotFree (4));
}

TEST_F (UploadTest, APresetWithABlankNameKeepsItsSlotUsed)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    const auto blankName = juce::String::repeatedString (" ", model().nameLength);
    const auto blank = addLibraryFile ("Blank.syx", blankName, 2);
    const auto pad = addLibraryFile ("Pad.syx", "Pad", 2);
    listLibrary();

    selectLibrary ({ "Blank.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 1 preset to Tolvane: slot 1"));
    EXPECT_TRUE (holds (1, blank));
    EXPECT_EQ (deviceRowName (1), blankName) << "a used row with a blank name, as the device lists it";
    EXPECT_EQ (meterUsed(), 1);

    // The next upload takes the next free slot, and stores over the blank
    // one only when asked.
    selectLibrary ({ "Pad.syx" });
    bench.devicePane().deselectAll();
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 1 preset to Tolvane: slot 2"));
    EXPECT_TRUE (holds (1, blank));
    EXPECT_TRUE (holds (2, pad));

    selectLibrary ({ "Pad.syx" });
    selectSlots ({ 1 });
    pressUpload();
    ASSERT_TRUE (waitForPrompt ("Slot occupied"));
    EXPECT_EQ (bench.readPrompt()->message, "Slot 1 contains \"\". Overwrite it?");
    ASSERT_TRUE (bench.pressPromptButton ("Cancel"));
    EXPECT_TRUE (holds (1, blank));

    // The device's own list says the same.
    bench.click (bench.menuButton());
    ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
    ASSERT_TRUE (connect());
    EXPECT_EQ (deviceRowName (1), blankName);
    EXPECT_EQ (meterUsed(), 2);
}

TEST_F (UploadTest, AnAnswerGivenAfterTheNamesWereLoadedAgainStoresOnlyWhereThePromptSaid)
{
    struct Case
    {
        const char* what;
        const char* answer;
        std::function<void()> whileAway;
        const char* status;
    };
    const Case cases[] = {
        { "the same presets again", "Overwrite", [] {}, "Uploaded 2 presets to Tolvane: slots 1, 2" },
        { "a preset now in an empty slot it offered", "Use empty slots", [this] { putPreset (2, "Newcomer"); },
          "Device presets changed - upload cancelled" },
        { "another preset in the slot it would overwrite", "Overwrite", [this] { putPreset (1, "Other 1"); },
          "Device presets changed - upload cancelled" },
    };

    ASSERT_TRUE (connect());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (replug ([this]
                             {
                                 synth().clearAllSlots();
                                 putPreset (1, "Old 1");
                             }));
        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto a = addLibraryFile ("001_A.syx", "A");
        const auto b = addLibraryFile ("B.syx", "B");
        listLibrary();

        // A claims slot 1, which is used; B goes to the first free slot, 2.
        selectLibrary ({ "001_A.syx", "B.syx" });
        pressUpload();
        ASSERT_TRUE (waitForPrompt ("Slot occupied"));
        ASSERT_TRUE (replug (c.whileAway));
        const auto before = std::vector<SynthProtocol::Dump> { synth().getPreset (1), synth().getPreset (2), synth().getPreset (3) };
        synth().clearRecords();

        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus (c.status));
        if (juce::String (c.status).contains ("cancelled"))
        {
            expectNothingStored();
            for (int slot = 1; slot <= 3; ++slot)
                EXPECT_EQ (synth().getPreset (slot), before[static_cast<size_t> (slot - 1)]) << "slot " << slot;
            continue;
        }
        EXPECT_TRUE (holds (1, a));
        EXPECT_TRUE (holds (2, b));
    }
}

TEST_F (UploadTest, AFileThatChangedAfterListingIsReportedByNameAndSendsNothing)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
        std::function<juce::String (const juce::File&)> report;
    };
    const auto notValid = [] (const juce::File& f) { return "Not a valid Tolvane preset: " + f.getFileName(); };
    const Case cases[] = {
        { "deleted", [] (const juce::File& f) { f.deleteFile(); },
          [] (const juce::File& f) { return "Cannot open file: " + f.getFullPathName(); } },
        { "now a preset of the other model",
          [] (const juce::File& f) { writeMessages (f, makePresetDump (getSupportedModels()[1].descriptor, "Lusko Pad", 2)); },
          notValid },
        { "cut short", [] (const juce::File& f) { f.replaceWithData (readAll (f).getData(), 30); }, notValid },
        // Read whole, the preset and its hole would pass for a preset.
        { "grown past the size bound", [] (const juce::File& f) { writeSparseFile (f, readAll (f), maxPresetFileSize + 1); }, notValid },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto a = addLibraryFile ("A.syx", "A", 1);
        addLibraryFile ("B.syx", "B", 1);
        const auto c = addLibraryFile ("C.syx", "C", 1);
        listLibrary();
        const auto changed = shownFolder().getChildFile ("B.syx");
        k.change (changed);

        // C's store is held until the report has been read, before the summary.
        synth().clearRecords();
        synth().injectFault (storePart, Fault::answer (1));
        synth().injectFault (storePart, Fault::held());
        selectLibrary ({ "A.syx", "B.syx", "C.syx" });
        bench.devicePane().deselectAll();
        const auto freeSlots = emptySlotsFrom (bench.devicePane().allSlots, 1);
        pressUpload();
        ASSERT_TRUE (waitForStatus (k.report (changed)));
        synth().releaseHeld();
        ASSERT_TRUE (waitForStatus ("Uploaded 2 of 3 presets to Tolvane"));
        synth().clearFaults();

        const auto stores = synth().getReceived (storePart);
        ASSERT_EQ (stores.size(), 2u) << "nothing sent for B";
        EXPECT_EQ (slotOf (stores[0]), freeSlots[0]);
        EXPECT_EQ (slotOf (stores[1]), freeSlots[2]);
        EXPECT_TRUE (holds (freeSlots[0], a));
        EXPECT_TRUE (holds (freeSlots[2], c));
        EXPECT_TRUE (synth().isSlotFree (freeSlots[1])) << "B's slot stays free";
    }
}

#if ! JUCE_WINDOWS
// Windows has no named pipe among a folder's files.
TEST_F (UploadTest, AFifoUnderAPresetsNameIsNotOpenedAndTheJobGoesOn)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("A.syx", "A", 1);
    addLibraryFile ("B.syx", "B", 1);
    addLibraryFile ("C.syx", "C", 1);
    listLibrary();
    const auto b = shownFolder().getChildFile ("B.syx");
    ASSERT_TRUE (b.deleteFile());
    ASSERT_EQ (mkfifo (b.getFullPathName().toRawUTF8(), 0644), 0);

    selectLibrary ({ "A.syx", "B.syx", "C.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 2 of 3 presets to Tolvane"));
    EXPECT_EQ (synth().countReceived (storePart), 2);
}
#endif

TEST_F (UploadTest, TheMeterAndRowsFollowEachPresetAndTheStopBoxEndsTheUpload)
{
    synth().clearAllSlots();
    putPreset (1, "Used");
    ASSERT_TRUE (connect());
    for (const auto* name : { "A", "B", "C", "D", "E" })
        addLibraryFile (juce::String (name) + ".syx", name, 2);
    listLibrary();
    synth().injectFault (storePart, Fault::answer (4));
    synth().injectFault (storePart, Fault::held());

    selectLibrary ({ "A.syx", "B.syx", "C.syx", "D.syx", "E.syx" });
    pressUpload();
    EXPECT_EQ (bench.getStatusText(), "Uploading 5 presets...");
    ASSERT_TRUE (waitForRequests (storePart, 5));
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.statusBar().getProgressText() == "2 out of 5 done"; }, "2 of 5 done"));

    // While the third waits: the first two are in the pane and the meter.
    EXPECT_EQ (deviceRowName (2), "A");
    EXPECT_EQ (deviceRowName (3), "B");
    EXPECT_EQ (meterUsed(), 3);
    bench.saveScreenshot ("upload-in-progress");

    bench.click (bench.statusBar(), bench.statusBar().getStopButtonBounds().getCentre());
    ASSERT_TRUE (waitForStatus ("Upload stopped - uploaded 2 of 5"));
    EXPECT_FALSE (record().resume) << "a stop on the same device is not offered again";
    EXPECT_EQ (deviceRowName (4), "C") << "C's first part reached the device: its slot is not shown free";
    EXPECT_EQ (meterUsed(), 4);
    EXPECT_TRUE (bench.libraryPane().getSelectedLibraryIds().isEmpty());
}

TEST_F (UploadTest, TheDeviceListFollowsAPresetIntoARowOutOfView)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("001_A.syx", "A", 1);
    addLibraryFile ("300_B.syx", "B", 1);
    addLibraryFile ("Z.syx", "Z", 1);
    listLibrary();
    synth().injectFault (storePart, Fault::answer (2));
    synth().injectFault (storePart, Fault::held());

    // A to 1, B to 300, Z into the first free slot, 2.
    selectLibrary ({ "001_A.syx", "300_B.syx", "Z.syx" });
    pressUpload();
    ASSERT_TRUE (bench.waitUntil ([&] { return deviceRowName (300) == "B"; }, "B in slot 300"));
    auto& device = bench.devicePane();
    EXPECT_EQ (device.getSelectedSlots(), juce::Array<int> { 300 });
    const auto row = device.list.getRowPosition (299, true);
    EXPECT_TRUE (device.list.getLocalBounds().contains (row)) << "scrolled into view";

    synth().releaseHeld();
    ASSERT_TRUE (waitForStatus ("Uploaded 3 presets to Tolvane: slots 1, 300, 2"));
    EXPECT_TRUE (device.getSelectedSlots().isEmpty());
    EXPECT_TRUE (bench.libraryPane().getSelectedLibraryIds().isEmpty());
}

TEST_F (UploadTest, AStoreAcknowledgedJustBeforeAStopCountsAndShows)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    const auto a = addLibraryFile ("A.syx", "A", 2);
    const auto b = addLibraryFile ("B.syx", "B", 2);
    addLibraryFile ("C.syx", "C", 2);
    listLibrary();

    // Answered on the job's own thread: the stop lands as B's last part goes
    // out, and its acknowledgement is already on the way.
    synth().setAnswersInline (true);
    auto stores = std::make_shared<std::atomic<int>> (0);
    synth().setReceivedHook ([stores] (const SynthProtocol::Message& m)
                             {
                                 if (m[4] == storePart && ++*stores == 4)
                                     juce::Thread::getCurrentThread()->signalThreadShouldExit();
                             });

    selectLibrary ({ "A.syx", "B.syx", "C.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Upload stopped - uploaded 2 of 3"));
    // A's and B's posts run together, the job being far quicker than the
    // window: the progress is A's, never an older one (the idle tick may
    // have cleared it by now).
    EXPECT_THAT (bench.statusBar().getProgressText().toStdString(), testing::AnyOf ("1 out of 3 done", ""));

    EXPECT_TRUE (holds (1, a));
    EXPECT_TRUE (holds (2, b));
    EXPECT_EQ (deviceRowName (2), "B") << "what the device holds is shown";
    EXPECT_EQ (meterUsed(), 2);
    EXPECT_EQ (synth().countReceived (storePart), 4) << "C never sent";
}

TEST_F (UploadTest, AStoreCutOffBeforeItsAnswerNeverLeavesItsSlotLookingFree)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    const auto a = addLibraryFile ("A.syx", "A", 1);
    const auto b = addLibraryFile ("B.syx", "B", 1);
    listLibrary();

    // The device takes A into slot 1 and holds its answer until the stop has come.
    ASSERT_NO_FATAL_FAILURE (stopAnUploadWhileItsAnswerIsHeld ("A.syx"));
    ASSERT_TRUE (holds (1, a));
    EXPECT_EQ (deviceRowName (1), "A") << "the slot may hold A, so it is not shown free";
    synth().releaseHeld();

    // Shown free, slot 1 would take B unasked.
    ASSERT_TRUE (waitForJobEnd());
    selectLibrary ({ "B.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 1 preset to Tolvane: slot 2"));
    EXPECT_TRUE (holds (1, a));
    EXPECT_TRUE (holds (2, b));
}

// A store that failed once a part went out that the device may have taken
// may have written its slot, though the job went on: the slot shows the
// preset sent, name and category, until the device's names say otherwise,
// and the next upload into the first free slots (library rows dropped below
// the device rows) passes it by. A store refused at its first part, or one
// that sent nothing, leaves its slot free.
TEST_F (UploadTest, AFailedStoreThatMayHaveWrittenItsSlotKeepsItFromTheNextDropThoughTheJobWentOn)
{
    struct Case
    {
        const char* what;
        int bParts;
        std::function<void (const juce::File& bFile)> fail; // B's store; A's two parts go first
        bool bShown;      // B's slot shows B
        bool synthHoldsB; // the synth holds all of B
    };
    const Case cases[] = {
        { "the answers to B's last part lost", 2,
          [this] (const juce::File&)
          {
              synth().injectFault (storePart, Fault::answer (3));
              synth().injectFault (storePart, Fault::lostAnswer (3));
          },
          true, true },
        { "the answers to the first of B's three parts lost", 3,
          [this] (const juce::File&)
          {
              synth().injectFault (storePart, Fault::answer (2));
              synth().injectFault (storePart, Fault::lostAnswer (3));
          },
          true, false },
        { "B's first part refused: nothing taken", 2,
          [this] (const juce::File&)
          {
              synth().injectFault (storePart, Fault::answer (2));
              synth().injectFault (storePart, Fault::refuse (3));
          },
          false, false },
        { "B's file no preset any more: nothing sent", 2,
          [] (const juce::File& f) { f.replaceWithData (readAll (f).getData(), 30); }, false, false },
    };

    constexpr int bCategory = 7;
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        synth().clearFaults();
        synth().clearAllSlots();
        if (bench.devicePane().allSlots.isEmpty())
        {
            ASSERT_TRUE (connect());
        }
        else
        {
            bench.click (bench.menuButton());
            ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
            ASSERT_TRUE (connect());
        }
        ASSERT_EQ (meterUsed(), 0);

        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const auto a = addLibraryFile ("A.syx", "A", 2);
        const auto b = makePresetDump (model(), "B", k.bParts, bCategory, 60, ++seed);
        writeMessages (shownFolder().getChildFile ("B.syx"), b);
        const auto c = addLibraryFile ("C.syx", "C", 1);
        const auto d = addLibraryFile ("D.syx", "D", 1);
        listLibrary();

        synth().clearRecords();
        k.fail (shownFolder().getChildFile ("B.syx"));
        selectLibrary ({ "A.syx", "B.syx", "C.syx" });
        bench.devicePane().deselectAll();
        pressUpload();
        ASSERT_TRUE (waitForStatus ("Uploaded 2 of 3 presets to Tolvane"));
        synth().clearFaults();
        ASSERT_TRUE (holds (1, a));
        ASSERT_TRUE (holds (3, c)) << "the job went on after B";
        ASSERT_EQ (holds (2, b), k.synthHoldsB);

        EXPECT_EQ (deviceRowName (1), "A");
        EXPECT_EQ (deviceRowName (2), juce::String (k.bShown ? "B" : "")) << "B's slot, shown as the store may have left it";
        EXPECT_EQ (deviceRowName (3), "C");
        const auto& rows = bench.devicePane().allSlots;
        const auto second = std::find_if (rows.begin(), rows.end(), [] (const DeviceSlot& row) { return row.slot == 2; });
        ASSERT_NE (second, rows.end());
        EXPECT_EQ (second->category, k.bShown ? bCategory : -1);
        EXPECT_EQ (meterUsed(), k.bShown ? 3 : 2);

        // D dragged from its row and dropped below the device rows, which a
        // filter has cut to A's: into the first slot shown free.
        ASSERT_TRUE (waitForJobEnd());
        auto& library = bench.libraryPane();
        auto& device = bench.devicePane();
        filterBy (device, "A");
        ASSERT_EQ (device.getNumRows(), 1);
        bench.pump (50);
        const auto dRow = library.list.getRowPosition (3, true).getCentreY();
        const juce::Point<int> start (120, dRow);
        editor().setStatusText ({});
        bench.placePointer (library.list, start);
        bench.mouse.press (library.list, start);
        bench.mouse.dragTo (library.list, start + juce::Point<int> (library.list.getWidth(), 0), 4);
        bench.mouse.dragTo (device.list, { 120, device.list.getHeight() - 4 }, 10);
        bench.mouse.release();

        const auto dSlot = k.bShown ? 4 : 2;
        ASSERT_TRUE (bench.waitUntil ([&] { return bench.getStatusText().startsWith ("Uploaded"); }, "the summary"));
        EXPECT_EQ (bench.getStatusText(), "Uploaded 1 preset to Tolvane: slot " + juce::String (dSlot));
        filterBy (device, {});
        EXPECT_FALSE (bench.readPrompt().has_value());
        EXPECT_TRUE (holds (dSlot, d));
        EXPECT_EQ (holds (2, b), k.synthHoldsB) << "nothing stored over B's slot unasked";
        EXPECT_EQ (deviceRowName (2), juce::String (k.bShown ? "B" : "D"));

        // The device's own names have the last word.
        ASSERT_TRUE (waitForJobEnd());
        bench.click (bench.menuButton());
        ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
        ASSERT_TRUE (connect());
        EXPECT_EQ (deviceRowName (2), juce::String (k.synthHoldsB ? "B" : (k.bShown ? "" : "D")));
    }
}

TEST_F (UploadTest, AStopBeforeAStoreWentOutLeavesItsSlotAsItWas)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("A.syx", "A", 1);
    addLibraryFile ("B.syx", "B", 1);
    listLibrary();

    // A is stopped while its answer is held: the answer stays owed to the next store.
    ASSERT_NO_FATAL_FAILURE (stopAnUploadWhileItsAnswerIsHeld ("A.syx"));

    // B's store waits for that answer (up to 3 s, the program's own bound) before it
    // sends anything, and the device answers in order: nothing comes while A's is held.
    selectLibrary ({ "B.syx" });
    pressUpload();
    ASSERT_TRUE (pressStopBox());
    ASSERT_TRUE (waitForStatus ("Upload stopped - uploaded 0 of 1"));
    ASSERT_EQ (synth().countReceived (storePart), 1) << "B never went out";
    EXPECT_EQ (deviceRowName (1), "A") << "A may be in slot 1";
    EXPECT_EQ (deviceRowName (2), "") << "nothing reached slot 2: it is shown free, as it is";
    EXPECT_TRUE (synth().isSlotFree (2));
    synth().releaseHeld();
}

TEST_F (UploadTest, ASlotShowsThePresetSentThereWhenItsFileChangedSinceItWasListed)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("A.syx", "A", 1);
    listLibrary();

    // Under the program, the listed file comes to hold another preset.
    const auto b = makePresetDump (model(), "B", 1, 7, 60, 99);
    writeMessages (shownFolder().getChildFile ("A.syx"), b);

    selectLibrary ({ "A.syx" });
    pressUpload();
    ASSERT_TRUE (waitForStatus ("Uploaded 1 preset to Tolvane: slot 1"));
    ASSERT_TRUE (holds (1, b));
    EXPECT_EQ (deviceRowName (1), "B") << "the row says what the device holds, not what the file held when listed";
    const auto& rows = bench.devicePane().allSlots;
    const auto first = std::find_if (rows.begin(), rows.end(), [] (const DeviceSlot& row) { return row.slot == 1; });
    ASSERT_NE (first, rows.end());
    EXPECT_EQ (first->category, 7);
}

TEST_F (UploadTest, AnUnpluggedUploadResumesIntoItsSlotsAndAsksOnlyAboutAPresetItDidNotExpect)
{
    struct Case
    {
        const char* what;
        int intruderSlot; // a preset put on the device while it was away; 0 for none
    };
    const Case cases[] = { { "the slots as they were", 0 }, { "another preset in a planned slot", 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case from a fresh start of the program, counting its own stores.
        synth().clearFaults();
        synth().clearRecords();
        synth().clearAllSlots();
        putPreset (4, "Old 4");
        bench.restart();
        ASSERT_TRUE (connect());
        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        std::vector<SynthProtocol::Dump> dumps;
        for (int slot = 1; slot <= 5; ++slot)
            dumps.push_back (addLibraryFile (juce::String::formatted ("%03d_Item.syx", slot), "Item " + juce::String (slot), 2));
        listLibrary();

        // The prefixes plan slots 1 to 5; slot 4's old preset is agreed to go.
        synth().injectFault (storePart, Fault::answer (4));
        synth().injectFault (storePart, Fault::silent (1));
        selectLibrary ({ "001_Item.syx", "002_Item.syx", "003_Item.syx", "004_Item.syx", "005_Item.syx" });
        pressUpload();
        ASSERT_TRUE (waitForPrompt ("Slot occupied"));
        ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
        ASSERT_TRUE (waitForRequests (storePart, 5));
        bench.ports.unplug (synth());

        ASSERT_TRUE (waitForStatus ("Upload stopped - Tolvane disconnected (uploaded 2 of 5)"));
        EXPECT_EQ (record().kind, "Upload");
        EXPECT_EQ (record().remaining, 3);
        EXPECT_EQ (record().deviceKey, synth().describe().deviceKey);

        synth().clearFaults();
        if (c.intruderSlot != 0)
            putPreset (c.intruderSlot, "Intruder");
        bench.ports.plugIn (synth());
        ASSERT_TRUE (waitForPrompt ("Upload was interrupted"));
        EXPECT_EQ (bench.readPrompt()->message, "3 presets left to go.");
        ASSERT_TRUE (bench.pressPromptButton ("Resume"));

        if (c.intruderSlot != 0)
        {
            ASSERT_TRUE (waitForPrompt ("Slot occupied"));
            EXPECT_EQ (bench.readPrompt()->message, "This upload will overwrite 2 existing presets");
            ASSERT_TRUE (bench.pressPromptButton ("Cancel"));
            ASSERT_TRUE (waitForStatus ("Upload cancelled"));
            EXPECT_EQ (synth().getPresetName (c.intruderSlot), "Intruder");
            EXPECT_EQ (synth().getPresetName (4), "Old 4");
            continue;
        }

        ASSERT_TRUE (waitForStatus ("Uploaded 3 presets to Tolvane: slots 3...5"));
        EXPECT_EQ (bench.findPrompt(), nullptr) << "the slots it was agreed to overwrite are not asked about again";
        for (int slot = 1; slot <= 5; ++slot)
            EXPECT_TRUE (holds (slot, dumps[static_cast<size_t> (slot - 1)])) << "slot " << slot;
    }
}

TEST_F (UploadTest, AnUploadCutOffWhileAFileIsStillBeingReadEndsWithoutWaitingForTheRead)
{
    // B lies in a folder that stopped answering (a lost network share): its
    // read hangs until the test lets it go. Cut off meanwhile, during A's
    // store or while the job waits for B, the upload says so at once and
    // can be resumed; the read is let go of, not waited for.
    struct Case
    {
        const char* what;
        bool storesAnswered; // else the cut comes while A's store waits for its answer
        bool unplugged;      // else the stop box
        const char* status;
        int remaining;       // presets the resume offer holds; 0 for none
        const char* resumed; // the summary once resumed
    };
    const Case cases[] = {
        { "unplugged during A's store", false, true, "Upload stopped - Tolvane disconnected (uploaded 0 of 3)", 3,
          "Uploaded 3 presets to Tolvane: slots 1...3" },
        { "unplugged while waiting for B", true, true, "Upload stopped - Tolvane disconnected (uploaded 1 of 3)", 2,
          "Uploaded 2 presets to Tolvane: slots 2, 3" },
        { "stopped while waiting for B", true, false, "Upload stopped - uploaded 1 of 3", 0, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case from a fresh start of the program.
        synth().clearFaults();
        synth().clearAllSlots();
        bench.restart();
        ASSERT_TRUE (connect());
        for (const auto& f : shownFolder().findChildFiles (juce::File::findFiles, false, "*"))
            f.deleteFile();
        const std::vector<SynthProtocol::Dump> dumps { addLibraryFile ("A.syx", "A"), addLibraryFile ("B.syx", "B"),
                                                       addLibraryFile ("C.syx", "C") };
        listLibrary();
        const auto b = shownFolder().getChildFile ("B.syx");

        HeldReads reads;
        reads.hold (b);
        if (! c.storesAnswered)
            synth().injectFault (storePart, Fault::silent (1));
        selectLibrary ({ "A.syx", "B.syx", "C.syx" });
        pressUpload();
        ASSERT_TRUE (reads.waitForRead (b));
        if (c.storesAnswered)
            ASSERT_TRUE (bench.waitUntil ([&] { return bench.statusBar().getProgressText() == "1 out of 3 done"; },
                                          "A stored, and the job on to B"));
        else
            ASSERT_TRUE (waitForRequests (storePart, 1));

        if (c.unplugged)
        {
            bench.ports.unplug (synth());
        }
        else
        {
            ASSERT_TRUE (pressStopBox());
        }
        ASSERT_TRUE (waitForStatus (c.status));
        EXPECT_EQ (reads.countHeld(), 1) << "B's read still hangs";
        EXPECT_FALSE (Access::device (editor()).isJobRunning());
        if (c.remaining == 0)
        {
            EXPECT_FALSE (record().resume);
            continue;
        }
        EXPECT_EQ (record().kind, "Upload");
        EXPECT_EQ (record().remaining, c.remaining);

        // The share answers again; the device comes back and takes the rest.
        reads.release();
        bench.ports.plugIn (synth());
        ASSERT_TRUE (waitForPrompt ("Upload was interrupted"));
        ASSERT_TRUE (bench.pressPromptButton ("Resume"));
        ASSERT_TRUE (waitForStatus (c.resumed));
        for (int slot = 1; slot <= 3; ++slot)
            EXPECT_TRUE (holds (slot, dumps[static_cast<size_t> (slot - 1)])) << "slot " << slot;
    }
}

TEST_F (UploadTest, ThreeRowsDroppedOnTheSecondToLastDeviceRowFillTheLastTwo)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    const auto a = addLibraryFile ("A.syx", "A");
    const auto b = addLibraryFile ("B.syx", "B");
    addLibraryFile ("C.syx", "C");
    listLibrary();

    auto& library = bench.libraryPane();
    auto& device = bench.devicePane();
    device.list.scrollToEnsureRowIsOnscreen (359);
    bench.pump (50);
    const auto rowCentre = [] (PresetPane& pane, int row)
    { return juce::Point<int> (120, pane.list.getRowPosition (row, true).getCentreY()); };

    editor().setStatusText ({});
    bench.mouse.press (library.list, rowCentre (library, 0));
    bench.mouse.dragTo (library.list, rowCentre (library, 2));
    bench.mouse.dragTo (device.list, rowCentre (device, 358), 12);
    bench.mouse.release();

    ASSERT_TRUE (waitForStatus ("Uploaded 2 presets to Tolvane (1 skipped): slots 359, 360"));
    EXPECT_TRUE (holds (359, a));
    EXPECT_TRUE (holds (360, b));
    EXPECT_EQ (synth().countReceived (storePart), 4) << "C had no slot";
}

TEST_F (UploadTest, SlotsWhoseNamesNeverArrivedAreNeverTakenForFree)
{
    synth().clearAllSlots();
    putPreset (1, "Keep Me");
    synth().injectFault (Sysex::Command::requestNameList, Fault::partialNameList());
    bench.startConnectionTimer();
    ASSERT_TRUE (waitForStatus ("Couldn't load presets - try Refresh Device"));
    addLibraryFile ("001_Pad.syx", "Pad");
    addLibraryFile ("Bass.syx", "Bass");
    listLibrary();

    const auto refusal = "Can't upload until the presets of Tolvane have loaded - try Refresh Device";
    selectLibrary ({ "001_Pad.syx", "Bass.syx" });
    EXPECT_FALSE (bench.transferRail().upload.isEnabled());
    editor().doUpload(); // as a drop does, with the button off
    EXPECT_EQ (bench.getStatusText(), refusal);
    expectNothingStored();
    EXPECT_EQ (synth().getPresetName (1), "Keep Me");

    // Nor does an interrupted upload taken up again while the names are unknown.
    UploadWorkflow (editor()).resumeUpload (bench.libraryPane().allLibrary, { 1, 2 }, { "", "" });
    EXPECT_EQ (bench.getStatusText(), refusal);
    expectNothingStored();

    // What the sentence says works: the names load and the upload asks about slot 1.
    bench.click (bench.menuButton());
    ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
    ASSERT_TRUE (connect());
    selectLibrary ({ "001_Pad.syx", "Bass.syx" });
    pressUpload();
    ASSERT_TRUE (waitForPrompt ("Slot occupied"));
    ASSERT_TRUE (bench.pressPromptButton ("Use empty slots"));
    ASSERT_TRUE (waitForStatus ("Uploaded 2 presets to Tolvane: slots 2, 3"));
    EXPECT_EQ (synth().getPresetName (1), "Keep Me");
}

TEST_F (UploadTest, AnAnswerGivenAfterAnotherDeviceBecameCurrentStoresNothing)
{
    synth().clearAllSlots();
    putPreset (1, "Old 1");
    ASSERT_TRUE (connect());
    addLibraryFile ("001_A.syx", "A");
    listLibrary();
    selectLibrary ({ "001_A.syx" });
    pressUpload();
    ASSERT_TRUE (waitForPrompt ("Slot occupied"));

    // The prompt waits while the Tolvane goes and a Lusko takes its place.
    ExtraSynths extra (bench);
    auto& lusko = extra.plugIn (luskoModel(), 1);
    bench.ports.unplug (synth());
    ASSERT_TRUE (bench.waitUntil ([&] { return Access::currentDevice (editor()).deviceKey == lusko.describe().deviceKey; },
                                  "the Lusko current"));

    ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
    EXPECT_TRUE (waitForStatus ("Device changed - upload cancelled"));
    expectNothingStored ({ &lusko, &synth() });
}

TEST_F (UploadTest, ResultsOfOneDeviceNeverReachAnothersSlots)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    editor().setStatusText ("Other device connected");
    const auto rowsBefore = bench.getDeviceRows().size();

    // A preset stored on a device that is no longer current, then its completion.
    UploadWorkflow (editor()).onPresetUploaded (7, "Elsewhere", 2, "the device that went away");
    EXPECT_EQ (deviceRowName (7), "");
    EXPECT_EQ (meterUsed(), 0);

    struct Case
    {
        const char* what;
        bool stopped, interrupted;
    };
    const Case cases[] = { { "stopped", true, false }, { "interrupted", false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        record() = {};
        UploadWorkflow::Outcome outcome;
        outcome.uploadedSlots = { 7 };
        outcome.count = outcome.total = 3;
        outcome.stopped = c.stopped;
        outcome.interrupted = c.interrupted;
        outcome.deviceKey = "the device that went away";
        outcome.unfinishedPresets = makeLibraryRows (2);
        outcome.unfinishedSlots = { 8, 9 };
        outcome.unfinishedNamesBefore = { "", "" };

        UploadWorkflow (editor()).finishUpload (outcome);
        EXPECT_EQ (record().kind, "Upload");
        EXPECT_EQ (record().deviceKey, "the device that went away");
        EXPECT_EQ (record().remaining, 2);
        EXPECT_EQ (bench.getStatusText(), "Other device connected") << "nothing shown for the other device";
    }
    EXPECT_EQ (bench.getDeviceRows().size(), rowsBefore);
}

TEST_F (UploadTest, APortThatCannotReopenKeepsTheCannotReachText)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    addLibraryFile ("A.syx", "A");
    listLibrary();
    bench.ports.setOpenFails (synth().getOutputPort().identifier, true);

    selectLibrary ({ "A.syx" });
    pressUpload();
    EXPECT_EQ (bench.getStatusText(), "Can't reach Tolvane - try replugging it");
    EXPECT_FALSE (Access::device (editor()).isJobRunning());
    bench.ports.setOpenFails (synth().getOutputPort().identifier, false);
}

// A store or an answer lost on the way costs one wait, and no preset after
// it fails: the device still answers everything else.
TEST_F (UploadTest, ALostStoreAndALostInformationAnswerFailNoPreset)
{
    synth().clearAllSlots();
    ASSERT_TRUE (connect());
    const juce::StringArray files { "A.syx", "B.syx", "C.syx", "D.syx", "E.syx" };
    for (const auto& f : files)
        addLibraryFile (f, f.upToFirstOccurrenceOf (".", false, false), 1);
    listLibrary();

    struct Case
    {
        const char* what;
        std::function<void()> before;
        juce::StringArray files;
        int firstSlot;
        const char* status;
    };
    // The device pane keeps the first case's presets in slots 1 to 5, and
    // shows slot 6, whose store was cut off, as used.
    const Case cases[] = {
        { "the second store lost, then the answer to the question asked behind it",
          [this]
          {
              synth().injectFault (storePart, Fault::answer (1));
              synth().injectFault (storePart, Fault::silent (1));
              synth().injectFault (Sysex::Command::requestInfo, Fault::lostAnswer (1));
          },
          files, 1, "Uploaded 5 presets to Tolvane: slots 1...5" },
        { "an upload stopped while its store was owed an answer, then that question's answer lost",
          [this]
          {
              synth().injectFault (storePart, Fault::silent (1));
              selectLibrary ({ "A.syx" });
              bench.devicePane().deselectAll();
              pressUpload();
              ASSERT_TRUE (waitForRequests (storePart, 1));
              ASSERT_TRUE (pressStopBox());
              ASSERT_TRUE (waitForStatus ("Upload stopped - uploaded 0 of 1"));
              synth().injectFault (Sysex::Command::requestInfo, Fault::lostAnswer (1));
          },
          { "A.syx", "B.syx", "C.syx" }, 7, "Uploaded 3 presets to Tolvane: slots 7...9" },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        synth().clearFaults();
        synth().clearRecords();
        k.before();
        selectLibrary (k.files);
        bench.devicePane().deselectAll();
        pressUpload();
        ASSERT_TRUE (waitForStatus (k.status));
        for (int i = 0; i < k.files.size(); ++i)
            EXPECT_EQ (synth().getPresetName (k.firstSlot + i), k.files[i].upToFirstOccurrenceOf (".", false, false));
    }
}

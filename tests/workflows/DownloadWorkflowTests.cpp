/*
 * Tests the download as a user drives it: presets are put into the emulated synth's slots before
 * connecting, device rows are selected, DOWNLOAD is clicked, and the test checks the files in the
 * shown library folder, the prompts, the status texts and the pending-resume record. Faults
 * injected on the dump request make the synth answer, stay silent, hold or send broken dumps,
 * which drives the stop, unplug, resume and failure paths. Each test shares the fixture's bench,
 * synth and shown folder. A new download must come only after the previous job's thread has ended,
 * which the download helper waits for.
 */
#include "workflows/DownloadTestSupport.h"

#include "support/FailingWrites.h"
#include "workflows/ConnectionTestSupport.h"
#include "workflows/DeviceMenu.h"
#include "workflows/DownloadWorkflow.h"
#include "workflows/ImportWorkflow.h"
#include "workflows/LibraryFileActions.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

// The download as the user meets it: device rows selected, "DOWNLOAD",
// the files that appear in the library folder, prompts and status texts.

namespace
{
// Tests count, filter and fault the synth's received messages by this command.
constexpr auto requestDump = Sysex::Command::requestDump;

#if JUCE_WINDOWS
// Windows has no file-size limit to stand in for a full disk. A file that
// another program holds open fails a rewrite in Windows' own way, late: the
// new content is written, but cannot take the old file's place.
class RewritesFail
{
public:
    // The sharing mode lets others read and write but leaves out delete, so while this handle is
    // open the file's content can still be read but the file cannot be replaced.
    explicit RewritesFail (const juce::File& target)
        : handle (CreateFileW (target.getFullPathName().toWideCharPointer(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        // A constructor cannot use ASSERT, so a failed open is only recorded and the test carries
        // on.
        EXPECT_NE (handle, INVALID_HANDLE_VALUE);
    }
    // The file stays held for the object's whole life, which in the test runs from before the
    // download to the test's end.
    ~RewritesFail() { CloseHandle (handle); }

private:
    // Owned by this object alone and closed once in the destructor.
    HANDLE handle;
    // A copy would close the same handle twice.
    JUCE_DECLARE_NON_COPYABLE (RewritesFail)
};
#else
using RewritesFail = FailingWrites;
#endif
} // namespace

// Runs the same three-slot download twice into one folder, once with the slot-number toggle on and
// once with it off, so six files result.
TEST_F (DownloadTest, SavesEachSelectedPresetByteForByteNamedAsTheSlotToggleSays)
{
    // The first name's trailing spaces do not reach the file name, as the expected "005_Pad
    // One.syx" shows.
    const std::map<int, SynthProtocol::Dump> dumps { { 5, putPreset (5, "Pad One  ", 3) },
                                                     { 17, putPreset (17, "Bass", 1) },
                                                     { 120, putPreset (120, "Keys", 2) } };
    // Presets are placed before connecting so the device pane lists them when it loads.
    ASSERT_TRUE (connect());

    // Each case pairs a toggle state with the file names expected for slots 5, 17 and 120, in that
    // order.
    struct Case
    {
        bool prefix;
        const char* files[3];
    };
    const Case cases[] = {
        { true, { "005_Pad One.syx", "017_Bass.syx", "120_Keys.syx" } },
        { false, { "Pad One.syx", "Bass.syx", "Keys.syx" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix ? "prefix on" : "prefix off");
        // Clears the synth's records so the request-order check sees only this pass's requests.
        synth().clearRecords();
        editor().setStatusText ({});
        // A click flips the toggle, so it is clicked only when the state differs from the case.
        if (bench.transferRail().slotNumbers.getToggleState() != c.prefix)
            bench.click (bench.transferRail().slotNumbers);
        // Selected out of order on purpose: the requests must still come in slot order.
        selectSlots ({ 120, 5, 17 });
        // Waits for the previous pass's job first, so the button's enabled state reflects this
        // selection.
        ASSERT_TRUE (waitForJobEnd());
        ASSERT_TRUE (bench.transferRail().download.isEnabled());
        bench.click (bench.transferRail().download);

        ASSERT_TRUE (waitForStatus ("Downloaded 3 presets to library"));
        const int slots[] = { 5, 17, 120 };
        for (int i = 0; i < 3; ++i)
        {
            const auto file = shownFolder().getChildFile (c.files[i]);
            // Byte for byte: the file holds exactly the joined messages of that slot's dump.
            EXPECT_EQ (readAll (file), joinMessages (dumps.at (slots[i]))) << c.files[i];
        }

        std::vector<int> asked;
        for (const auto& m : synth().getReceived (requestDump))
            asked.push_back (slotOf (m));
        EXPECT_EQ (asked, (std::vector<int> { 5, 17, 120 })) << "one request per slot, in slot order";
        // A finished download clears the device selection.
        EXPECT_TRUE (bench.devicePane().getSelectedSlots().isEmpty());
    }

    // The three prefixed files sort by slot (Pad One 005, Bass 017, Keys 120), then the three
    // unprefixed ones by name (Bass, Keys, Pad One).
    EXPECT_EQ (libraryRowNames(), juce::StringArray ({ "Pad One", "Bass", "Keys", "Bass", "Keys", "Pad One" }))
        << "prefixed files first by slot, then by name";
    EXPECT_EQ (listFolder (shownFolder()).size(), 6) << "nothing else in the folder";
    // A download that completed leaves nothing to resume.
    EXPECT_FALSE (record().resume);
    EXPECT_TRUE (synth().getRefused().empty());
    EXPECT_TRUE (synth().getMalformed().empty());
}

// Illegal characters are dropped, and a stem that is a reserved device name in any letter case
// gets "_" before its first dot. So "lpt9.Lead" becomes "lpt9_.Lead.syx", while "Console" is left
// alone.
TEST_F (DownloadTest, FileNamesLoseIllegalCharactersAndNeverNameAWindowsDevice)
{
    const struct
    {
        int slot;
        const char* presetName;
        const char* fileName;
    } cases[] = {
        { 1, "CON", "CON_.syx" },
        { 2, "lpt9.Lead", "lpt9_.Lead.syx" },
        { 3, "Nul", "Nul_.syx" },
        { 4, "a/b:c?", "abc.syx" },
        { 5, "Console", "Console.syx" },
    };
    for (const auto& c : cases)
        putPreset (c.slot, c.presetName);
    ASSERT_TRUE (connect());

    // With the prefix off, the file name is only the cleaned preset name.
    download ({ 1, 2, 3, 4, 5 }, false);
    ASSERT_TRUE (waitForStatus ("Downloaded 5 presets to library"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.presetName);
        const auto file = shownFolder().getChildFile (c.fileName);
        EXPECT_EQ (readAll (file), joinMessages (synth().getPreset (c.slot)));
        // Only the file name is changed; the name inside the preset stays as the device sent it.
        EXPECT_EQ (readPresetHeader (model(), file).name, c.presetName) << "the preset keeps its name";
    }
}

// Both refusals come before any request, so the synth is never asked for a dump.
TEST_F (DownloadTest, NeedsAnExistingFolderAndASelectedPreset)
{
    // Clears every slot so that slots 2 and 3 are free.
    synth().clearAllSlots();
    putPreset (1, "Pad");
    ASSERT_TRUE (connect());
    const auto folder = shownFolder();

    // Only free slots are selected, and they count as no selection.
    download ({ 2, 3 }, true);
    EXPECT_EQ (bench.getStatusText(), "Select device presets to download") << "free slots only";

    // The folder is deleted while the pane still shows it.
    ASSERT_TRUE (folder.deleteRecursively());
    download ({ 1 }, true);
    EXPECT_EQ (bench.getStatusText(), "Choose an available library folder before downloading");

    // The pause gives any request that had been wrongly sent time to reach the synth.
    bench.pump (300);
    EXPECT_EQ (synth().countReceived (requestDump), 0);
}

// Bass.syx already exists, so slot 2 prompts. Each answer is checked for what it does to Bass.syx,
// to a Bass(2).syx sibling, and to Keys, which comes after it.
TEST_F (DownloadTest, TheOverwritePromptsThreeAnswers)
{
    putPreset (1, "Lead");
    const auto newBass = putPreset (2, "Bass");
    putPreset (3, "Keys");
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* answer;
        const char* status;
        bool bassReplaced;
        bool siblingWritten;
        bool keysWritten;
    };
    // Overwrite replaces Bass.syx in place, and Keep both writes Bass(2).syx beside it. Cancel
    // ends the download after Lead, so "saved 1 preset" and no Keys.syx.
    const Case cases[] = {
        { "Overwrite", "Downloaded 3 presets to library", true, false, true },
        { "Keep both", "Downloaded 3 presets to library", false, true, true },
        { "Cancel", "Download cancelled - saved 1 preset", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        // Each pass starts from an empty folder holding only the old Bass.syx.
        emptyShownFolder();
        const auto bass = addLibraryFile ("Bass.syx", "Old Bass");
        const auto oldBass = readAll (bass);

        download ({ 1, 2, 3 }, false);
        ASSERT_TRUE (waitForPrompt ("File already exists"));
        const auto prompt = *bench.readPrompt();
        EXPECT_EQ (prompt.message, "\"Bass.syx\" already exists in the library folder");
        EXPECT_EQ (prompt.buttons, juce::StringArray ({ "Overwrite", "Keep both", "Cancel" }));
        // The "don't ask" toggle shows because Bass and Keys are both still to go.
        EXPECT_NE (findToggle (*bench.findPrompt()), nullptr) << "two items left";

        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        ASSERT_TRUE (waitForStatus (c.status));

        EXPECT_EQ (readAll (bass), c.bassReplaced ? joinMessages (newBass) : oldBass);
        const auto sibling = shownFolder().getChildFile ("Bass(2).syx");
        EXPECT_EQ (sibling.existsAsFile(), c.siblingWritten);
        if (c.siblingWritten)
        {
            EXPECT_EQ (readAll (sibling), joinMessages (newBass));
        }
        EXPECT_EQ (shownFolder().getChildFile ("Keys.syx").existsAsFile(), c.keysWritten);

        const auto rows = libraryRowNames();
        EXPECT_EQ (rows.indexOf ("Old Bass") >= 0, ! c.bassReplaced);
        // After an overwrite the file keeps its single row, so rows and files match in count.
        EXPECT_EQ (rows.size(), listFolder (shownFolder()).size()) << "one row per file: an overwritten file keeps its row";
        // A cancel, like a completion, leaves the resume record empty.
        EXPECT_FALSE (record().resume) << "a cancelled download is not resumable";
    }
}

// Ticking the toggle with "Keep both" answers the later Item 4 clash without a prompt. The next
// download prompts again.
TEST_F (DownloadTest, DontAskMeAnymoreHoldsForTheRestOfThatDownloadOnly)
{
    for (int slot = 1; slot <= 4; ++slot)
        putPreset (slot, "Item " + juce::String (slot));
    ASSERT_TRUE (connect());
    // Two existing files will clash, with Item 2 and with Item 4.
    addLibraryFile ("Item 2.syx", "Old 2");
    addLibraryFile ("Item 4.syx", "Old 4");

    download ({ 1, 2, 3, 4 }, false);
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    auto* toggle = findToggle (*bench.findPrompt());
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getButtonText(), "Don't ask me anymore");
    EXPECT_FALSE (toggle->getToggleState());
    // Ticks the toggle before answering, so the answer is kept for the rest of this download.
    bench.click (*toggle);
    ASSERT_TRUE (bench.pressPromptButton ("Keep both"));

    ASSERT_TRUE (waitForStatus ("Downloaded 4 presets to library"));
    EXPECT_EQ (listFolder (shownFolder()),
               juce::StringArray ({ "Item 1.syx", "Item 2(2).syx", "Item 2.syx", "Item 3.syx", "Item 4(2).syx", "Item 4.syx" }));
    // Keep both left the old Item 4 file as it was and wrote the new dump beside it as Item
    // 4(2).syx.
    EXPECT_EQ (readPresetHeader (model(), shownFolder().getChildFile ("Item 4.syx")).name, "Old 4");

    // The next download asks again; for the last item there is nothing to keep.
    download ({ 4 }, false);
    // The toggle only appears when more than one item remains.
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    EXPECT_EQ (findToggle (*bench.findPrompt()), nullptr) << "one item left";
    ASSERT_TRUE (bench.pressPromptButton ("Cancel"));
    // A cancel on the first item reports zero saved.
    EXPECT_TRUE (waitForStatus ("Download cancelled - saved 0 presets"));
}

// Stops the download from the status bar's stop box while slot 2's dump is held.
TEST_F (DownloadTest, TheStopBoxEndsTheDownloadWithoutARecordOrAHalfFile)
{
    for (int slot = 1; slot <= 3; ++slot)
        putPreset (slot, "Item " + juce::String (slot));
    ASSERT_TRUE (connect());
    // The two faults queue up: slot 1's request is answered, and slot 2's is held so the job waits
    // in the middle of the download.
    synth().injectFault (requestDump, Fault::answer (1));
    synth().injectFault (requestDump, Fault::held());

    download ({ 1, 2, 3 }, false);
    // The second request reaching the synth means the job is now waiting on slot 2.
    ASSERT_TRUE (waitForRequests (requestDump, 2));
    ASSERT_TRUE (bench.waitUntil ([&]
                                  {
                                      return bench.statusBar().getProgressText() == "1 out of 3 done"
                                             && ! bench.statusBar().getStopButtonBounds().isEmpty();
                                  },
                                  "the progress text with its stop box"));
    bench.saveScreenshot ("download-in-progress");

    // Clicks the centre of the stop box's bounds, which the wait above made sure are not empty.
    bench.click (bench.statusBar(), bench.statusBar().getStopButtonBounds().getCentre());
    // Checked right after the click: the stop returns only once the job has ended.
    EXPECT_FALSE (Access::device (editor()).isJobRunning()) << "the stop waits for the job";
    ASSERT_TRUE (waitForStatus ("Download stopped - saved 1 preset"));

    // The held item leaves no file, neither a partial one nor a temporary one.
    EXPECT_EQ (listFolder (shownFolder()), juce::StringArray ("Item 1.syx")) << "no file, not even a hidden one, for item 2";
    EXPECT_FALSE (record().resume) << "a stop on the same device is not offered again";
    // The progress text clears only some time after the stop.
    EXPECT_TRUE (bench.waitUntil ([&] { return bench.statusBar().getProgressText().isEmpty(); }, "the progress text to clear"));
}

// An unplug mid-download leaves a record for that device. Plugging it back in offers a resume,
// which writes into the original folder with the original prefix setting.
TEST_F (DownloadTest, AnUnpluggedDownloadIsOfferedAgainAndFinishesIntoItsOwnFolder)
{
    for (int slot = 1; slot <= 5; ++slot)
        putPreset (slot, "Item " + juce::String (slot));
    ASSERT_TRUE (connect());
    const auto folder = shownFolder();
    // Slots 1 and 2 are answered and slot 3 gets no answer, so the job is still waiting when the
    // port goes.
    synth().injectFault (requestDump, Fault::answer (2));
    synth().injectFault (requestDump, Fault::silent (1));

    download ({ 1, 2, 3, 4, 5 }, true);
    // The third request is the unanswered one; the unplug comes while it is awaited.
    ASSERT_TRUE (waitForRequests (requestDump, 3));
    bench.ports.unplug (synth());

    ASSERT_TRUE (waitForStatus ("Download stopped - Tolvane disconnected (saved 2 presets)"));
    EXPECT_EQ (record().kind, "Download");
    // Five selected minus two saved leaves three.
    EXPECT_EQ (record().remaining, 3);
    // The device key ties the record to this synth, so only its return offers the resume.
    EXPECT_EQ (record().deviceKey, synth().describe().deviceKey);
    EXPECT_EQ (listFolder (folder), juce::StringArray ({ "001_Item 1.syx", "002_Item 2.syx" }));

    // The user moves on to another folder and turns the prefix off meanwhile.
    showFolder (Access::libraryFolders (editor()).allFolders[1]);
    // The prefix is turned off, yet the resumed files below still carry "00n_", so the resume
    // keeps the setting it started with.
    bench.getProcessor().addSlotNumPrefix = false;
    const auto rowsBefore = bench.getLibraryRows().size();

    // Bringing back the same device raises the resume prompt.
    bench.ports.plugIn (synth());
    ASSERT_TRUE (waitForPrompt ("Download was interrupted"));
    EXPECT_EQ (bench.readPrompt()->message, "3 presets left to go.");
    EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Resume", "Cancel" }));
    // The offer clears the record's resume flag, so it is made only once.
    EXPECT_FALSE (record().resume) << "offered once";
    ASSERT_TRUE (bench.pressPromptButton ("Resume"));

    ASSERT_TRUE (waitForStatus ("Downloaded 3 presets to library"));
    EXPECT_EQ (listFolder (folder), juce::StringArray ({ "001_Item 1.syx", "002_Item 2.syx", "003_Item 3.syx", "004_Item 4.syx",
                                                         "005_Item 5.syx" }));
    // The resumed files go to the original folder, not the one now shown, so the pane gets no new
    // rows.
    EXPECT_EQ (bench.getLibraryRows().size(), rowsBefore) << "the shown folder gets no rows";
}

// The device lists slot 5 as "Listed" but sends a dump named "Other". The file name, the clash
// check and the row all follow the dump.
TEST_F (DownloadTest, AFileTakesTheNameOfThePresetThatArrivedNotOfTheOneListed)
{
    putPreset (5, "Listed");
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        bool prefix;
        bool otherFileExists;
        const char* file;
    };
    const Case cases[] = {
        { "a new file", true, false, "005_Other.syx" },
        { "a file of that name already there", false, true, "Other.syx" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyShownFolder();
        // In the second case an Other.syx already sits there, so the clash can only be found from
        // the name that arrived.
        if (c.otherFileExists)
            addLibraryFile ("Other.syx", "Old Other");
        // Changed on the device itself after its names were loaded.
        const auto other = putPreset (5, "Other");

        // The selection is made from the device pane, which still says "Listed".
        download ({ 5 }, c.prefix);
        if (c.otherFileExists)
        {
            ASSERT_TRUE (waitForPrompt ("File already exists"));
            // The prompt names the arrived preset's file, not Listed.syx.
            EXPECT_EQ (bench.readPrompt()->message, "\"Other.syx\" already exists in the library folder");
            ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
        }
        ASSERT_TRUE (waitForStatus ("Downloaded 1 preset to library"));
        EXPECT_EQ (listFolder (shownFolder()), juce::StringArray (c.file));
        EXPECT_EQ (readAll (shownFolder().getChildFile (c.file)), joinMessages (other));
        EXPECT_EQ (libraryRowNames(), juce::StringArray ("Other"));
        // Restores the slot so the next pass's listing again says "Listed".
        putPreset (5, "Listed");
    }
}

// A resume re-reads the device's slots: slot 2 now holds another preset and slot 3 is free, so
// only slot 2 is fetched.
TEST_F (DownloadTest, AResumedDownloadTakesItsSlotsAsTheDeviceListsThemNow)
{
    for (int slot = 1; slot <= 3; ++slot)
        putPreset (slot, "Item " + juce::String (slot));
    ASSERT_TRUE (connect());
    emptyShownFolder();
    // Slot 1 is answered and slot 2 gets none, so the unplug leaves two remaining.
    synth().injectFault (requestDump, Fault::answer (1));
    synth().injectFault (requestDump, Fault::silent (1));

    download ({ 1, 2, 3 }, true);
    ASSERT_TRUE (waitForRequests (requestDump, 2));
    bench.ports.unplug (synth());
    ASSERT_TRUE (waitForStatus ("Download stopped - Tolvane disconnected (saved 1 preset)"));
    EXPECT_EQ (record().remaining, 2);

    // Meanwhile, on the device itself: another preset in slot 2, none in slot 3.
    synth().clearFaults();
    // Changed on the synth while the editor is away, so the resume must fetch what slot 2 holds
    // now.
    const auto other = putPreset (2, "Other");
    freeSlot (3);
    // Clears records so the check below sees only the resumed run's requests.
    synth().clearRecords();
    bench.ports.plugIn (synth());
    ASSERT_TRUE (waitForPrompt ("Download was interrupted"));
    ASSERT_TRUE (bench.pressPromptButton ("Resume"));

    // Counts one: slot 3 is skipped as free.
    ASSERT_TRUE (waitForStatus ("Downloaded 1 preset to library"));
    EXPECT_EQ (listFolder (shownFolder()), juce::StringArray ({ "001_Item 1.syx", "002_Other.syx" }));
    EXPECT_EQ (readAll (shownFolder().getChildFile ("002_Other.syx")), joinMessages (other));
    for (const auto& m : synth().getReceived (requestDump))
        EXPECT_NE (slotOf (m), 3) << "a free slot has nothing to save";
}

// The download's file is written before a switch to a device of another model, and its completion
// runs after the switch. The file is still reported, but it is not listed.
TEST_F (DownloadTest, AFileSavedJustBeforeASwitchToTheOtherModelIsNotListedAsItsPreset)
{
    putPreset (1, "Lead");
    ASSERT_TRUE (connect());
    emptyShownFolder();
    // Plugs in a second emulated synth of another model to switch to.
    ExtraSynths extra (bench);
    auto& lusko = extra.plugIn (luskoModel(), 1);

    // The job runs while the window's loop does not, so that what it posts
    // runs only after the switch.
    download ({ 1 }, false);
    // Sleeps rather than pumping the message loop, so the job's posted completion stays queued
    // until after the switch.
    const auto deadline = juce::Time::getMillisecondCounter() + patientWaitMs;
    while (Access::device (editor()).isJobRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);
    ASSERT_FALSE (Access::device (editor()).isJobRunning());
    // The job itself has already written the file; only the completion on the message thread is
    // still pending.
    ASSERT_TRUE (shownFolder().getChildFile ("Lead.syx").existsAsFile());

    // Uses the second supported model's entry, aimed at the extra synth through its descriptor.
    auto entry = getSupportedModels()[1];
    entry.descriptor = lusko.describe();
    DeviceMenu (editor()).connectToDevice (entry);
    ASSERT_EQ (Access::currentDevice (editor()).modelId, luskoModel().modelId);

    // The completion runs after the switch and still reports the saved preset.
    ASSERT_TRUE (waitForStatus ("Downloaded 1 preset to library"));
    EXPECT_TRUE (libraryRowNames().isEmpty()) << "the library lists only the Lusko's presets";
}

// Each dump fault leaves no file. A dump with bad checksums is kept as sent, and an existing file
// that was to be overwritten keeps its content when the dump fails.
TEST_F (DownloadTest, AMissingOrBrokenDumpLeavesNoFile)
{
    const auto bass = putPreset (1, "Bass", 3);
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        Fault fault;
        bool saved;
    };
    // Only the checksum case saves; every other fault must fail the download with the preset's
    // name in the status.
    const Case cases[] = {
        { "a part left out", Fault::invalidDump(), false },
        { "no answer", Fault::silent (1), false },
        { "a part counted that never comes", Fault::wrongPartCount(), false },
        { "a name field cut short", Fault::truncatedDump(), false },
        // The program does not examine checksums: the dump is kept as sent.
        { "bad checksums", Fault::badChecksumDump(), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyShownFolder();
        synth().clearRecords();
        // One fault per pass, consumed by that pass's single request.
        synth().injectFault (requestDump, c.fault);

        download ({ 1 }, false);
        ASSERT_TRUE (waitForStatus (c.saved ? "Downloaded 1 preset to library" : "Failed to receive preset: Bass"));
        EXPECT_EQ (listFolder (shownFolder()), c.saved ? juce::StringArray ("Bass.syx") : juce::StringArray());
        if (c.saved)
        {
            // Compared with what the synth actually sent, not with the stored preset, since the
            // fault altered the checksums.
            EXPECT_EQ (readAll (shownFolder().getChildFile ("Bass.syx")), joinMessages (synth().getSent()));
        }
        EXPECT_FALSE (record().resume);
    }

    // An existing file that was to be overwritten keeps its content.
    const auto old = addLibraryFile ("Bass.syx", "Old Bass");
    // Kept so the failed overwrite below can be checked against it.
    const auto oldBytes = readAll (old);
    synth().injectFault (requestDump, Fault::invalidDump());
    download ({ 1 }, false);
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
    ASSERT_TRUE (waitForStatus ("Failed to receive preset: Bass"));
    // The overwrite was agreed to, but the broken dump never replaced the old bytes.
    EXPECT_EQ (readAll (old), oldBytes);
    EXPECT_EQ (listFolder (shownFolder()), juce::StringArray ("Bass.syx"));
    (void) bass;
}

// A path that cannot be opened for writing ends the download before its request, so no dump is
// fetched for nothing.
TEST_F (DownloadTest, AFileThatCannotBeWrittenEndsTheDownloadBeforeTheDeviceIsAsked)
{
    putPreset (1, "Lead");
    putPreset (2, "Bass");
    ASSERT_TRUE (connect());
    // A directory named Bass.syx makes opening that file for writing fail.
    ASSERT_TRUE (shownFolder().getChildFile ("Bass.syx").createDirectory());

    download ({ 1, 2 }, false);
    // The status names the full path of the file that could not be opened.
    ASSERT_TRUE (waitForStatus ("Failed to open output file: " + shownFolder().getChildFile ("Bass.syx").getFullPathName()));
    // Only Lead's request went out: the output file is opened before the device is asked.
    EXPECT_EQ (synth().countReceived (requestDump), 1) << "Bass was never asked for";
    EXPECT_TRUE (shownFolder().getChildFile ("Lead.syx").existsAsFile()) << "files already saved stay";
    // A write failure leaves nothing to resume.
    EXPECT_FALSE (record().resume);
}

// A write that fails at the end of an overwrite is reported as a failure. The old file stays
// whole, and the preset saved before it stays too.
TEST_F (DownloadTest, AFullDiskIsAFailureAndNotASavedPreset)
{
    putPreset (1, "Lead", 1);
    // Slot 2's dump is built directly, and an older Big.syx then sits in the folder under its
    // name.
    synth().setPreset (2, makePresetDump (model(), "Big", 3, 1, 400));
    ASSERT_TRUE (connect());
    const auto old = addLibraryFile ("Big.syx", "Old Big");
    const auto oldBytes = readAll (old);

    // Held from here to the test's end, so every rewrite of Big.syx fails.
    const RewritesFail full (old);
    download ({ 1, 2 }, false);
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
    ASSERT_TRUE (waitForStatus ("Failed to write output file: " + old.getFullPathName()));

    EXPECT_EQ (readAll (old), oldBytes) << "the old file is whole";
    // The rewrite left no temporary file beside the two real ones.
    EXPECT_EQ (listFolder (shownFolder()), juce::StringArray ({ "Big.syx", "Lead.syx" })) << "no temporary file left";
    // Lead, saved before Big, is intact.
    EXPECT_EQ (readAll (shownFolder().getChildFile ("Lead.syx")), joinMessages (synth().getPreset (1)));
}

// A prompt left open by a stopped job, answered after a second download has raised its own prompt,
// must not answer for the second job.
TEST_F (DownloadTest, APromptLeftOpenByAStoppedDownloadNeverAnswersTheNextOne)
{
    putPreset (1, "Lead");
    putPreset (2, "Bass");
    ASSERT_TRUE (connect());
    const auto lead = addLibraryFile ("Lead.syx", "Old Lead");
    const auto bass = addLibraryFile ("Bass.syx", "Old Bass");
    const auto oldBass = readAll (bass);

    // The prompt blocks the window, but a change of device stops the job
    // behind it, and a resumed download may start a new one.
    download ({ 1 }, false);
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    // Calls the stop box's callback directly while the prompt is open.
    bench.statusBar().onStop();
    ASSERT_TRUE (waitForStatus ("Download stopped - saved 0 presets"));
    // The stop ends the job but leaves its prompt on screen.
    ASSERT_EQ (findPrompts().size(), 1u) << "the first prompt stays open";
    // A SafePointer turns null once the window is deleted, which the wait below relies on.
    juce::Component::SafePointer<juce::AlertWindow> stale (findPrompts().front());

    download ({ 2 }, false);
    ASSERT_TRUE (bench.waitUntil ([&] { return findPrompts().size() == 2; }, "the second prompt"));
    // Answered as a click would, had it come just before the second prompt
    // showed: only the topmost prompt takes clicks.
    stale->exitModalState (1);
    // The stale prompt closes after its answer.
    EXPECT_TRUE (bench.waitUntil ([&] { return stale == nullptr; }, "the answered prompt to go"));
    bench.pump (300);
    // The second job is still waiting, so the stale answer did not reach it.
    EXPECT_TRUE (Access::device (editor()).isJobRunning()) << "still waiting for its own answer";
    EXPECT_EQ (readAll (bass), oldBass);

    // The newest prompt is the last one found, and it belongs to the second download.
    pressButtonOf (*findPrompts().back(), "Cancel");
    ASSERT_TRUE (waitForStatus ("Download cancelled - saved 0 presets"));
    EXPECT_EQ (readAll (bass), oldBass);
    // Lead's file was never touched, since its job was stopped before any answer.
    EXPECT_EQ (readPresetHeader (model(), lead).name, "Old Lead");
}

// An unplug while a prompt is open records the rest for that device. Answering the prompt
// afterwards writes nothing and changes no record.
TEST_F (DownloadTest, AnUnplugWhileThePromptIsOpenKeepsTheRestForThatDevice)
{
    for (int slot = 1; slot <= 5; ++slot)
        putPreset (slot, "Item " + juce::String (slot));
    ASSERT_TRUE (connect());
    const auto item3 = addLibraryFile ("Item 3.syx", "Old 3");
    const auto oldItem3 = readAll (item3);

    download ({ 1, 2, 3, 4, 5 }, false);
    ASSERT_TRUE (waitForPrompt ("File already exists"));
    // The screenshot is taken with the prompt open.
    bench.saveScreenshotWithPopups ("download-overwrite-prompt");
    EXPECT_EQ (bench.readPrompt()->message, "\"Item 3.syx\" already exists in the library folder");

    // Items 1 and 2 are saved and item 3's prompt is open, so the record keeps items 3 to 5.
    bench.ports.unplug (synth());
    ASSERT_TRUE (waitForStatus ("Download stopped - Tolvane disconnected (saved 2 presets)"));
    EXPECT_EQ (record().remaining, 3);
    EXPECT_EQ (record().deviceKey, synth().describe().deviceKey);
    ASSERT_NE (bench.findPrompt(), nullptr) << "the prompt stays open";

    // Answered only after the job has already stopped.
    ASSERT_TRUE (bench.pressPromptButton ("Overwrite"));
    bench.pump (300);
    EXPECT_EQ (readAll (item3), oldItem3) << "answering it changes nothing";
    // The late answer leaves the record's count as it was.
    EXPECT_EQ (record().remaining, 3);
}

// Calls finishDownload directly with an outcome from a device that is no longer current. The
// record is kept under that device's key, and the status bar is not touched.
TEST_F (DownloadTest, ACompletionUnderAnotherDeviceKeepsTheRecordForItsOwnDevice)
{
    ASSERT_TRUE (connect());
    // The status text is preset, so the test can check that finishDownload leaves it alone.
    editor().setStatusText ("Other device connected");

    struct Case
    {
        const char* what;
        bool stopped, interrupted;
    };
    const Case cases[] = { { "stopped", true, false }, { "interrupted", false, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Resets the record so each case starts from an empty one.
        Access::pendingResume (editor()) = {};
        // The outcome is filled by hand with what a job would report, with two items unfinished.
        DownloadWorkflow::Outcome outcome;
        outcome.saved = 2;
        outcome.stopped = c.stopped;
        outcome.interrupted = c.interrupted;
        outcome.deviceKey = "the device that went away";
        outcome.unfinishedNames = { "Pad", "Bass" };
        outcome.unfinishedSlots = { 3, 4 };
        outcome.folder = shownFolder();

        // Runs the completion on the test's thread while this device is still connected.
        DownloadWorkflow (editor()).finishDownload (outcome);
        EXPECT_EQ (record().deviceKey, "the device that went away");
        // The remaining count is the number of unfinished items, here two.
        EXPECT_EQ (record().remaining, 2);
        EXPECT_EQ (bench.getStatusText(), "Other device connected") << "nothing shown for the other device";
    }
}

// The library stays usable while a dump is awaited. A file the user puts
// under the download's name meanwhile (a rename, a save as, an import) was
// never asked about: the download asks now, and replaces it only on
// "Overwrite"; a "Keep both" given earlier with "Don't ask me anymore"
// answers for it, a kept "Overwrite" does not.
TEST_F (DownloadTest, AFileThatTakesTheNameWhileTheDumpIsAwaitedIsNeverReplacedUnasked)
{
    // The download fetches Lead and then Bass. While Bass's dump is awaited, the user's file
    // becomes Bass.syx.
    putPreset (1, "Lead");
    const auto bass = putPreset (2, "Bass");
    ASSERT_TRUE (connect());
    // A folder beside the library, holding the file the import picks.
    const auto picked = shownFolder().getSiblingFile ("Picked");
    ASSERT_TRUE (picked.createDirectory());

    // The three user actions that can make a file named Bass.syx.
    enum class How { rename, saveAs, import };
    struct Case
    {
        const char* what;
        How how;
        const char* answer;    // to the prompt about Bass.syx; nullptr when none may come
        const char* remembered; // answered with the tick for Lead.syx first; nullptr when Lead.syx is new
        const char* status;
        bool replaced;
    };
    // "remembered" is the ticked answer given to a prompt about Lead.syx first; "answer" is the
    // reply expected for Bass.syx afterwards.
    const Case cases[] = {
        { "renamed, then Overwrite", How::rename, "Overwrite", nullptr, "Downloaded 2 presets to library", true },
        { "renamed, then Keep both", How::rename, "Keep both", nullptr, "Downloaded 2 presets to library", false },
        { "renamed, then Cancel", How::rename, "Cancel", nullptr, "Download cancelled - saved 1 preset", false },
        { "saved as", How::saveAs, "Keep both", nullptr, "Downloaded 2 presets to library", false },
        { "imported", How::import, "Keep both", nullptr, "Downloaded 2 presets to library", false },
       #if ! JUCE_WINDOWS
        // Under Wine the request that follows a prompt just closed can reach
        // the emulated synth only after the device's wait for its dump is over.
        { "renamed after Keep both for all", How::rename, nullptr, "Keep both", "Downloaded 2 presets to library", false },
        // A kept "Overwrite" covers the files the download found, not one put there since.
        { "renamed after Overwrite for all", How::rename, "Overwrite", "Overwrite", "Downloaded 2 presets to library", true },
        { "renamed after Overwrite for all, then Keep both", How::rename, "Keep both", "Overwrite", "Downloaded 2 presets to library",
          false },
       #endif
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        emptyShownFolder();
        // The user's own preset, which each action turns into a Bass.syx.
        const auto mine = addLibraryFile ("Mine.syx", "Mine");
        // With an old Lead.syx present, Lead prompts first, with the toggle showing since two
        // items are left.
        if (c.remembered != nullptr)
            addLibraryFile ("Lead.syx", "Old Lead");
        // Rename and save as act on the pane's row id, so the file must be listed.
        const auto mineId = rowIdOf (mine);
        ASSERT_GE (mineId, 0);

        const auto target = shownFolder().getChildFile ("Bass.syx");
        const auto importable = picked.getChildFile ("Bass.syx");
        // Removes the last pass's copy, since copyFileTo is asserted to succeed.
        importable.deleteFile();
        ASSERT_TRUE (mine.copyFileTo (importable));

        // The user's write, on the message thread as the window would do it.
        const auto write = [this, how = c.how, target, importable, mineId]
        {
            switch (how)
            {
                case How::rename:
                    // Renames the preset, and so its file, to Bass.syx.
                    LibraryFileActions (editor()).doLibraryRename (mineId, "Bass");
                    break;
                case How::saveAs:
                    // Queues the save dialog's answer before the dialog is opened.
                    bench.fileDialogs.queueAnswer ({ target });
                    LibraryFileActions (editor()).doLibrarySaveAs (mineId);
                    break;
                case How::import:
                    // The import takes the copy of Mine already named Bass.syx.
                    bench.fileDialogs.queueAnswer ({ importable });
                    ImportWorkflow (editor()).doImportPresets();
                    break;
            }
        };
        // Bass's dump is answered only once the user's file is there: the
        // download has looked for the name by then, and the wait is as short
        // as the write, however slow the machine.
        auto acted = std::make_shared<std::atomic<bool>> (false);
        synth().setReceivedHook ([acted, write, target] (const SynthProtocol::Message& m)
                                 {
                                     // Acts only on the first dump request for slot 2; every other
                                     // message passes through.
                                     if (m[4] != requestDump || slotOf (m) != 2 || acted->exchange (true))
                                         return;
                                     // The user's action runs on the message thread, as the window
                                     // would run it.
                                     juce::MessageManager::callAsync (write);
                                     // Blocks the synth's answer in 2 ms waits until the file
                                     // exists or patientWaitMs runs out.
                                     juce::WaitableEvent slice;
                                     const auto until = juce::Time::getMillisecondCounter() + patientWaitMs;
                                     while (! target.existsAsFile() && juce::Time::getMillisecondCounter() < until)
                                         slice.wait (2);
                                 });

        download ({ 1, 2 }, false);
        if (c.remembered != nullptr)
        {
            ASSERT_TRUE (waitForPrompt ("File already exists"));
            // Ticks the toggle on Lead's prompt before giving the remembered answer.
            bench.click (*findToggle (*bench.findPrompt()));
            ASSERT_TRUE (bench.pressPromptButton (c.remembered));
        }
        if (c.answer != nullptr)
        {
            ASSERT_TRUE (waitForPrompt ("File already exists"));
            EXPECT_EQ (bench.readPrompt()->message, "\"Bass.syx\" already exists in the library folder");
            ASSERT_TRUE (bench.pressPromptButton (c.answer));
        }
        ASSERT_TRUE (waitForStatus (c.status));
        // Removes the hook so it cannot act in a later pass.
        synth().setReceivedHook ({});
        // Makes sure the user's action really happened during the download.
        ASSERT_TRUE (acted->load());

        // A rename writes the new name into the user's preset; the others copy it as it is.
        EXPECT_EQ (readPresetHeader (model(), target).name, c.replaced || c.how == How::rename ? "Bass" : "Mine");
        EXPECT_EQ (readAll (target) == joinMessages (bass), c.replaced);
        const auto sibling = shownFolder().getChildFile ("Bass(2).syx");
        // A sibling is expected only when the file was not replaced and the download finished
        // rather than being cancelled.
        const auto keptBoth = ! c.replaced && juce::String (c.status).startsWith ("Downloaded");
        EXPECT_EQ (sibling.existsAsFile(), keptBoth);
        if (keptBoth)
        {
            EXPECT_EQ (readAll (sibling), joinMessages (bass));
        }
        // Neither the download nor the user's action left a temporary file behind.
        EXPECT_FALSE (listFolder (shownFolder()).joinIntoString (",").contains (".tmp")) << "no hidden file left";
    }
}

/*
 * Drives the editor's device rename and delete workflows against an emulated synth, then checks
 * the prompts, the status texts, the pane rows, and the presets and messages the synth ends up
 * with. The DeviceEditTest fixture builds on TransferTest. Its rename and deleteSlots helpers wait
 * out the previous job, clear the status and start the request. runJobStoppedAt instead runs a job
 * directly and lets the synth's received-message hook signal that job's thread to exit. The hook
 * and the job share only jobThread. Tests arm synth faults before a request, then release or
 * interfere once the prompt is answered.
 */
#include "workflows/TransferTestSupport.h"

#include "core/SupportedModels.h"
#include "workflows/DevicePresetEdits.h"

// Renaming and deleting presets on the device, as the user asks for them,
// checked against what the emulated synth received and now holds.

namespace
{
// Short names for the commands that the tests arm faults on, count among received messages and
// compare against byte 4 of a message.
constexpr auto requestDump = Sysex::Command::requestDump;
constexpr auto storePart = Sysex::Command::storePart;
constexpr auto deleteSlot = Sysex::Command::deleteSlot;

class DeviceEditTest : public TransferTest
{
protected:
    // The hook set by runJobStoppedAt captures this fixture and its jobThread, so it is cleared
    // here before the fixture is destroyed.
    ~DeviceEditTest() override { synth().setReceivedHook ({}); }

    // Runs the job so that stopAt can stop it: the exit flag is set as the
    // synth takes the message stopAt picks, so the device has it, and the job
    // sees the stop only once it has been answered. The synth calls a copy
    // of stopAt each time: what it counts must be shared.
    bool runJobStoppedAt (std::function<void (juce::Thread&)> job, std::function<bool (const SynthProtocol::Message&)> stopAt)
    {
        // A message that matches stopAt while no job is running finds jobThread null and does
        // nothing, so only the job started below can be stopped.
        synth().setReceivedHook ([this, stopAt] (const SynthProtocol::Message& m)
                                 {
                                     if (stopAt (m))
                                         if (auto* t = jobThread.load())
                                             t->signalThreadShouldExit();
                                 });
        // jobThread is set on the job's own thread just before the job body runs and reset after
        // it. It is atomic because the hook reading it and the job writing it may run on different
        // threads.
        return editor().runTransferJob ([this, job] (juce::Thread& thread)
                                        {
                                            jobThread = &thread;
                                            job (thread);
                                            jobThread = nullptr;
                                        });
    }

    // Neither before the last job's thread has ended: it ends a moment after
    // its summary shows, and a start before that is refused as in progress.
    void rename (int slot, const juce::String& name)
    {
        ASSERT_TRUE (waitForJobEnd());
        // Clearing the status means the next waitForStatus cannot be satisfied by the same text
        // left over from an earlier case.
        editor().setStatusText ({});
        editor().confirmDeviceRename (slot, name);
    }

    void deleteSlots (std::initializer_list<int> slots)
    {
        ASSERT_TRUE (waitForJobEnd());
        editor().setStatusText ({});
        // doDelete acts on the pane's selection, so the slots are selected first. Free slots may
        // be among them, as with slot 200 later.
        selectSlots (slots);
        editor().doDelete();
    }

    // The first part's bytes outside the name field and the checksum.
    juce::MemoryBlock withoutNameField (SynthProtocol::Message part)
    {
        // part is taken by value, so zeroing the name bytes from model().nameOffset leaves the
        // caller's dump untouched.
        for (int i = 0; i < model().nameLength; ++i)
            part[static_cast<size_t> (model().nameOffset + i)] = 0;
        // The byte before the last holds the part's checksum, as the rename test compares it with
        // checksumOf. A new name changes it, so it is blanked too.
        part[part.size() - 2] = 0;
        // Returned as a MemoryBlock so that two parts compare byte for byte in EXPECT_EQ.
        return { part.data(), part.size() };
    }

    // Null whenever no job started by runJobStoppedAt is running.
    std::atomic<juce::Thread*> jobThread { nullptr };
};
} // namespace

TEST_F (DeviceEditTest, ARenameStoresTheNewNameAndShowsItAtOnce)
{
    const auto before = putPreset (7, "Warm Pad", 3);
    ASSERT_TRUE (connect());
    selectSlots ({ 7 });
    // Holding the dump request keeps the job waiting, so the test can see that the row shows the
    // new name before the device has it.
    synth().injectFault (requestDump, Fault::held());

    rename (7, "Bright Keys");
    ASSERT_TRUE (waitForPrompt ("Rename sound"));
    EXPECT_EQ (bench.readPrompt()->message, "Rename \"Warm Pad\" to \"Bright Keys\"?");
    EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Rename", "Cancel" }));
    EXPECT_NE (&bench.findPrompt()->getLookAndFeel(), &bench.getProcessor().lookAndFeel) << "JUCE's own look";
    bench.saveScreenshotWithPopups ("device-rename-prompt");

    ASSERT_TRUE (bench.pressPromptButton ("Rename"));
    ASSERT_TRUE (waitForStatus ("Renaming preset..."));
    EXPECT_EQ (deviceRowName (7), "Bright Keys") << "shown before the device has it";

    // Lets the held dump request through, so the job can go on to store the renamed preset.
    synth().releaseHeld();
    ASSERT_TRUE (waitForStatus ("Renamed slot 7 to Bright Keys"));
    EXPECT_EQ (deviceRowName (7), "Bright Keys");
    EXPECT_TRUE (bench.devicePane().getSelectedSlots().isEmpty());

    const auto after = synth().getPreset (7);
    ASSERT_EQ (after.size(), before.size());
    EXPECT_EQ (synth().getPresetName (7), "Bright Keys");
    // Apart from the name field and checksum, the first part must be unchanged. The checksum must
    // then be recomputed for the new bytes, and every later part must be identical.
    EXPECT_EQ (withoutNameField (after[0]), withoutNameField (before[0])) << "only the name field changed";
    EXPECT_EQ (after[0][after[0].size() - 2], SynthProtocol::checksumOf (after[0]));
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ (after[i], before[i]);

    std::vector<int> stored;
    for (const auto& m : synth().getReceived (storePart))
        stored.push_back (slotOf (m));
    // The preset was put with 3 parts, and the synth receives three stores, all to slot 7. So a
    // rename writes back every part, not only the part holding the name.
    EXPECT_EQ (stored, (std::vector<int> { 7, 7, 7 }));
    EXPECT_TRUE (synth().getRefused().empty());
    EXPECT_TRUE (synth().getMalformed().empty());
}

TEST_F (DeviceEditTest, ARenameAsksOnlyForARealChangeOfAPreset)
{
    // Emptying every slot makes slot 13 free for the free-slot case.
    synth().clearAllSlots();
    // The stored name carries two trailing blanks, so "Warm Pad" counts as no change.
    putPreset (12, "Warm Pad  ");
    ASSERT_TRUE (connect());

    const struct
    {
        int slot;
        const char* name;
        bool asks;
    } cases[] = {
        { 12, "Warm Pad", false }, // the same name without its trailing blanks
        { 13, "New", false },      // a free slot
        { 12, "warm pad", true },  // letter case counts
        { 12, "A name much longer than twenty-four", true },
        // A blank name is none; an empty one would be listed as a free slot.
        { 12, "", false },
        { 12, "   ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rename (c.slot, c.name);
        if (! c.asks)
        {
            // A missing prompt can only be shown by waiting a while and finding none.
            bench.pump (50);
            EXPECT_EQ (bench.findPrompt(), nullptr);
        }
        else if (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the rename prompt"))
        {
            // The prompt gives the new name cut to 24 characters. "A name much longer than
            // twenty-four" shows as "A name much longer than ", trailing blank included.
            EXPECT_TRUE (bench.readPrompt()->message.endsWith ("to \"" + juce::String (c.name).substring (0, 24) + "\"?"));
            bench.pressPromptButton ("Cancel");
        }
        // Whether it was skipped, cancelled or asked, no case sends a dump request, since each
        // ended without going past the prompt.
        EXPECT_EQ (synth().countReceived (requestDump), 0);
    }
}

TEST_F (DeviceEditTest, ARenameThatDoesNotGoThroughPutsTheOldNameBack)
{
    putPreset (7, "Warm Pad", 2);
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        std::function<void()> arrange, interfere;
        const char* status;
    };
    const Case cases[] = {
        { "the second part refused three times",
          [&] {
              // The first store is answered, then the next three are refused. So the second part
              // is refused three times in a row.
              synth().injectFault (storePart, Fault::answer (1));
              synth().injectFault (storePart, Fault::refuse (3));
          },
          [] {}, "Couldn't rename preset on Tolvane" },
        { "no valid dump", [&] { synth().injectFault (requestDump, Fault::invalidDump()); }, [] {},
          "Couldn't rename preset on Tolvane" },
        { "the stop box while the dump is awaited", [&] { synth().injectFault (requestDump, Fault::held()); },
          [&] {
              // Waiting until the synth has the held request puts the stop while the dump is
              // awaited, not before the job has asked.
              waitForRequests (requestDump, 1);
              bench.statusBar().onStop();
          },
          "Rename stopped - name rolled back" },
        { "ports that cannot be opened",
          [&] { bench.ports.setOpenFails (synth().getOutputPort().identifier, true); }, [] {},
          "Can't reach Tolvane - try replugging it" },
        { "the device unplugged", [&] { synth().injectFault (requestDump, Fault::held()); },
          [&] {
              waitForRequests (requestDump, 1);
              bench.ports.unplug (synth());
          },
          "Rename stopped - Tolvane disconnected" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts only once the idle device's ports are closed, so the rename must open
        // them again. The case with failing ports depends on this.
        ASSERT_TRUE (bench.waitUntil ([&] { return ! Access::device (editor()).isConnected(); }, "the idle device's ports closed"));
        // Records from the previous case are dropped, so each case sees only its own messages.
        synth().clearRecords();
        c.arrange();
        rename (7, "Bright Keys");
        ASSERT_TRUE (bench.pressPromptButton ("Rename"));
        c.interfere();
        ASSERT_TRUE (waitForStatus (c.status));
        // Frees any request still held from this case before the next case arms its own faults.
        synth().releaseHeld();
        EXPECT_EQ (deviceRowName (7), "Warm Pad");
        EXPECT_EQ (synth().getPresetName (7), "Warm Pad");
        // Undoes the failing ports of the port case, so later cases can connect.
        bench.ports.setOpenFails (synth().getOutputPort().identifier, false);
        ASSERT_TRUE (waitForJobEnd());
    }
}

TEST_F (DeviceEditTest, ARenameIsOnlyEverAppliedToTheDeviceItWasAskedOn)
{
    ASSERT_TRUE (connect());
    // A second synth of the first supported model, filled and plugged in, so the editor can switch
    // to it while the prompt is open.
    EmulatedSynth other (getSupportedModels()[0].descriptor, 2);
    other.fillWithPresets();
    bench.ports.plugIn (other);

    rename (7, "Bright Keys");
    ASSERT_TRUE (waitForPrompt ("Rename sound"));
    bench.ports.unplug (synth());
    ASSERT_TRUE (bench.waitUntil ([&] { return Access::currentDevice (editor()).deviceKey == other.describe().deviceKey && namesShown(); },
                                  "the other device connected with its names"));

    ASSERT_TRUE (bench.pressPromptButton ("Rename"));
    // The status is checked at once, without waiting, so the cancellation comes from the button
    // press itself.
    EXPECT_EQ (bench.getStatusText(), "Device changed - rename cancelled");
    // Gives any stray request time to reach the other synth before its count is checked.
    bench.pump (300);
    EXPECT_EQ (other.countReceived (requestDump), 0);
    // Slot 7 keeps the other device's own name, so the new name was never shown there either.
    EXPECT_EQ (deviceRowName (7), "Preset 007");

    // A completion of a job on the first device finds the other one current.
    editor().setStatusText ("as before");
    DevicePresetEdits (editor()).finishRenameTransfer ({ 8, "Renamed", "Preset 008", false, true, false, synth().describe().deviceKey });
    EXPECT_EQ (deviceRowName (8), "Preset 008");
    EXPECT_EQ (bench.getStatusText(), "as before");
    bench.ports.unplug (other);
}

TEST_F (DeviceEditTest, AnAnswerGivenAfterTheNamesWereLoadedAgainTouchesOnlyThePresetsItShowed)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        std::function<void()> ask;
        const char* prompt;
        const char* button;
        std::function<void()> whileAway;
        const char* status;
    };
    const auto askRename = [this] { rename (7, "Bright Keys"); };
    const auto askDelete = [this] { deleteSlots ({ 3, 4 }); };
    const Case cases[] = {
        { "rename, the same presets again", askRename, "Rename sound", "Rename", [] {}, "Renamed slot 7 to Bright Keys" },
        { "rename, another preset in its slot", askRename, "Rename sound", "Rename", [this] { putPreset (7, "Other"); },
          "Device presets changed - rename cancelled" },
        { "delete, the same presets again", askDelete, "Delete requested", "Delete", [] {}, "Deleted 2 presets from Tolvane" },
        { "delete, another preset in one of its slots", askDelete, "Delete requested", "Delete",
          [this] { putPreset (4, "Other"); }, "Device presets changed - delete cancelled" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from the same three presets, put while the device is away and shown
        // once it returns.
        ASSERT_TRUE (replug ([this]
                             {
                                 synth().clearAllSlots();
                                 putPreset (3, "Three");
                                 putPreset (4, "Four");
                                 putPreset (7, "Warm Pad");
                             }));
        c.ask();
        ASSERT_TRUE (waitForPrompt (c.prompt));

        // The prompt waits while the device goes, changes or not, and comes back.
        ASSERT_TRUE (replug (c.whileAway));
        // The presets are snapshotted after the device is back, so a cancelled case can be checked
        // against what it held when the answer came.
        std::vector<SynthProtocol::Dump> before;
        for (const auto slot : { 3, 4, 7 })
            before.push_back (synth().getPreset (slot));
        synth().clearRecords();

        ASSERT_TRUE (bench.pressPromptButton (c.button));
        ASSERT_TRUE (waitForStatus (c.status));
        // A case that went through is done once its status shows. Only cancelled ones go on to
        // prove that nothing reached the device.
        if (! juce::String (c.status).endsWith ("cancelled"))
            continue;

        // Gives any late request time to arrive before the counts are taken.
        bench.pump (300);
        EXPECT_EQ (synth().countReceived (requestDump), 0);
        EXPECT_EQ (synth().countReceived (storePart), 0);
        EXPECT_EQ (synth().countReceived (deleteSlot), 0);
        EXPECT_EQ (synth().getPreset (3), before[0]);
        EXPECT_EQ (synth().getPreset (4), before[1]);
        EXPECT_EQ (synth().getPreset (7), before[2]);
    }
}

TEST_F (DeviceEditTest, ARenameStoredJustBeforeAStopKeepsTheNewName)
{
    putPreset (7, "Warm Pad", 2);
    ASSERT_TRUE (connect());

    // As the prompt's answer does: the new name shown, then the job, stopped
    // as the device takes the last part.
    Access::device (editor()).getSlotTable().setNames ({ 7 }, { "Bright Keys" });
    bench.devicePane().setDeviceSlots (Access::device (editor()).getSlotTable().getSlots());
    const DevicePresetEdits::RenameJob job { &editor(), 7, "Bright Keys", "Warm Pad", synth().describe().deviceKey, model() };
    // The counter lives on the heap, so every copy of stopAt counts into it. The preset has 2
    // parts, so the second store seen is the last part, and the exit is signalled as the synth
    // takes it.
    ASSERT_TRUE (runJobStoppedAt ([job] (juce::Thread& thread) { DevicePresetEdits::renamePresetJob (job, thread); },
                                  [partsSeen = std::make_shared<std::atomic<int>> (0)] (const SynthProtocol::Message& m)
                                  { return m[4] == storePart && ++*partsSeen == 2; }));

    // The job still reports the rename, since the device already holds every part when the stop is
    // seen.
    ASSERT_TRUE (waitForStatus ("Renamed slot 7 to Bright Keys"));
    EXPECT_EQ (synth().getPresetName (7), "Bright Keys");
    EXPECT_EQ (deviceRowName (7), "Bright Keys") << "the pane shows what the device holds";
}

TEST_F (DeviceEditTest, ADeleteSendsOneRequestPerPresetInSlotOrderAndEmptiesThem)
{
    synth().clearAllSlots();
    // Slots that are low, mid and high, with gaps, so the requests must follow slot order rather
    // than the order of selection.
    for (const auto slot : { 1, 3, 130, 360 })
        putPreset (slot, "Slot " + juce::String (slot));
    ASSERT_TRUE (connect());

    struct Case
    {
        std::initializer_list<int> selected;
        const char* question;
        const char* running;
        const char* done;
        std::vector<std::vector<juce::uint8>> payloads;
    };
    const Case cases[] = {
        { { 200, 3, 1 }, "Delete 2 selected presets from Tolvane?", "Deleting 2 presets...", "Deleted 2 presets from Tolvane",
          { { 0x00, 0x00 }, { 0x00, 0x02 } } },
        { { 360 }, "Delete the selected preset from Tolvane?", "Deleting 1 preset...", "Deleted 1 preset from Tolvane",
          { { 0x02, 0x67 } } },
        { { 130 }, "Delete the selected preset from Tolvane?", "Deleting 1 preset...", "Deleted 1 preset from Tolvane",
          { { 0x01, 0x01 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.question);
        synth().clearRecords();
        // Holding the delete requests keeps the job running long enough to see its "Deleting..."
        // status.
        synth().injectFault (deleteSlot, Fault::held());
        deleteSlots (c.selected);
        ASSERT_TRUE (waitForPrompt ("Delete requested"));
        EXPECT_EQ (bench.readPrompt()->message, c.question);
        EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Delete", "Cancel" }));
        ASSERT_TRUE (bench.pressPromptButton ("Delete"));
        EXPECT_TRUE (waitForStatus (c.running));
        synth().releaseHeld();
        ASSERT_TRUE (waitForStatus (c.done));

        std::vector<std::vector<juce::uint8>> payloads;
        for (const auto& m : synth().getReceived (deleteSlot))
        {
            // Each payload is the bytes after the first six and before the last two of a received
            // delete request.
            payloads.push_back ({ m.begin() + 6, m.end() - 2 });
            EXPECT_TRUE (synth().isSlotFree (slotOf (m)));
            EXPECT_EQ (deviceRowName (slotOf (m)), "");
        }
        EXPECT_EQ (payloads, c.payloads);
        EXPECT_TRUE (bench.devicePane().getSelectedSlots().isEmpty());
    }
    EXPECT_TRUE (synth().getRefused().empty());

    // Every preset these slots held is deleted by now, and slot 200 was always free. So nothing is
    // left to delete, and no prompt comes.
    deleteSlots ({ 1, 200 });
    EXPECT_EQ (bench.getStatusText(), "Select device presets to delete") << "only free slots are left selected";
}

TEST_F (DeviceEditTest, ADeleteCountsOnlyAcknowledgedSlots)
{
    for (int slot = 1; slot <= 3; ++slot)
        putPreset (slot, "Slot " + juce::String (slot));
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        std::function<void()> arrange, interfere;
        const char* status;
        bool firstGone, secondGone;
    };
    const Case cases[] = {
        { "the second refused three times",
          [&] {
              // Slot 1's delete is answered, slot 2's is refused three times, and slot 3 is still
              // tried. That gives "Deleted 2 of 3".
              synth().injectFault (deleteSlot, Fault::answer (1));
              synth().injectFault (deleteSlot, Fault::refuse (3));
          },
          [] {}, "Deleted 2 of 3", true, false },
        { "the stop box while the second is awaited", [&] { synth().silenceSlot (2); },
          [&] {
              // Waiting for the second request puts the stop while slot 2's answer is awaited.
              // Only slot 1 is counted.
              waitForRequests (deleteSlot, 2);
              bench.statusBar().onStop();
          },
          "Delete stopped - deleted 1 of 3", true, false },
        // Counted among the deletes: after a stop, the job may first ask whether an answer is still coming.
        { "the device unplugged after the first",
          [&] {
              // Slot 1 is answered, then the device unplugs on the next delete.
              synth().injectFault (deleteSlot, Fault::answer (1));
              synth().injectFault (deleteSlot, Fault::unplug());
          },
          [] {},
          "Delete stopped - Tolvane disconnected (deleted 1 of 3)", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth().clearRecords();
        // Faults a case left unused would otherwise meet the next case's requests.
        synth().clearFaults();
        c.arrange();
        deleteSlots ({ 1, 2, 3 });
        ASSERT_TRUE (bench.pressPromptButton ("Delete"));
        c.interfere();
        ASSERT_TRUE (waitForStatus (c.status));
        EXPECT_EQ (deviceRowName (1) == "", c.firstGone);
        EXPECT_EQ (deviceRowName (2) == "", c.secondGone);
        // Whatever the case, row 2 is blank exactly when the synth's slot 2 is free.
        EXPECT_EQ (deviceRowName (2) == "", synth().isSlotFree (2)) << "the pane shows what the device holds";

        // The next case starts from three presets again.
        for (int slot = 1; slot <= 3; ++slot)
            putPreset (slot, "Slot " + juce::String (slot));
        // The unplug case leaves the synth out, so it is plugged back in before reconnecting.
        if (! synth().isPluggedIn())
            bench.ports.plugIn (synth());
        editor().autoConnect (true);
        ASSERT_TRUE (bench.waitUntil ([&] { return namesShown() && deviceRowName (1) == "Slot 1"; }, "the names again"));
    }
}

TEST_F (DeviceEditTest, ASlotAcknowledgedJustBeforeAStopCountsAsDeleted)
{
    for (int slot = 1; slot <= 3; ++slot)
        putPreset (slot, "Slot " + juce::String (slot));
    ASSERT_TRUE (connect());

    // Stopped as the device takes slot 2's request: its acknowledgement and
    // the stop meet in the job's next test.
    const DevicePresetEdits::DeleteJob job { &editor(), { 1, 2, 3 }, synth().describe().deviceKey, "Tolvane" };
    // The exit is signalled as the synth takes slot 2's request, so slot 3 is never sent.
    ASSERT_TRUE (runJobStoppedAt ([job] (juce::Thread& thread) { DevicePresetEdits::deleteSlotsJob (job, thread); },
                                  [] (const SynthProtocol::Message& m) { return m[4] == deleteSlot && slotOf (m) == 2; }));

    // Slots 1 and 2 are counted, as the acknowledgement that came with the stop is still taken.
    ASSERT_TRUE (waitForStatus ("Delete stopped - deleted 2 of 3"));
    EXPECT_TRUE (synth().isSlotFree (2));
    EXPECT_EQ (deviceRowName (2), "") << "shown as deleted, as it is";
    EXPECT_EQ (deviceRowName (3), "Slot 3");
}

TEST_F (DeviceEditTest, ADeleteFinishingUnderAnotherDeviceLeavesThatDevicesSlotsAlone)
{
    ASSERT_TRUE (connect());
    // A snapshot of the current device's table, to show that the completion leaves it alone.
    const auto tableBefore = Access::device (editor()).getSlotTable().getSlots();

    // The device deleted on went away, or a change of device stopped the job,
    // and the completion finds the bench's Tolvane current.
    struct Case
    {
        bool disconnected, stopped;
        const char* status;
    };
    const Case cases[] = {
        { false, true, "Delete stopped - deleted 2 of 3" },
        { true, false, "Delete stopped - Studio Tolvane disconnected (deleted 2 of 3)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        // A completion for slots 1 and 2 of 3, whose device is not the current one. It still
        // reports its outcome in the status but leaves every row alone.
        DevicePresetEdits (editor()).finishDeleteTransfer (
            { { 1, 2 }, 3, c.disconnected, c.stopped, "the device deleted on", "Studio Tolvane" });

        EXPECT_EQ (bench.getStatusText(), c.status);
        EXPECT_EQ (deviceRowName (1), "Preset 001");
        EXPECT_EQ (deviceRowName (2), "Preset 002");
        // The slot table behind the pane keeps its name too, not only the shown row.
        EXPECT_EQ (Access::device (editor()).getSlotTable().getSlots()[0].name, tableBefore[0].name);
    }
}

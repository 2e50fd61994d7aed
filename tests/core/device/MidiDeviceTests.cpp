/*
 * Checks a TolvaneDevice against an EmulatedSynth plugged into VirtualMidiPorts. It covers opening
 * and closing ports, the bytes of the info, name list, store, delete and fetch requests and their
 * replies, and how a wait ends on exit, disconnect, unplug, silence or a faulty reply. Most tests
 * use the ConnectedDeviceTest fixture's device, synth, ports and model, and run device calls on a
 * job thread through runJob or startJob. Faults injected into the synth shape each reply, and the
 * synth's records of what it received and sent are what the assertions read. Looped cases clear
 * faults, records or slots, or build a fresh device, so that what one case leaves owed does not
 * reach the next.
 */
#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include "DeviceTestSupport.h"

namespace
{
// Scans the list for a port whose identifier is exactly equal by juce::String comparison, which is
// case-sensitive; an empty list gives false. The unplug test's ports-changed callback uses it to
// notice that the device's output has left the list.
bool isListed (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
{
    for (const auto& p : ports)
        if (p.identifier == identifier)
            return true;
    return false;
}
} // namespace

//==============================================================================
TEST (DeviceConnection, OpensBothListedPortsOrNeither)
{
    // prepare edits the descriptor copy, the ports or the synth before the device is built from
    // that descriptor. connects is the expected result of both connectPorts and isConnected, and
    // also says whether one port of each direction should stay open.
    struct Case
    {
        const char* what;
        std::function<void (ModelDescriptor&, VirtualMidiPorts&, EmulatedSynth&)> prepare;
        bool connects;
    };
    // Each case but the first breaks one side only. The open counts of 0 in the failing cases
    // require that a side which did open is closed again when the other side fails, so the device
    // opens both ports or none.
    const Case cases[] = {
        { "both ports listed", [] (auto&, auto&, auto&) {}, true },
        { "empty output identifier", [] (auto& d, auto&, auto&) { d.outputIdentifier = {}; }, false },
        { "empty input identifier", [] (auto& d, auto&, auto&) { d.inputIdentifier = {}; }, false },
        { "output not listed", [] (auto& d, auto&, auto&) { d.outputIdentifier += "x"; }, false },
        { "input not listed", [] (auto& d, auto&, auto&) { d.inputIdentifier = d.inputIdentifier.toUpperCase(); }, false },
        { "device unplugged", [] (auto&, auto& p, auto& s) { p.unplug (s); }, false },
        { "output fails to open", [] (auto& d, auto& p, auto&) { p.setOpenFails (d.outputIdentifier, true); }, false },
        { "input fails to open", [] (auto& d, auto& p, auto&) { p.setOpenFails (d.inputIdentifier, true); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Ports, install and synth are built anew for each case, so an unplug or an open failure
        // from one case cannot reach the next.
        VirtualMidiPorts ports;
        MidiPorts::ScopedInstall install (ports);
        EmulatedSynth synth (getSupportedModels()[0].descriptor);
        ports.plugIn (synth);
        // The descriptor is a copy, so each case's edits change only what the device is given and
        // not the synth's own ports.
        auto descriptor = synth.describe();
        c.prepare (descriptor, ports, synth);

        TolvaneDevice device (descriptor);
        EXPECT_EQ (device.connectPorts(), c.connects);
        EXPECT_EQ (device.isConnected(), c.connects);
        EXPECT_EQ (ports.getOpenOutputCount(), c.connects ? 1 : 0);
        EXPECT_EQ (ports.getOpenInputCount(), c.connects ? 1 : 0);
    }
}

TEST (DeviceConnection, EveryConnectionStartsFromClosedPorts)
{
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install (ports);
    // Uses the second supported model, while the other connection tests use the first.
    EmulatedSynth synth (getSupportedModels()[1].descriptor);
    ports.plugIn (synth);
    TolvaneDevice device (synth.describe());

    ASSERT_TRUE (device.connectPorts());
    // A second connect on ports that are already open still leaves one port of each kind open, not
    // two.
    ASSERT_TRUE (device.connectPorts());
    EXPECT_EQ (ports.getOpenOutputCount(), 1);
    EXPECT_EQ (ports.getOpenInputCount(), 1);
    // ensureConnected on an open device succeeds without opening any more ports.
    EXPECT_TRUE (device.ensureConnected());
    EXPECT_EQ (ports.getOpenOutputCount(), 1);

    ports.unplug (synth);
    // With the synth unplugged, a reconnect fails and also drops the ports that were open before
    // it.
    EXPECT_FALSE (device.connectPorts());
    EXPECT_FALSE (device.isConnected());
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
    EXPECT_EQ (ports.getOpenInputCount(), 0);

    ports.plugIn (synth);
    // After replugging, ensureConnected opens the ports again, and ensureDisconnected then closes
    // both of them.
    EXPECT_TRUE (device.ensureConnected());
    device.ensureDisconnected();
    EXPECT_FALSE (device.isConnected());
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
    device.disconnectPorts(); // already closed: nothing to do
    EXPECT_EQ (ports.getOpenInputCount(), 0);
}

TEST_F (ConnectedDeviceTest, SendsNothingWhileThePortsAreClosed)
{
    // With both ports closed, each kind of request is tried: the fetch returns an empty dump and
    // the delete returns false.
    device->disconnectPorts();
    EXPECT_EQ (ports.getOpenOutputCount(), 0);

    device->requestDeviceInfo();
    device->requestNameList (360);
    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (1, t); }).empty());
    EXPECT_FALSE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (1, t); }));

    // Waiting until the synth is idle lets any message that did go out arrive before the check for
    // an empty record.
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (synth.getReceived().empty());
}

//==============================================================================
TEST_F (ConnectedDeviceTest, DeviceInformationRequestAndReply)
{
    synth.setInfoText ("TV 3.10 X042");
    device->requestDeviceInfo();
    ASSERT_TRUE (synth.waitUntilIdle());

    const auto m = model;
    // The expected bytes are F0, the manufacturer id, the model id, 00, 40, 00, a checksum and F7.
    // The checksum is the sum of the manufacturer id, the model id and 0x40, cut to its low seven
    // bits. For ids 0x30 and 0x50 it would be (0x30 + 0x50 + 0x40) & 0x7F = 0xC0 & 0x7F = 0x40.
    const std::vector<juce::uint8> expected { 0xF0, m.manufacturerId, m.modelId, 0x00, 0x40, 0x00,
                                              static_cast<juce::uint8> ((m.manufacturerId + m.modelId + 0x40) & 0x7F), 0xF7 };
    ASSERT_EQ (synth.getReceived (Sysex::Command::requestInfo).size(), 1u);
    EXPECT_EQ (synth.getReceived (Sysex::Command::requestInfo).front(), expected);
    // The reply's text reaches the device: the info-changed flag is set, and getDeviceInfo returns
    // the synth's text unchanged.
    EXPECT_TRUE (device->takeInfoChanged());
    EXPECT_EQ (device->getDeviceInfo(), "TV 3.10 X042");
}

TEST_F (ConnectedDeviceTest, NameListFromTheSynth)
{
    // entriesPerPart sets how many names the synth puts into each reply part. The faults apply to
    // the name list request, and applied says whether the device's slot table should take the
    // list.
    struct Case
    {
        const char* what;
        int entriesPerPart;
        std::vector<EmulatedSynth::Fault> faults;
        bool applied;
    };
    // Over 360 slots, 120 entries per part gives three parts, 360 gives one, and 7 gives 52 parts,
    // the last holding 360 - 51 * 7 = 3 entries. A list restarted by a second part 1 is still
    // taken. A list missing its last part, or one never answered, is not taken.
    const Case cases[] = {
        { "three parts", 120, {}, true },
        { "one part", 360, {}, true },
        { "52 parts of 7 entries", 7, {}, true },
        { "restarted by a second part 1", 120, { EmulatedSynth::Fault::restartedNameList() }, true },
        { "last part missing", 120, { EmulatedSynth::Fault::partialNameList() }, false },
        { "no answer", 120, { EmulatedSynth::Fault::silent (1) }, false },
    };

    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The round number in each name makes any name left over from an earlier round fail the
        // comparison below.
        const auto prefix = "Round " + juce::String (++round) + " slot ";
        // The synth's slots and the device's table are both cleared, so a list that is not applied
        // leaves every entry with an empty name and category -1.
        synth.clearAllSlots();
        device->getSlotTable().clearAll();
        // Every third slot from 1 gets a preset, that is 1, 4, ..., 358, which makes 120 presets,
        // each with category slot % 19. Slot 40, for example, gets category 40 % 19 = 2.
        for (int slot = 1; slot <= 360; slot += 3)
            synth.setPreset (slot, makePresetDump (model, prefix + juce::String (slot), 1, slot % 19));
        synth.setNameListEntriesPerPart (c.entriesPerPart);
        for (const auto& f : c.faults)
            synth.injectFault (Sysex::Command::requestNameList, f);

        device->requestNameList (model.slotCount);
        ASSERT_TRUE (synth.waitUntilIdle());

        // takeSlotsChanged reports the change once and then clears it, so the second call is false
        // in every case.
        EXPECT_EQ (device->takeSlotsChanged(), c.applied);
        EXPECT_FALSE (device->takeSlotsChanged());
        const auto slots = device->getSlotTable().getSlots();
        for (int slot = 1; slot <= 360; ++slot)
        {
            // Slot 4 expects Round n slot 4 with category 4. Slot 5 expects an empty name and -1,
            // and so does every slot when the list was not applied.
            const bool named = c.applied && slot % 3 == 1;
            ASSERT_EQ (slots[slot - 1].name, named ? prefix + juce::String (slot) : juce::String()) << slot;
            ASSERT_EQ (slots[slot - 1].category, named ? slot % 19 : -1) << slot;
        }
    }

    // Records are not cleared in the loop, so requests from all rounds pile up here; only the
    // first one's bytes are compared.
    const auto requests = synth.getReceived (Sysex::Command::requestNameList);
    ASSERT_FALSE (requests.empty());
    EXPECT_EQ (requests.front(), bytesOf (buildRequest (model, Sysex::Command::requestNameList, { 0x00, 0x00, 0x02, 0x67 })));
}

//==============================================================================
TEST_F (ConnectedDeviceTest, StoresAMultiPartPresetPartByPart)
{
    // A dump of three parts with category 2, to be written to slot 42.
    const auto dump = makePresetDump (model, "Glass Choir", 3, 2, 150, 9);

    EXPECT_TRUE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 42, t); }));

    // Each part goes out as its own store message, in the dump's order, and every one is addressed
    // to slot 42.
    const auto stores = synth.getReceived (Sysex::Command::storePart);
    ASSERT_EQ (stores.size(), 3u);
    for (size_t i = 0; i < stores.size(); ++i)
        EXPECT_EQ (stores[i], bytesOf (buildStoreMessage (model, dump[i], 42))) << i;
    EXPECT_EQ (synth.getPreset (42), dump);
    EXPECT_EQ (synth.getPresetName (42), "Glass Choir");

    // The synth's only output is one ack per part, each with status bytes 00 00.
    const auto accepted = bytesOf (buildRequest (model, Sysex::Command::ack, { 0x00, 0x00 }));
    EXPECT_EQ (synth.getSent(), std::vector<Sysex::Message> (3, accepted));
}

TEST_F (ConnectedDeviceTest, StoreOfAnInvalidDumpSendsNothing)
{
    // Swapping the two parts puts part 2 first. Both this dump and an empty one are turned down
    // before any store message is sent.
    auto dump = makePresetDump (model, "Broken", 2, 2);
    std::swap (dump[0], dump[1]);

    EXPECT_FALSE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 5, t); }));
    EXPECT_FALSE (runJob ([&] (juce::Thread& t) { return device->storePresetDump ({}, 5, t); }));
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_EQ (synth.countReceived (Sysex::Command::storePart), 0);
}

TEST_F (ConnectedDeviceTest, RefusalsAreResentAtMostThreeTimes)
{
    // refusals is how many store messages the synth refuses with the given status, and sends is
    // how many copies of the first part the device should send. A status of 0x80, whose second
    // status byte is 00, still counts as a refusal.
    struct Case { int refusals; int status; bool stored; int sends; };
    const Case cases[] = {
        { 0, 1, true, 1 },
        { 2, 1, true, 3 },
        { 2, 0x80, true, 3 },   // status bytes 01 00
        { 2, 0x3FFF, true, 3 }, // status bytes 7F 7F
        { 3, 1, false, 3 },
        { 5, 0x80, false, 3 },
    };
    const auto dump = makePresetDump (model, "Two Parts", 2, 3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.refusals) + " refusals of status " + juce::String (c.status));
        synth.clearFaults();
        synth.clearRecords();
        synth.clearAllSlots();
        synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::refuse (c.refusals, c.status));

        EXPECT_EQ (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 100, t); }), c.stored);

        // The first part takes the refusals; the second goes out only after it was stored.
        const auto stores = synth.getReceived (Sysex::Command::storePart);
        // Two refusals followed by a success give three sends of part 1 plus one of part 2, four
        // messages. Three or more refusals give exactly three sends and no part 2.
        ASSERT_EQ (stores.size(), static_cast<size_t> (c.sends + (c.stored ? 1 : 0)));
        for (int i = 0; i < c.sends; ++i)
            EXPECT_EQ (stores[static_cast<size_t> (i)], bytesOf (buildStoreMessage (model, dump[0], 100)));
        EXPECT_EQ (synth.getPreset (100) == dump, c.stored);
    }
}

TEST_F (ConnectedDeviceTest, DeletesASlot)
{
    synth.setPreset (129, makePresetDump (model, "Doomed", 2, 1));

    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (129, t); }));

    EXPECT_TRUE (synth.isSlotFree (129));
    const auto deletes = synth.getReceived (Sysex::Command::deleteSlot);
    ASSERT_EQ (deletes.size(), 1u);
    // Slot 129 goes out as 01 00: two seven-bit bytes, high byte first, holding 129 - 1 = 128.
    EXPECT_EQ (deletes.front(), bytesOf (buildRequest (model, Sysex::Command::deleteSlot, { 0x01, 0x00 })));

    // Records are not cleared, so the count of 4 is the first delete plus three refused sends of
    // the second delete.
    synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3));
    EXPECT_FALSE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (129, t); }));
    EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 4);
}

//==============================================================================
TEST_F (ConnectedDeviceTest, FetchedDumpEqualsTheSynthsDump)
{
    synth.fillWithPresets();
    // The slots include 128 and 129, which sit on either side of the change in the high slot byte,
    // along with the first and last slots, 1 and 360.
    for (int slot : { 1, 2, 3, 128, 129, 360 })
    {
        SCOPED_TRACE (slot);
        synth.clearRecords();
        const auto dump = runJob ([&] (juce::Thread& t) { return device->requestPresetDump (slot, t); });
        EXPECT_EQ (dump, synth.getPreset (slot));
        // Each fetch sends exactly one request, and it carries encodeSlot's two bytes.
        const auto requests = synth.getReceived (Sysex::Command::requestDump);
        ASSERT_EQ (requests.size(), 1u);
        const auto s = encodeSlot (slot);
        EXPECT_EQ (requests.front(), bytesOf (buildRequest (model, Sysex::Command::requestDump, { s[0], s[1] })));
    }
}

TEST_F (ConnectedDeviceTest, FaultyDumpRepliesGiveNothing)
{
    synth.fillWithPresets();
    // slot picks a preset with the part count the fault needs: slot 2 has three parts and slot 3
    // has one. fetched says whether the dump should still arrive whole.
    struct Case { const char* what; EmulatedSynth::Fault fault; int slot; bool fetched; };
    const Case cases[] = {
        { "a part missing", EmulatedSynth::Fault::invalidDump(), 2, false },  // three parts
        { "a lone part 2 of 2", EmulatedSynth::Fault::invalidDump(), 3, false }, // one part
        { "first part too short", EmulatedSynth::Fault::truncatedDump(), 3, false },
        { "first part too short of three", EmulatedSynth::Fault::truncatedDump(), 2, false },
        { "late answer", EmulatedSynth::Fault::delay (300, 1), 4, true },
        { "slow parts", EmulatedSynth::Fault::slowParts (50, 1), 5, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh device each time: a lone last part looks like the tail of a
        // dump sent unasked, so that device still waits for a reply it may owe.
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
        synth.injectFault (Sysex::Command::requestDump, c.fault);
        const auto start = nowMs();
        const auto dump = runJob ([&] (juce::Thread& t) { return device->requestPresetDump (c.slot, t); });
        // Every case ending within 2500 ms shows that a faulty reply ends the wait early, and that
        // a late or slowly paced reply is taken as soon as it completes.
        EXPECT_LT (nowMs() - start, 2500.0) << "less than the 3000 ms of a wait that nothing ended";
        EXPECT_EQ (dump.empty(), ! c.fetched);
        if (c.fetched)
        {
            EXPECT_EQ (dump, synth.getPreset (c.slot));
        }
    }
}

TEST_F (ConnectedDeviceTest, DumpHeardBeforeTheRequestIsNotTakenForIt)
{
    synth.fillWithPresets();
    synth.setPreset (200, makePresetDump (model, "Two parts", 2, 1, 40, 200));
    // Slot 3's preset has one part, so the invalidDump fault below turns its reply into a lone
    // part 2 of 2 that could otherwise close slot 200's unfinished two-part dump.
    ASSERT_EQ (synth.getPreset (3).size(), 1u);

    // A whole dump the synth sent on its own.
    synth.sendUnsolicitedDump (200);
    ASSERT_TRUE (synth.waitUntilIdle());
    // A complete unasked dump heard earlier does not answer the later fetch; the fetch returns
    // slot 3's own dump.
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (3, t); }), synth.getPreset (3));

    // One that came with the reply to another request.
    synth.injectFault (Sysex::Command::requestInfo, EmulatedSynth::Fault::unsolicitedDump (200));
    // This time slot 200's unasked dump comes along with the info reply, and the info is still
    // taken.
    device->requestDeviceInfo();
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (device->takeInfoChanged());
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (4, t); }), synth.getPreset (4));

    // An unfinished one must not be completed by a reply that lacks its own part 1.
    synth.sendUnsolicited (synth.getPreset (200).front());
    ASSERT_TRUE (synth.waitUntilIdle());
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::invalidDump()); // a lone "part 2 of 2"
    // The fetch must return empty, because the lone part 2 of 2 is not joined to the part 1 of
    // slot 200 that was heard before the request.
    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (3, t); }).empty());
}

//==============================================================================
TEST_F (ConnectedDeviceTest, ExitFlagEndsAWaitWithinOneSlice)
{
    // Deletes are never answered, so the job stays in its wait until it is stopped.
    synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent());
    auto result = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (7, t); });
    // Stopping only after the synth has the delete makes sure the job is inside its wait and not
    // still before its send.
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));

    // stopJob sets the exit flag without waking the wait.
    const auto start = nowMs();
    device->stopJob();
    // A 1000 ms bound stays well below the 3000 ms wait, so the stop was noticed during the wait
    // and not at its end.
    EXPECT_LT (nowMs() - start, 250.0 + 750.0) << "a slice, and far less than the whole wait";
    EXPECT_FALSE (result.get());
    // Only one delete arrives, so the stop also keeps the request from being resent.
    EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 1);
}

TEST_F (ConnectedDeviceTest, DisconnectEndsAWaitAtOnce)
{
    // wait runs one kind of waiting call: a delete waits for an acknowledgement and a fetch waits
    // for a dump, and each reports success through its own result.
    struct Case { const char* what; juce::uint8 command; std::function<bool (MidiDevice&, juce::Thread&)> wait; };
    const Case cases[] = {
        { "acknowledgement", Sysex::Command::deleteSlot, [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (7, t); } },
        { "dump", Sysex::Command::requestDump, [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (7, t).empty(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reconnects at the start of each case, because the case before closed the ports.
        ASSERT_TRUE (device->connectPorts());
        synth.clearRecords();
        // silent (1) drops the one request, so the job waits until the ports close.
        synth.injectFault (c.command, EmulatedSynth::Fault::silent (1));
        auto result = startJob ([&] (juce::Thread& t) { return c.wait (*device, t); });
        ASSERT_TRUE (synth.waitForReceived (c.command, 1));

        const auto start = nowMs();
        device->disconnectPorts();
        // patientWaitMs only guards against a hang; atOnceMs is the real bound on how soon closing
        // the ports ends the wait.
        ASSERT_EQ (result.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);
        EXPECT_LT (nowMs() - start, atOnceMs);
        EXPECT_FALSE (result.get());
        EXPECT_EQ (synth.countReceived (c.command), 1);
    }
}

TEST_F (ConnectedDeviceTest, UnplugDuringAStoreEndsItAtOnce)
{
    // Stands in for the editor, which notices a vanished port in the lists and closes the device's ports.
    ports.setPortsChangedCallback ([this]
    {
        // Closes the device's ports only once its output is missing from the list of outputs; the
        // null check covers any moment when there is no device.
        if (device != nullptr && ! isListed (ports.getAvailableOutputs(), device->getDescriptor().outputIdentifier))
            device->disconnectPorts();
    });
    // The synth unplugs itself on the first store part it receives, so that part gets no answer.
    synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::unplug());
    const auto dump = makePresetDump (model, "Unplugged", 2, 1);

    const auto start = nowMs();
    EXPECT_FALSE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 3, t); }));
    EXPECT_LT (nowMs() - start, 1500.0) << "half the 3000 ms of a wait that nothing ended";
    // The job may end while the synth's thread is still in the callback above.
    ASSERT_TRUE (synth.waitUntilIdle());

    EXPECT_FALSE (synth.isPluggedIn());
    EXPECT_FALSE (device->isConnected());
    EXPECT_FALSE (isListed (ports.getAvailableInputs(), synth.getInputPort().identifier));
    // Only the first part arrived and slot 3 stayed free: the job neither resent that part nor
    // went on to part 2.
    EXPECT_EQ (synth.countReceived (Sysex::Command::storePart), 1);
    EXPECT_TRUE (synth.isSlotFree (3));
    // Cleared so that no later port change runs a callback that captures this test.
    ports.setPortsChangedCallback ({});
}

TEST_F (ConnectedDeviceTest, SendsToAnUnpluggedDeviceAreDropped)
{
    // Unplugging alone leaves the device's ports open; the send is dropped, so nothing arrives and
    // the info flag stays unset.
    ports.unplug (synth);
    EXPECT_TRUE (device->isConnected()); // the ports do not tell; the editor's lists do
    device->requestDeviceInfo();
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (synth.getReceived().empty());
    EXPECT_FALSE (device->takeInfoChanged());
}

//==============================================================================
// The ports close before any member goes, so a reply on its way reaches nothing
// (the sanitizer runs would see a callback into a destroyed device).
TEST_F (ConnectedDeviceTest, DestroyingTheDeviceWhileRepliesArriveIsSafe)
{
    synth.fillWithPresets();
    synth.setNameListEntriesPerPart (1); // grows to 3: a list of 120 parts
    // slowParts (1, 1) paces the parts, and waiting for ten sent parts makes the reset land while
    // replies are still coming in.
    synth.injectFault (Sysex::Command::requestNameList, EmulatedSynth::Fault::slowParts (1, 1));
    device->requestNameList (model.slotCount);
    ASSERT_TRUE (waitUntil ([this] { return synth.getSent().size() >= 10; }));

    // Resetting the device closes both of its ports, yet the synth still finishes sending all 120
    // parts afterwards.
    device.reset();
    EXPECT_EQ (ports.getOpenInputCount(), 0);
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_EQ (synth.getSent().size(), 120u);
}

// The waiting operations send nothing once their thread was told to exit.
TEST_F (ConnectedDeviceTest, NothingIsSentOnceTheExitFlagIsSet)
{
    // Two parts with category 1; this dump must never leave the device.
    const auto dump = makePresetDump (model, "Never", 2, 1);
    struct Case { const char* what; juce::uint8 command; std::function<bool (MidiDevice&, juce::Thread&)> run; };
    const Case cases[] = {
        { "fetch", Sysex::Command::requestDump, [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (5, t).empty(); } },
        { "store", Sysex::Command::storePart, [&] (MidiDevice& d, juce::Thread& t) { return d.storePresetDump (dump, 5, t); } },
        { "delete", Sysex::Command::deleteSlot, [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (5, t); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_FALSE (runJob ([&] (juce::Thread& t)
        {
            // The flag is set on the job's own thread before the call, so each operation starts
            // already told to exit; each must return false without sending its command.
            t.signalThreadShouldExit();
            return c.run (*device, t);
        }));
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (c.command), 0);
    }
}

namespace
{
// Counts each call to wakeAllWaits before passing it on. wakes is atomic, so a read on the test
// thread is well-defined even when the call came from another thread.
class WakeCountingDevice : public TolvaneDevice
{
public:
    using TolvaneDevice::TolvaneDevice;
    void wakeAllWaits() override
    {
        ++wakes;
        TolvaneDevice::wakeAllWaits();
    }
    std::atomic<int> wakes { 0 };
};
} // namespace

TEST (DeviceConnection, ClosingClosedPortsStillWakesTheWaits)
{
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install (ports);
    EmulatedSynth synth (getSupportedModels()[0].descriptor);
    ports.plugIn (synth);
    WakeCountingDevice device (synth.describe());

    // The device was never connected, yet each disconnectPorts calls wakeAllWaits once, so the
    // count is 1 after the first pass and 2 after the second.
    for (int closes = 1; closes <= 2; ++closes)
    {
        device.disconnectPorts();
        EXPECT_EQ (device.wakes.load(), closes);
        EXPECT_FALSE (device.isConnected());
        EXPECT_EQ (ports.getOpenOutputCount(), 0);
        EXPECT_EQ (ports.getOpenInputCount(), 0);
    }
}

// Replies as a real USB device may deliver them: in pieces, late, or with a
// dump the device sent on its own in between.
TEST_F (ConnectedDeviceTest, RepliesInPiecesOrMixedWithUnaskedDumpsStillServe)
{
    synth.fillWithPresets();
    const auto dump = makePresetDump (model, "Split Store", 3, 2, 120, 4);

    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::splitReplies (16, 1, 1));
    // A fetch whose reply comes in pieces still equals slot 2's dump.
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (2, t); }), synth.getPreset (2));

    // The store's answers come in pieces, and two unasked dumps of slot 2 are tied to store
    // messages; the three-part store to slot 40 must still succeed.
    synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::splitReplies (3, 1, 1));
    synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::unsolicitedDump (2, 1, 1, 50));
    synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::unsolicitedDump (2, 1, 2, 50));
    EXPECT_TRUE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 40, t); }));
    EXPECT_EQ (synth.getPreset (40), dump);

    // None of the dumps heard meanwhile passes for the next fetch's reply.
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (40, t); }), dump);

    synth.injectFault (Sysex::Command::requestNameList, EmulatedSynth::Fault::splitReplies (500, 0, 1));
    device->requestNameList (model.slotCount);
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (device->takeSlotsChanged());
    // The split name list is still applied: slot 40 sits at index 39 and carries the stored name.
    EXPECT_EQ (device->getSlotTable().getSlots()[39].name, "Split Store");
}

//==============================================================================
// The few tests that prove the time limits wait in real time. A wait may end
// late on a loaded machine or a sanitizer build, so the limits above each
// time leave room, yet stay short of one wait more.

// A message lost on its way costs its request one wait and the next request
// one question: the resend is taken, and the rest goes out as usual, with
// nothing between a store's parts.
TEST_F (ConnectedDeviceTest, ALostSendCostsOneWait)
{
    synth.fillWithPresets();
    const auto dump = makePresetDump (model, "Three Parts", 3, 2, 90, 31);
    using namespace Sysex::Command;

    struct Case
    {
        const char* what;
        juce::uint8 command;
        std::function<bool (MidiDevice&, juce::Thread&)> run;
        std::function<bool()> done;
        // commands lists what the synth must receive, in order, so that nothing else goes out
        // between the lost message and its resend.
        std::vector<int> commands;
    };
    const Case cases[] = {
        { "delete", deleteSlot, [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (8, t); },
          [this] { return synth.isSlotFree (8); }, { deleteSlot, deleteSlot } },
        { "last part of a store of three", storePart, [&] (MidiDevice& d, juce::Thread& t) { return d.storePresetDump (dump, 9, t); },
          [&] { return synth.getPreset (9) == dump; }, { storePart, storePart, storePart, storePart } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Nothing owed from the case before.
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
        synth.clearRecords();
        if (c.command == storePart)
            synth.injectFault (c.command, EmulatedSynth::Fault::answer (2));
        synth.injectFault (c.command, EmulatedSynth::Fault::silent (1));

        const auto start = nowMs();
        EXPECT_TRUE (runJob ([&] (juce::Thread& t) { return c.run (*device, t); }));
        const auto elapsed = nowMs() - start;
        // The job takes at least one 3000 ms wait, less 50 ms of timer slack, and stays under the
        // time a second wait would add.
        EXPECT_GE (elapsed, 3000.0 - 50.0);
        EXPECT_LT (elapsed, 3000.0 + 2000.0);
        EXPECT_TRUE (c.done());
        // For the delete, this is the lost send and its resend; for the store, three parts plus
        // the third part's resend, four in all.
        EXPECT_EQ (commandsReceived (synth), c.commands);
    }
}

// Two answers may come while the job is not looking: a success followed at
// once by a refusal still says that the device took the message.
TEST_F (ConnectedDeviceTest, ASuccessHeardTogetherWithARefusalIsNotLost)
{
    const auto output = synth.getOutputPort().identifier;
    synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent());
    // The resend, after the first send's wait ran out, stays in the driver.
    synth.setReceivedHook ([this, output] (const EmulatedSynth::Message&) { ports.setSendsStall (output, true); });
    auto result = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
    ASSERT_TRUE (ports.waitForStalledSends (output, 1, patientWaitMs));

    // The first send answered late, and taken, then a refusal, while the resend is on its way.
    const auto input = synth.getInputPort().identifier;
    // These two replies go straight to the device's input: status 00 00 for a success, then 00 01
    // for a refusal.
    ports.deliver (input, buildRequest (model, Sysex::Command::ack, { 0x00, 0x00 }));
    ports.deliver (input, buildRequest (model, Sysex::Command::ack, { 0x00, 0x01 }));
    synth.setReceivedHook ({});
    ports.setSendsStall (output, false);

    // The job succeeds, so the refusal heard after the success did not overwrite it.
    EXPECT_TRUE (result.get());
    ASSERT_TRUE (synth.waitUntilIdle());
    // Two deletes arrive: the first send and the resend freed when the stall ends.
    EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 2);
}

TEST_F (ConnectedDeviceTest, SilentDeviceFailsAfterThreeSendsAndAboutNineSeconds)
{
    const auto dump = makePresetDump (model, "Unheard", 2, 1);
    struct Case { const char* what; juce::uint8 command; std::function<bool (MidiDevice&, juce::Thread&)> run; };
    const Case cases[] = {
        { "delete", Sysex::Command::deleteSlot, [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (9, t); } },
        // The first part's three sends; the second part never goes out.
        { "store", Sysex::Command::storePart, [&] (MidiDevice& d, juce::Thread& t) { return d.storePresetDump (dump, 9, t); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh device for each case, so nothing owed from the case before delays this case's
        // first send.
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
        synth.clearFaults();
        synth.clearRecords();
        // Everything the device might send is silenced: the command under test, deletes for the
        // second phase, and info requests, of which none may be sent at all.
        synth.injectFault (c.command, EmulatedSynth::Fault::silent());
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent());
        synth.injectFault (Sysex::Command::requestInfo, EmulatedSynth::Fault::silent());

        auto start = nowMs();
        EXPECT_FALSE (runJob ([&] (juce::Thread& t) { return c.run (*device, t); }));
        auto elapsed = nowMs() - start;
        // Three sends, each followed by a full 3000 ms wait, take about 9000 ms.
        EXPECT_GE (elapsed, 9000.0 - 50.0);
        EXPECT_LT (elapsed, 9000.0 + 2000.0);
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (c.command), 3);

        // The next request goes out only once the device can no longer answer
        // the three sends: one tolerance after each, in turn, the last 15 s
        // after the first. It asks nothing meanwhile, then fails as they did.
        start = nowMs();
        EXPECT_FALSE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (10, t); }));
        elapsed = nowMs() - start;
        // About 6000 ms go to waiting for owed answers (15000 ms after the first send, less the
        // 9000 ms already spent), then 9000 ms to the delete's own three failing sends, 15000 ms
        // in all.
        EXPECT_GE (elapsed, (15000.0 - 9000.0) + 9000.0 - 100.0);
        EXPECT_LT (elapsed, (15000.0 - 9000.0) + 9000.0 + 2500.0);
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (Sysex::Command::requestInfo), 0);
        // The record holds three of the command under test and three deletes, and nothing else.
        EXPECT_EQ (synth.getReceived().size(), 3u + 3u);
    }
}

TEST_F (ConnectedDeviceTest, SilentDumpRequestFailsAfterOneWaitOfThreeSeconds)
{
    // The one request goes unanswered, so the fetch ends empty after a single wait and is never
    // sent again.
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::silent (1));
    const auto start = nowMs();
    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (9, t); }).empty());
    const auto elapsed = nowMs() - start;
    EXPECT_GE (elapsed, 3000.0 - 50.0);
    EXPECT_LT (elapsed, 3000.0 + 1500.0);
    EXPECT_EQ (synth.countReceived (Sysex::Command::requestDump), 1);
}

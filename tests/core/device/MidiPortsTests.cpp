/*
 * Tests the MIDI port layer and the synth emulator other tests run against. MidiPorts::getCurrent
 * supplies the active port set, and ScopedInstall puts a VirtualMidiPorts in its place for the
 * life of a scope. VirtualMidiPorts records what is sent to its outputs and hands fed messages to
 * inputs that have been started. An EmulatedSynth is plugged into a VirtualMidiPorts and reached
 * by opening its output port. After waitUntilIdle, its records of received, sent, malformed and
 * refused messages are compared with tables of cases, and the last tests also check its framing,
 * slot and checksum helpers.
 */
#include "core/MidiPorts.h"
#include "core/SupportedModels.h"
#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>

TEST (MidiPorts, ScopedInstallReplacesTheCurrentPortsAndRestoresThem)
{
    // Captured before any install, so the last check shows the nesting unwinds all the way back to
    // the system ports.
    auto* system = &MidiPorts::getCurrent();
    {
        VirtualMidiPorts outer;
        MidiPorts::ScopedInstall installOuter (outer);
        EXPECT_EQ (&MidiPorts::getCurrent(), &outer);
        {
            VirtualMidiPorts inner;
            MidiPorts::ScopedInstall installInner (inner);
            EXPECT_EQ (&MidiPorts::getCurrent(), &inner);
        }
        // Leaving the inner scope restores the outer set, not the system one, so installs nest
        // like a stack.
        EXPECT_EQ (&MidiPorts::getCurrent(), &outer);
    }
    EXPECT_EQ (&MidiPorts::getCurrent(), system);
}

TEST (MidiPorts, SystemPortsRefuseAnUnknownIdentifier)
{
    // openInput needs a callback even when the port is expected not to open, so this one drops
    // everything.
    struct Silent : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    } callback;
    auto& system = MidiPorts::getCurrent();
    // Uses the real system ports and relies on no device having this identifier.
    EXPECT_EQ (system.openOutput ("no such port"), nullptr);
    EXPECT_EQ (system.openInput ("no such port", callback), nullptr);
}

//==============================================================================
TEST (EmulatedSynthPorts, LookLikeUsbPortsOfTheirModel)
{
    for (const auto& entry : getSupportedModels())
    {
        const auto& model = entry.descriptor;
        SCOPED_TRACE (model.name);
        // The expected vendor and product fragment, with the model's product id appended after a
        // fixed "000".
        const auto pid = "vid_1209&pid_000" + juce::String (model.usbProductId);

        EmulatedSynth first (model);
        // The second argument numbers the instance: instance 2 gets the "2- " name prefix checked
        // below, while the first keeps the bare model name.
        EmulatedSynth second (model, 2);
        for (const auto& port : { first.getOutputPort(), first.getInputPort(), second.getOutputPort(), second.getInputPort() })
        {
            EXPECT_TRUE (port.identifier.contains (pid)) << port.identifier;
            EXPECT_TRUE (port.identifier.startsWith ("\\\\?\\usb#")) << port.identifier;
            EXPECT_TRUE (port.name.contains (model.modelName)) << port.name;
        }
        EXPECT_EQ (first.getOutputPort().name, model.modelName);
        EXPECT_EQ (second.getOutputPort().name, "2- " + model.modelName);
        EXPECT_NE (first.getOutputPort().identifier, first.getInputPort().identifier);
        EXPECT_NE (first.getOutputPort().identifier, second.getOutputPort().identifier);

        // describe reports the synth as discovery would see it, and uses the output identifier as
        // the device key.
        const auto found = first.describe();
        EXPECT_EQ (found.outputIdentifier, first.getOutputPort().identifier);
        EXPECT_EQ (found.inputIdentifier, first.getInputPort().identifier);
        EXPECT_EQ (found.deviceKey, found.outputIdentifier);
        EXPECT_EQ (found.name, model.name);
    }
}

TEST (EmulatedSynthPorts, PlugInAndUnplugChangeTheLists)
{
    const auto models = getSupportedModels();
    VirtualMidiPorts ports;
    // Needs at least two supported models, so that two distinct devices are plugged in.
    EmulatedSynth tolvane (models[0].descriptor);
    EmulatedSynth lusko (models[1].descriptor);
    int changes = 0;
    ports.setPortsChangedCallback ([&] { ++changes; });

    ports.addOutput ({ "Midi Through Port-0", "14:0" });
    ports.plugIn (tolvane);
    ports.plugIn (lusko);
    ports.plugIn (lusko); // already in
    // Three changes: one for the added output and one for each distinct synth, while the repeated
    // plugIn adds none.
    EXPECT_EQ (changes, 3);

    auto outputs = ports.getAvailableOutputs();
    // Outputs keep insertion order, with the through port first and then each synth in plug-in
    // order.
    ASSERT_EQ (outputs.size(), 3);
    EXPECT_EQ (outputs[1], tolvane.getOutputPort());
    EXPECT_EQ (outputs[2], lusko.getOutputPort());
    // Only the synths add inputs, so there are two.
    EXPECT_EQ (ports.getAvailableInputs().size(), 2);
    EXPECT_TRUE (tolvane.isPluggedIn());

    ports.unplug (tolvane);
    EXPECT_FALSE (tolvane.isPluggedIn());
    outputs = ports.getAvailableOutputs();
    ASSERT_EQ (outputs.size(), 2);
    EXPECT_EQ (outputs[1], lusko.getOutputPort());
    EXPECT_EQ (ports.getAvailableInputs().size(), 1);

    ports.removePort ("14:0");
    EXPECT_EQ (ports.getAvailableOutputs().size(), 1);
    // The callback holds changes by reference, and changes is destroyed before the synths and
    // ports, so the callback is cleared here to keep later list changes from reaching it.
    ports.setPortsChangedCallback ({});
}

TEST (EmulatedSynthPorts, BarePortsKeepWhatIsSentAndDeliverWhatIsFed)
{
    // Keeps every message the input hands over, in arrival order.
    struct Recorder : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override { heard.add (m); }
        juce::Array<juce::MidiMessage> heard;
    } recorder;

    VirtualMidiPorts ports;
    ports.addOutput ({ "Other Synth", "out-1" });
    ports.addInput ({ "Other Synth", "in-1" });

    auto output = ports.openOutput ("out-1");
    auto input = ports.openInput ("in-1", recorder);
    ASSERT_NE (output, nullptr);
    ASSERT_NE (input, nullptr);
    // An unknown identifier yields null.
    EXPECT_EQ (ports.openOutput ("missing"), nullptr);

    output->sendMessageNow (juce::MidiMessage::noteOn (1, 60, 0.5f));
    ASSERT_EQ (ports.getMessagesSentTo ("out-1").size(), 1u);
    // A note-on on channel 1 has status byte 0x90, and the port records raw bytes, so index 0 is
    // the status.
    EXPECT_EQ (ports.getMessagesSentTo ("out-1").front()[0], 0x90);

    // Deliveries before start and after stop are dropped, so only the note 60 fed while the input
    // was started is heard.
    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (recorder.heard.isEmpty()) << "delivered before start";
    input->start();
    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 60));
    input->stop();
    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 61));
    ASSERT_EQ (recorder.heard.size(), 1);
    EXPECT_EQ (recorder.heard[0].getNoteNumber(), 60);

    // Open counts follow the handles, and resetting both handles brings both counts to zero.
    EXPECT_EQ (ports.getOpenOutputCount(), 1);
    input.reset();
    output.reset();
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
    EXPECT_EQ (ports.getOpenInputCount(), 0);
}

TEST (EmulatedSynthChecks, RecordsAndIgnoresMalformedMessages)
{
    const auto model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    EmulatedSynth synth (model);
    ports.plugIn (synth);
    auto output = ports.openOutput (synth.getOutputPort().identifier);
    ASSERT_NE (output, nullptr);

    // A valid information request is the base case. Each variant changes one byte and recomputes
    // the checksum unless told not to, so that only the intended check fails.
    auto good = buildRequest (model, Sysex::Command::requestInfo, {});
    std::vector<juce::uint8> bytes (good.getRawData(), good.getRawData() + good.getRawDataSize());
    auto variant = [&] (size_t index, juce::uint8 value, bool fix)
    {
        auto b = bytes;
        b[index] = value;
        if (fix)
            fixChecksum (b);
        return b;
    };

    // frame, byte5 and checksum are the expected verdicts of the three checks the synth records
    // for each message.
    struct Case { const char* what; std::vector<juce::uint8> bytes; bool frame, byte5, checksum; };
    // Byte 6 is the checksum of this payload-free request. Byte 2 holds the model id and byte 3
    // the device id, and both fall under the frame check, while byte 5 has its own check. The
    // wrong-checksum case adds 1 to byte 6 and masks the result to 7 bits.
    const Case cases[] = {
        { "well formed", bytes, true, true, true },
        { "wrong checksum", variant (6, static_cast<juce::uint8> ((bytes[6] + 1) & 0x7F), false), true, true, false },
        { "byte 5 not zero", variant (5, 0x01, true), true, false, true },
        { "other device id", variant (3, 0x01, true), false, true, true },
        { "other model", variant (2, getSupportedModels()[1].descriptor.modelId, true), false, true, true },
    };
    for (const auto& c : cases)
        output->sendMessageNow (juce::MidiMessage (c.bytes.data(), static_cast<int> (c.bytes.size())));
    // The synth handles messages asynchronously, so its records are read only once it reports
    // idle.
    ASSERT_TRUE (synth.waitUntilIdle());

    const auto received = synth.getReceived();
    ASSERT_EQ (received.size(), std::size (cases));
    for (size_t i = 0; i < received.size(); ++i)
    {
        SCOPED_TRACE (cases[i].what);
        EXPECT_EQ (received[i].bytes, cases[i].bytes);
        EXPECT_EQ (received[i].frameOk, cases[i].frame);
        EXPECT_EQ (received[i].byte5Ok, cases[i].byte5);
        EXPECT_EQ (received[i].checksumOk, cases[i].checksum);
    }
    // Every case but the well-formed one counts as malformed, and malformed messages get no
    // answer.
    EXPECT_EQ (synth.getMalformed().size(), std::size (cases) - 1);
    EXPECT_EQ (synth.getSent().size(), 1u) << "only the well-formed request is answered";
}

// The emulator's own protocol code, checked against the protocol table.
TEST (EmulatedSynthChecks, OwnProtocolCodeFollowsTheTable)
{
    // Slots are 1-based and stored as slot-1 split into two 7-bit bytes. For example, 360 gives
    // 359 = 2*128 + 103, which is 0x02, 0x67, and 129 gives 128, which is 0x01, 0x00.
    struct SlotCase { int slot; juce::uint8 high, low; };
    for (const auto& c : { SlotCase { 1, 0x00, 0x00 }, SlotCase { 128, 0x00, 0x7F }, SlotCase { 129, 0x01, 0x00 },
                           SlotCase { 360, 0x02, 0x67 } })
    {
        SCOPED_TRACE (c.slot);
        const auto bytes = SynthProtocol::slotBytes (c.slot);
        EXPECT_EQ (bytes[0], c.high);
        EXPECT_EQ (bytes[1], c.low);
        EXPECT_EQ (SynthProtocol::slotFromBytes (c.high, c.low), c.slot);
    }
    // A high byte of 8 or a low byte above 7 bits yields no slot.
    EXPECT_FALSE (SynthProtocol::slotFromBytes (0x08, 0x00).has_value());
    EXPECT_FALSE (SynthProtocol::slotFromBytes (0x00, 0x80).has_value());

    // Bytes 1 to size-3 adding up to 0x1FF wrap to 0x7F.
    const SynthProtocol::Message wrapping { 0xF0, 0x7F, 0x7F, 0x7F, 0x7F, 0x03, 0x00, 0xF7 };
    EXPECT_EQ (SynthProtocol::checksumOf (wrapping), 0x7F);

    const auto model = getSupportedModels()[0].descriptor;
    // Expected layout: F0, manufacturer, model, 0x00, command, 0x00, payload, then a 7-bit
    // checksum of bytes 1 to size-3, then F7.
    const auto info = SynthProtocol::frame (model, 0x40, {});
    const SynthProtocol::Message expected { 0xF0, model.manufacturerId, model.modelId, 0x00, 0x40, 0x00,
                                            static_cast<juce::uint8> ((model.manufacturerId + model.modelId + 0x40) & 0x7F), 0xF7 };
    EXPECT_EQ (info, expected);
}

// What a real device would not accept is refused, answered as it would be,
// and kept in the record with its reason.
TEST (EmulatedSynthChecks, RefusesWhatARealDeviceWouldNot)
{
    const auto model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    EmulatedSynth synth (model);
    synth.fillWithPresets();
    ports.plugIn (synth);
    auto output = ports.openOutput (synth.getOutputPort().identifier);
    ASSERT_NE (output, nullptr);
    auto send = [&] (const SynthProtocol::Message& m)
    {
        output->sendMessageNow (juce::MidiMessage (m.data(), static_cast<int> (m.size())));
    };
    auto frame = [&] (juce::uint8 command, const std::vector<juce::uint8>& payload) { return SynthProtocol::frame (model, command, payload); };
    // The first message of a two-part preset dump provides the body copied into every store
    // request.
    const auto storeHead = makePresetDump (model, "Stored", 2, 1);
    auto store = [&] (int slot, int count, int number)
    {
        // Store payload: a zero byte, the 0-based slot, the part count and the part number,
        // followed by the dump message's bytes from index 8 up to but not including its checksum
        // and F7.
        std::vector<juce::uint8> payload { 0x00, static_cast<juce::uint8> (slot - 1), static_cast<juce::uint8> (count),
                                           static_cast<juce::uint8> (number) };
        for (size_t i = 8; i + 2 < storeHead[0].size(); ++i)
            payload.push_back (storeHead[0][i]);
        return frame (SynthProtocol::Command::storePart, payload);
    };

    struct Case
    {
        const char* what;
        std::vector<SynthProtocol::Message> messages; // the last one is judged
        bool refused;
        int answers;  // messages the synth sends for the last one
        // True when the expected acknowledgement carries a nonzero status in byte 6 or 7, which
        // marks a refusal.
        bool refusingAck;
    };
    // Refused requests get either no answer or, for delete and store, an ack with a nonzero
    // status. The full name list spans 0x00 0x00 to 0x02 0x67, which is slots 1 to 360, and takes
    // three messages.
    const Case cases[] = {
        { "information request", { frame (0x40, {}) }, false, 1, false },
        { "information request with a payload", { frame (0x40, { 0x00 }) }, true, 0, false },
        { "dump request of slot 360", { frame (0x12, { 0x02, 0x67 }) }, false, 1, false }, // a one-part dump
        { "dump request with a byte left over", { frame (0x12, { 0x00, 0x04, 0x00 }) }, true, 0, false },
        { "dump request with a byte missing", { frame (0x12, { 0x00 }) }, true, 0, false },
        { "dump request of slot 361", { frame (0x12, { 0x02, 0x68 }) }, true, 0, false },
        { "dump request whose high slot byte is 8", { frame (0x12, { 0x08, 0x00 }) }, true, 0, false },
        { "name list of every slot", { frame (0x20, { 0x00, 0x00, 0x02, 0x67 }) }, false, 3, false },
        { "name list from slot 2", { frame (0x20, { 0x00, 0x01, 0x02, 0x67 }) }, true, 0, false },
        { "name list with a byte left over", { frame (0x20, { 0x00, 0x00, 0x02, 0x67, 0x00 }) }, true, 0, false },
        { "delete of slot 129", { frame (0x14, { 0x01, 0x00 }) }, false, 1, false },
        { "delete with a byte left over", { frame (0x14, { 0x01, 0x00, 0x00 }) }, true, 1, true },
        { "store in two parts", { store (5, 2, 1), store (5, 2, 2) }, false, 1, false },
        { "store whose part count changes", { store (5, 2, 1), store (5, 3, 2) }, true, 1, true },
        { "store part 2 without part 1", { store (6, 2, 2) }, true, 1, true },
        { "store part numbered above its count", { store (6, 2, 3) }, true, 1, true },
        { "unknown command", { frame (0x55, {}) }, true, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& m : c.messages)
        {
            // Records are cleared before each message, so in multi-message cases only the last
            // message is judged, while earlier ones still set up state such as part 1 of a store.
            synth.clearRecords();
            send (m);
            ASSERT_TRUE (synth.waitUntilIdle());
        }

        const auto received = synth.getReceived();
        ASSERT_EQ (received.size(), 1u);
        EXPECT_TRUE (received[0].isWellFormed());
        EXPECT_EQ (received[0].isRefused(), c.refused) << received[0].refusal;
        EXPECT_EQ (synth.getRefused().size(), c.refused ? 1u : 0u);

        const auto sent = synth.getSent();
        ASSERT_EQ (sent.size(), static_cast<size_t> (c.answers));
        // Only an ack carries a status to check. Other single answers, such as a dump or the
        // information reply, have no refusal flag.
        if (c.answers == 1 && sent[0][4] == SynthProtocol::Command::ack)
        {
            EXPECT_EQ (sent[0][6] != 0 || sent[0][7] != 0, c.refusingAck);
        }
    }
}

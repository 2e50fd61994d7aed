#include "core/MidiPorts.h"
#include "core/SupportedModels.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>

TEST (MidiPorts, ScopedInstallReplacesTheCurrentPortsAndRestoresThem)
{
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
        EXPECT_EQ (&MidiPorts::getCurrent(), &outer);
    }
    EXPECT_EQ (&MidiPorts::getCurrent(), system);
}

TEST (MidiPorts, SystemPortsRefuseAnUnknownIdentifier)
{
    struct Silent : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}
    } callback;
    auto& system = MidiPorts::getCurrent();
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
        const auto pid = "vid_1209&pid_000" + juce::String (model.usbProductId);

        EmulatedSynth first (model);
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
    EmulatedSynth tolvane (models[0].descriptor);
    EmulatedSynth lusko (models[1].descriptor);
    int changes = 0;
    ports.setPortsChangedCallback ([&] { ++changes; });

    ports.addOutput ({ "Midi Through Port-0", "14:0" });
    ports.plugIn (tolvane);
    ports.plugIn (lusko);
    ports.plugIn (lusko); // already in
    EXPECT_EQ (changes, 3);

    auto outputs = ports.getAvailableOutputs();
    ASSERT_EQ (outputs.size(), 3);
    EXPECT_EQ (outputs[1], tolvane.getOutputPort());
    EXPECT_EQ (outputs[2], lusko.getOutputPort());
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
    ports.setPortsChangedCallback ({});
}

TEST (EmulatedSynthPorts, BarePortsKeepWhatIsSentAndDeliverWhatIsFed)
{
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
    EXPECT_EQ (ports.openOutput ("missing"), nullptr);

    output->sendMessageNow (juce::MidiMessage::noteOn (1, 60, 0.5f));
    ASSERT_EQ (ports.getMessagesSentTo ("out-1").size(), 1u);
    EXPECT_EQ (ports.getMessagesSentTo ("out-1").front()[0], 0x90);

    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 60));
    EXPECT_TRUE (recorder.heard.isEmpty()) << "delivered before start";
    input->start();
    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 60));
    input->stop();
    ports.deliver ("in-1", juce::MidiMessage::noteOff (1, 61));
    ASSERT_EQ (recorder.heard.size(), 1);
    EXPECT_EQ (recorder.heard[0].getNoteNumber(), 60);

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

    struct Case { const char* what; std::vector<juce::uint8> bytes; bool frame, byte5, checksum; };
    const Case cases[] = {
        { "well formed", bytes, true, true, true },
        { "wrong checksum", variant (6, static_cast<juce::uint8> ((bytes[6] + 1) & 0x7F), false), true, true, false },
        { "byte 5 not zero", variant (5, 0x01, true), true, false, true },
        { "other device id", variant (3, 0x01, true), false, true, true },
        { "other model", variant (2, getSupportedModels()[1].descriptor.modelId, true), false, true, true },
    };
    for (const auto& c : cases)
        output->sendMessageNow (juce::MidiMessage (c.bytes.data(), static_cast<int> (c.bytes.size())));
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
    EXPECT_EQ (synth.getMalformed().size(), std::size (cases) - 1);
    EXPECT_EQ (synth.getSent().size(), 1u) << "only the well-formed request is answered";
}

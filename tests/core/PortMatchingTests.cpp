/*
 * Tests port discovery. matchesPort decides whether one MIDI port belongs to a model, and
 * findModelPorts pairs matching outputs and inputs into device entries. findOtherUsbPorts lists
 * USB output/input pairs by name so one can be picked by hand. Helpers build port infos and
 * identifiers shaped like USB device paths. The last test runs the same rules over emulated synths
 * plugged into virtual ports, so the emulated devices are found the way real ones are.
 */
#include "core/PortMatching.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>

#include <iterator>

namespace
{
juce::MidiDeviceInfo port (const char* name, const char* identifier)
{
    return { name, identifier };
}

// Joins a fixed prefix, the vendor/product fragment, an instance tail and a fixed suffix. Changing
// only the tail gives distinct identifiers for ports of one vendor and product, as the two-device
// test needs.
juce::String usbId (const char* vidPid, const char* tail = "6&1a2b3c4d&0&0000")
{
    return juce::String ("\\\\?\\usb#") + vidPid + "#" + tail + "#{6994ad04-93ef-11d0-a3cc-00a0c9223196}";
}

const ModelEntry& tolvane()
{
    // The vector is static so the returned reference stays valid after the call. Index 0 of the
    // supported table is the model the tests call Tolvane.
    static const auto models = getSupportedModels();
    return models[0];
}

const ModelEntry& lusko()
{
    // Static for the same reason; index 1 is the model the tests call Lusko.
    static const auto models = getSupportedModels();
    return models[1];
}
} // namespace

TEST (PortMatching, MatchesUsbPortsByIdsAndNameAndOtherPortsByName)
{
    struct Case
    {
        const char* what;
        juce::String name;
        juce::String identifier;
        bool tolvaneMatches;
        bool luskoMatches;
    };
    // Ports with a USB identifier match only when the vendor and product fragments both match, in
    // either case, and the name contains the model name ignoring case. Other ports match only on
    // the exact model name, or that name followed by a dash and digits only. So a trailing lone
    // dash, a letter after the digits, a space, another case or extra words all fail.
    const Case cases[] = {
        { "usb ids and name", "Tolvane", usbId ("vid_1209&pid_0001"), true, false },
        { "upper-case ids, lower-case name", "2- tolvane midi", usbId ("VID_1209&PID_0001"), true, false },
        { "other model's product id", "Tolvane", usbId ("vid_1209&pid_0002"), false, false },
        { "right ids, name lacks model", "USB MIDI Device", usbId ("vid_1209&pid_0001"), false, false },
        { "other vendor", "Tolvane", usbId ("vid_1208&pid_0001"), false, false },
        { "second model", "Lusko", usbId ("vid_1209&pid_0002"), false, true },
        { "name only, exact", "Tolvane", "tolvane-virtual-out", true, false },
        { "name only, numbered", "Tolvane-2", "emulated:1", true, false },
        { "name only, many digits", "Lusko-123", "emulated:2", false, true },
        { "name only, dash alone", "Tolvane-", "emulated:3", false, false },
        { "name only, digit then letter", "Tolvane-2a", "emulated:4", false, false },
        { "name only, space and digit", "Tolvane 2", "emulated:5", false, false },
        { "name only, other case", "tolvane", "emulated:6", false, false },
        { "name only, longer name", "Tolvane MIDI", "emulated:7", false, false },
        { "name only, empty", "", "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::MidiDeviceInfo p { c.name, c.identifier };
        EXPECT_EQ (matchesPort (p, tolvane().descriptor), c.tolvaneMatches);
        EXPECT_EQ (matchesPort (p, lusko().descriptor), c.luskoMatches);
    }
}

TEST (PortMatching, UsbRuleWithoutModelNameNeedsOnlyTheIds)
{
    auto model = tolvane().descriptor;
    // With the model name emptied, the name check has nothing to require, so the vendor and
    // product fragments alone decide.
    model.modelName = {};
    EXPECT_TRUE (matchesPort (port ("USB MIDI Device", usbId ("vid_1209&pid_0001").toRawUTF8()), model));
    EXPECT_FALSE (matchesPort (port ("USB MIDI Device", usbId ("vid_1209&pid_0002").toRawUTF8()), model));
}

TEST (PortMatching, FindModelPortsPairsByPositionInModelOrder)
{
    // Holds a non-model port, and a second Tolvane output with no second Tolvane input to pair
    // with.
    const juce::Array<juce::MidiDeviceInfo> outputs {
        port ("Lusko", "lusko-out"),
        port ("Other synth", "other-out"),
        port ("Tolvane", "t-out-1"),
        port ("Tolvane-2", "t-out-2"),
    };
    const juce::Array<juce::MidiDeviceInfo> inputs {
        port ("Tolvane", "t-in-1"),
        port ("Lusko", "lusko-in"),
    };

    // The n-th matching output of a model pairs with the n-th matching input of that model, and an
    // output left without an input is dropped. Entries come in model-table order, not port order:
    // Lusko is listed first among outputs but comes second.
    const auto found = findModelPorts (getSupportedModels(), outputs, inputs);

    // Tolvane first (table order); its second output has no input and is dropped.
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].descriptor.modelName, "Tolvane");
    EXPECT_EQ (found[0].descriptor.outputIdentifier, "t-out-1");
    EXPECT_EQ (found[0].descriptor.inputIdentifier, "t-in-1");
    EXPECT_EQ (found[1].descriptor.modelName, "Lusko");
    EXPECT_EQ (found[1].descriptor.outputIdentifier, "lusko-out");
    EXPECT_EQ (found[1].descriptor.inputIdentifier, "lusko-in");

    for (const auto& entry : found)
    {
        // A found entry takes the model name as its display name, has an empty deviceKey and
        // carries a factory for the device.
        EXPECT_EQ (entry.descriptor.name, entry.descriptor.modelName);
        EXPECT_TRUE (entry.descriptor.deviceKey.isEmpty());
        EXPECT_NE (entry.createDevice, nullptr);
    }
}

TEST (PortMatching, FindModelPortsPairsTwoDevicesOfOneModel)
{
    // Two devices of one model told apart only by the instance tail. "2- Tolvane" still matches
    // because a USB port's name needs only to contain the model name.
    const juce::Array<juce::MidiDeviceInfo> outputs { port ("Tolvane", usbId ("vid_1209&pid_0001", "a").toRawUTF8()),
                                                      port ("2- Tolvane", usbId ("vid_1209&pid_0001", "b").toRawUTF8()) };
    const juce::Array<juce::MidiDeviceInfo> inputs { port ("Tolvane", usbId ("vid_1209&pid_0001", "c").toRawUTF8()),
                                                     port ("2- Tolvane", usbId ("vid_1209&pid_0001", "d").toRawUTF8()) };

    const auto found = findModelPorts (getSupportedModels(), outputs, inputs);
    ASSERT_EQ (found.size(), 2u);
    EXPECT_EQ (found[0].descriptor.outputIdentifier, outputs[0].identifier);
    EXPECT_EQ (found[0].descriptor.inputIdentifier, inputs[0].identifier);
    EXPECT_EQ (found[1].descriptor.outputIdentifier, outputs[1].identifier);
    EXPECT_EQ (found[1].descriptor.inputIdentifier, inputs[1].identifier);
}

TEST (PortMatching, EmptyListsFindNothing)
{
    // No pair can form when either list is empty, even if the other holds a matching port.
    EXPECT_TRUE (findModelPorts (getSupportedModels(), {}, {}).empty());
    EXPECT_TRUE (findOtherUsbPorts ({}, {}).empty());

    const juce::Array<juce::MidiDeviceInfo> one { port ("Tolvane", "x") };
    EXPECT_TRUE (findModelPorts (getSupportedModels(), one, {}).empty());
    EXPECT_TRUE (findModelPorts (getSupportedModels(), {}, one).empty());
}

TEST (PortMatching, OtherUsbPortsNeedAUniqueNameOnBothSides)
{
    const auto keyboardOut = port ("Keys", usbId ("vid_0a0b&pid_0c0d", "out").toRawUTF8());
    const auto keyboardIn = port ("Keys", usbId ("vid_0a0b&pid_0c0d", "in").toRawUTF8());

    struct Case
    {
        const char* what;
        juce::Array<juce::MidiDeviceInfo> outputs;
        juce::Array<juce::MidiDeviceInfo> inputs;
        size_t expected;
    };
    // A pair needs a USB output identifier and exactly one output and one input of that name. A
    // second port of the same name on either side, USB or not, makes the name ambiguous and drops
    // the pair. The input's identifier is never checked, and ports of supported models are listed
    // here too.
    const Case cases[] = {
        { "one pair", { keyboardOut }, { keyboardIn }, 1 },
        { "second output of that name", { keyboardOut, port ("Keys", usbId ("vid_0a0b&pid_0c0d", "out2").toRawUTF8()) }, { keyboardIn }, 0 },
        { "second input of that name", { keyboardOut }, { keyboardIn, port ("Keys", "in2") }, 0 },
        { "no input of that name", { keyboardOut }, { port ("Other", "in") }, 0 },
        { "output not usb", { port ("Keys", "alsa:1") }, { keyboardIn }, 0 },
        { "only the output's identifier is tested", { keyboardOut }, { port ("Keys", "alsa:2") }, 1 },
        { "supported models are listed too", { port ("Tolvane", usbId ("vid_1209&pid_0001").toRawUTF8()) }, { port ("Tolvane", "t-in") }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (findOtherUsbPorts (c.outputs, c.inputs).size(), c.expected);
    }
}

TEST (PortMatching, OtherUsbPortPairCarriesBothPortsAndTheOutputAsKey)
{
    const juce::Array<juce::MidiDeviceInfo> outputs { port ("Loop", "loop-out"),
                                                      port ("Keys", usbId ("vid_0a0b&pid_0c0d", "out").toRawUTF8()) };
    // The Loop output is not USB, so only Keys pairs, and the output identifier doubles as the
    // device key.
    const juce::Array<juce::MidiDeviceInfo> inputs { port ("Loop", "loop-in"), port ("Keys", "keys-in") };

    const auto pairs = findOtherUsbPorts (outputs, inputs);
    ASSERT_EQ (pairs.size(), 1u);
    EXPECT_EQ (pairs[0].inputName, "Keys");
    EXPECT_EQ (pairs[0].inputIdentifier, "keys-in");
    EXPECT_EQ (pairs[0].outputName, "Keys");
    EXPECT_EQ (pairs[0].outputIdentifier, outputs[1].identifier);
    EXPECT_EQ (pairs[0].deviceKey, outputs[1].identifier);
}

TEST (PortMatching, EmulatedSynthsAreFoundAsUsbDevicesAre)
{
    // The test bench's ports must be discovered by the same rules as real USB
    // ports, or tests that connect through discovery prove nothing.
    const auto models = getSupportedModels();
    VirtualMidiPorts ports;
    // A non-USB pair that both discovery functions must pass over.
    ports.addOutput (port ("Loop", "loop-out"));
    ports.addInput (port ("Loop", "loop-in"));

    EmulatedSynth lusko (models[1].descriptor);
    EmulatedSynth first (models[0].descriptor);
    EmulatedSynth second (models[0].descriptor, 2);
    EmulatedSynth unnamed (models[0].descriptor, 3);
    // Renamed so the name lacks the model name: findModelPorts must skip this synth, while
    // findOtherUsbPorts still lists it by its unique name.
    unnamed.setPortName ("USB MIDI Device");
    for (auto* synth : { &lusko, &first, &second, &unnamed })
        ports.plugIn (*synth);

    const auto outputs = ports.getAvailableOutputs();
    const auto inputs = ports.getAvailableInputs();
    // Confirms the emulated ports satisfy matchesPort before their discovery order is checked.
    ASSERT_TRUE (matchesPort (first.getOutputPort(), models[0].descriptor));
    ASSERT_TRUE (matchesPort (first.getInputPort(), models[0].descriptor));

    // Models in table order, devices of one model in list order; a port whose
    // name lacks the model name is not that model, whatever its USB ids say.
    const auto found = findModelPorts (models, outputs, inputs);
    // The synths are plugged in as lusko, first, second, unnamed. They are expected as first,
    // second, lusko, because models go in table order and devices of one model in list order.
    const EmulatedSynth* expected[] = { &first, &second, &lusko };
    ASSERT_EQ (found.size(), std::size (expected));
    for (size_t i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto described = expected[i]->describe();
        EXPECT_EQ (found[i].descriptor.modelName, described.modelName);
        EXPECT_EQ (found[i].descriptor.outputIdentifier, described.outputIdentifier);
        EXPECT_EQ (found[i].descriptor.inputIdentifier, described.inputIdentifier);
        // An emulated device's description is keyed by its output identifier, the same key
        // findOtherUsbPorts gives its pair.
        EXPECT_EQ (described.deviceKey, described.outputIdentifier);
    }

    // Every synth has a unique port name, so each can be picked by hand, keyed like the found device.
    const auto pairs = findOtherUsbPorts (outputs, inputs);
    // Four pairs: one for each synth, none for Loop. Index 0 is lusko and index 3 is unnamed,
    // following the order they were plugged in.
    ASSERT_EQ (pairs.size(), 4u);
    EXPECT_EQ (pairs[0].deviceKey, lusko.describe().deviceKey);
    EXPECT_EQ (pairs[3].outputName, "USB MIDI Device");
    EXPECT_EQ (pairs[3].inputIdentifier, unnamed.getInputPort().identifier);
}

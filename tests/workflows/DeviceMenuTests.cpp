/*
 * Tests the device menu under the connection pill, the app menu's connect and disconnect items,
 * and the port picker. It drives a bench with extra emulated synths and a few bare ports added by
 * hand. Local helpers open and read the menu, pick items by text, and take item colours from a
 * menu built directly by DeviceMenu, so no popup has to be opened for them. The picker scenarios
 * select a port by its index in the prompt's combo box and press Connect. The program then probes
 * that port by sending each model's request in turn, and either pins the port to the model that
 * answers or gives up and leaves automatic connection off.
 */
#include "workflows/ConnectionTestSupport.h"

#include "core/DeviceClaimRegistry.h"
#include "support/SynthProtocol.h"
#include "ui/ThemePalette.h"
#include "workflows/DeviceMenu.h"

#include <gtest/gtest.h>

// The device menu under the connection pill, the app menu's connect item,
// and the port picker that identifies a hand-picked USB port by asking it.

namespace
{
using Access = EditorTestAccess;
namespace Command = SynthProtocol::Command;

// The wait's result is ignored; a menu that never opens gives an empty vector.
std::vector<EditorBench::MenuItem> openDeviceMenu (EditorBench& bench)
{
    bench.click (bench.connectionPill());
    bench.waitUntil ([&] { return ! bench.readMenu().empty(); }, "the device menu");
    return bench.readMenu();
}

juce::StringArray textsOf (const std::vector<EditorBench::MenuItem>& items)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (item.text + (item.enabled ? "" : " (disabled)"));
    return texts;
}

bool pickFromDeviceMenu (EditorBench& bench, const juce::String& text)
{
    bench.click (bench.connectionPill());
    return bench.pickMenuItem (text);
}

bool pickFromAppMenu (EditorBench& bench, const juce::String& text)
{
    bench.click (bench.menuButton());
    return bench.pickMenuItem (text);
}

// A USB port pair with nothing behind it: whatever it is sent goes unanswered.
juce::String addSilentUsbPorts (EditorBench& bench, const juce::String& name)
{
    // Output and input get different identifiers. Only the output's is returned, because the tests
    // look up sent messages and stored labels by it.
    const juce::String output ("\\\\?\\usb#vid_0d8c&pid_0014&mi_00#9&1a2b3c4d&0&0000#{out}\\global");
    bench.ports.addOutput ({ name, output });
    bench.ports.addInput ({ name, "\\\\?\\usb#vid_0d8c&pid_0014&mi_00#9&1a2b3c4d&0&0000#{in}\\global" });
    return output;
}

// The colour of each device item, in menu order; transparent for the look and feel's own.
juce::Array<juce::Colour> itemColours (EditorBench& bench)
{
    juce::Array<juce::Colour> colours;
    const auto menu = DeviceMenu (bench.getEditor()).buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); item.itemID > 0 && item.itemID < DeviceMenu::disconnectItem)
            colours.add (item.colour);
    return colours;
}

// A failed ASSERT in this void helper ends only the helper, and the calling test goes on to its
// next line.
void openPickerAndConnect (EditorBench& bench, int portIndex)
{
    ASSERT_TRUE (pickFromDeviceMenu (bench, "Choose another MIDI Device..."));
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the port picker"));
    ASSERT_EQ (bench.readPrompt()->title, "Choose another MIDI Device");
    auto* box = bench.findPrompt()->getComboBoxComponent ("device");
    ASSERT_NE (box, nullptr);
    // The index is a position in the picker's own list of ports, which holds the ports the picker
    // offers.
    box->setSelectedItemIndex (portIndex);
    ASSERT_TRUE (bench.pressPromptButton ("Connect"));
}
} // namespace

TEST (DeviceMenu, TheConnectedDevicesItemIsTheAccentASixthOfTheWayToWhite)
{
    // Each channel moves a sixth of its distance towards 255, and the fraction is dropped: red
    // 0x00 rises by 42.5 to 0x2a, and blue 0xb6 rises by about 12.2 to 0xc2.
    EXPECT_EQ (DeviceMenu::lightenForMenu (juce::Colour (0xff0089b6u)), juce::Colour (0xff2a9cc2u));
    EXPECT_EQ (DeviceMenu::lightenForMenu (juce::Colour (0xff998a78u)), juce::Colour (0xffaa9d8eu));
    // Alpha is left as it was.
    EXPECT_EQ (DeviceMenu::lightenForMenu (juce::Colour (0x80000000u)).getAlpha(), 0x80);
}

TEST (DeviceMenu, OffersOnlyThePickerWhenNoDeviceIsPresent)
{
    EditorBench bench;
    // The restart builds the window with no device present, rather than with one that connects and
    // is then lost.
    restartWith (bench, [&] { bench.ports.unplug (bench.getSynth()); });

    EXPECT_EQ (textsOf (openDeviceMenu (bench)),
               juce::StringArray ({ "No Devices Found (disabled)", "Choose another MIDI Device..." }));
    bench.dismissMenu();
}

TEST (DeviceMenu, ListsTheFoundDevicesAndSwitchesToAnotherWithoutADisconnectedText)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    auto& second = extra.plugIn (tolvaneModel(), 2);
    ASSERT_TRUE (waitForSettled (bench));
    // The second device is listed when the program next looks at the ports.
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.connectionPill().getDeviceName() == "Tolvane 1"; }, "the second device listed"));

    EXPECT_EQ (textsOf (openDeviceMenu (bench)),
               juce::StringArray ({ "Tolvane 1", "Tolvane 2", "Choose another MIDI Device...", "Rename Device...", "Disconnect" }));
    bench.dismissMenu();
    const auto lighter = DeviceMenu::lightenForMenu (juce::Colour (tolvaneModel().colour));
    // Only the connected device's item gets the lightened model colour; the other keeps a default
    // colour.
    EXPECT_EQ (itemColours (bench), juce::Array<juce::Colour> ({ lighter, {} })) << "only the connected device stands out";

    bench.getEditor().setStatusText ("marker");
    ASSERT_TRUE (pickFromDeviceMenu (bench, "Tolvane 1"));
    EXPECT_EQ (bench.getStatusText(), "marker") << "the connected device again changes nothing";
    // Picking the connected device sends no new info request; the one counted came from the first
    // connection.
    EXPECT_EQ (bench.getSynth().countReceived (Command::requestInfo), 1);

    ASSERT_TRUE (pickFromDeviceMenu (bench, "Tolvane 2"));
    // Switching goes straight to the connected text, with no disconnected text first.
    EXPECT_EQ (bench.getStatusText(), "Tolvane 2 connected");
    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, second.describe().deviceKey);
    // The processor's assigned device and the claim registry follow the switch, as well as the
    // editor.
    EXPECT_EQ (bench.getProcessor().assignedDevice->deviceKey, second.describe().deviceKey);
    EXPECT_EQ (DeviceClaimRegistry::claimedDeviceOf (&bench.getProcessor()), second.describe().deviceKey);
    EXPECT_EQ (bench.getStatusText(), "Tolvane 2 connected");
}

TEST (DeviceMenu, ClosesWithoutAChoiceWhenTheDevicesChangeWhileItIsOpen)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    ASSERT_TRUE (waitForSettled (bench));

    openDeviceMenu (bench);
    // A change in the ports while the menu is open closes it, and no item counts as picked.
    extra.plugIn (luskoModel(), 1);
    EXPECT_TRUE (bench.waitUntil ([&] { return bench.readMenu().empty(); }, "the menu to close"));
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, bench.getSynth().describe().deviceKey);
    EXPECT_EQ (stateOf (bench), 1);
}

TEST (DeviceMenu, DisconnectKeepsAutomaticConnectionOffUntilReconnect)
{
    EditorBench bench;
    auto& processor = bench.getProcessor();
    ASSERT_TRUE (waitForSettled (bench));

    ASSERT_TRUE (pickFromDeviceMenu (bench, "Disconnect"));
    EXPECT_EQ (bench.getStatusText(), "Tolvane disconnected");
    EXPECT_EQ (stateOf (bench), 0);
    // Disconnecting clears the processor's claim and its assigned device.
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&processor).isEmpty());
    EXPECT_FALSE (processor.assignedDevice.has_value());
    // With nothing connected, the device is still listed, but its item has no colour.
    EXPECT_EQ (itemColours (bench), juce::Array<juce::Colour> ({ juce::Colour() })) << "nothing connected, nothing stands out";
    // About 600 ms of ticks leave state 0: no automatic reconnect.
    bench.pump (600);
    EXPECT_EQ (stateOf (bench), 0);

    ASSERT_TRUE (pickFromAppMenu (bench, "Reconnect Device"));
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    ASSERT_TRUE (waitForSettled (bench));

    // Reconnecting a device that has gone: nothing to connect, but automatic connection is on again.
    ASSERT_TRUE (pickFromAppMenu (bench, "Disconnect Device"));
    bench.ports.unplug (bench.getSynth());
    ASSERT_TRUE (waitForStatus (bench, "Tolvane unplugged"));
    ASSERT_TRUE (pickFromAppMenu (bench, "Reconnect Device"));
    // Reconnecting when the device has gone finds nothing, but it turns automatic connection back
    // on, so plugging the device in connects it.
    EXPECT_EQ (bench.getStatusText(), "No device found");
    bench.ports.plugIn (bench.getSynth());
    ASSERT_TRUE (waitForSettled (bench));
}

TEST (DeviceMenu, WhileTheNamesLoadOnlyRenameIsTaken)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    HandTicks tick (bench);
    // The counts start from zero, so the name-list request counted below is the first this
    // scenario sees.
    tick.forgetEarlyTicks();
    // The held fault leaves the name-list request unanswered, keeping the pane in its loading
    // state.
    synth.injectFault (Command::requestNameList, EmulatedSynth::Fault::held());
    ASSERT_TRUE (tick.until ([&] { return bench.devicePane().loading && synth.countReceived (Command::requestNameList) == 1; }));

    ASSERT_TRUE (pickFromDeviceMenu (bench, "Disconnect"));
    // Disconnect is refused while the names load: the status asks the user to wait and the state
    // stays 1.
    EXPECT_EQ (bench.getStatusText(), "Loading presets - please wait...");
    EXPECT_EQ (stateOf (bench), 1);

    ASSERT_TRUE (pickFromDeviceMenu (bench, "Rename Device..."));
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the rename dialog"));
    EXPECT_EQ (bench.readPrompt()->title, "Rename Device");
    bench.pressPromptButton ("Cancel");
    // Lets the held reply through. The two ticks that follow come before the settled check.
    synth.releaseHeld();
    ASSERT_TRUE (synth.waitUntilIdle());
    tick (2);
    EXPECT_TRUE (settledWithNames (bench));
}

TEST (DeviceMenu, SaysSoWhenThereIsNoOtherPortToPick)
{
    EditorBench bench;
    ASSERT_TRUE (waitForSettled (bench));

    // Only the bench's own synth is plugged in, so the picker has no other port and shows an alert
    // instead of the picker prompt.
    ASSERT_TRUE (pickFromDeviceMenu (bench, "Choose another MIDI Device..."));
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.findPrompt() != nullptr; }, "the alert"));
    const auto prompt = bench.readPrompt();
    EXPECT_EQ (prompt->title, "No other devices found");
    EXPECT_EQ (prompt->message, "Connect another MIDI device and try again");
    EXPECT_EQ (prompt->buttons, juce::StringArray ({ "OK" }));
    ASSERT_TRUE (bench.pressPromptButton ("OK"));
    EXPECT_EQ (stateOf (bench), 1);
}

TEST (DeviceMenu, APickedPortThatAnswersAsTheSecondModelIsPinnedToItAcrossRestarts)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    // The second model's synth under a port name no model matches, so only a probe can identify
    // it.
    auto& generic = extra.plugIn (luskoModel(), 5, "USB MIDI Interface");
    ASSERT_TRUE (waitForSettled (bench));

    openPickerAndConnect (bench, 0);
    EXPECT_EQ (bench.getStatusText(), "Checking USB MIDI Interface...");
    // During the probe the editor holds the probe index, state 0 and a loading pane, and it waits
    // for the claimed device.
    EXPECT_EQ (Access::probeIndex (bench.getEditor()), 0);
    EXPECT_EQ (stateOf (bench), 0);
    EXPECT_TRUE (bench.devicePane().loading);
    EXPECT_TRUE (bench.getEditor().isWaitingForClaimedDevice());

    // During the probe the device menu only says what is going on.
    bench.click (bench.connectionPill());
    bench.pump (100);
    EXPECT_TRUE (bench.readMenu().empty());
    EXPECT_EQ (bench.getStatusText(), "Checking USB MIDI Interface...");

    ASSERT_TRUE (waitForStatus (bench, "USB MIDI Interface connected"));
    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).modelId, luskoModel().modelId);
    EXPECT_EQ (getAccentColour (bench.devicePane()), juce::Colour (luskoModel().colour));
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "USB MIDI Interface");
    // The probe stores a label entry that holds the answering model's id and an empty label; this
    // entry pins the port to that model.
    const auto* label = bench.getProcessor().findDeviceLabel (generic.describe().deviceKey);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->productId, std::optional<juce::uint8> (luskoModel().modelId));
    EXPECT_TRUE (label->label.isEmpty());
    // The generic synth refused nothing it was sent during the probe.
    EXPECT_TRUE (generic.getRefused().empty());

    // Found on its own from now on, also by the next run of the program.
    bench.ports.unplug (bench.getSynth());
    bench.restart();
    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (bench.getStatusText(), "USB MIDI Interface connected");
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).modelId, luskoModel().modelId);
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, generic.describe().deviceKey);
}

TEST (DeviceMenu, APickedPortThatNobodyAnswersIsGivenUpAndThePreviousDeviceStaysOff)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    extra.plugIn (luskoModel(), 5, "USB MIDI Interface");
    const auto silentOutput = addSilentUsbPorts (bench, "USB Audio Device");
    ASSERT_TRUE (waitForSettled (bench));
    const auto previous = Access::currentDevice (bench.getEditor());

    // Index 1 picks the silent pair here.
    openPickerAndConnect (bench, 1);
    EXPECT_EQ (bench.getStatusText(), "Checking USB Audio Device...");
    // The probe gets no answer from either model and gives up.
    ASSERT_TRUE (waitForStatus (bench, "Pelmora couldn't recognize USB Audio Device"));

    EXPECT_EQ (stateOf (bench), 0);
    // A probe index of -1 means no probe is running.
    EXPECT_EQ (Access::probeIndex (bench.getEditor()), -1);
    EXPECT_FALSE (bench.devicePane().loading);
    // The previous device stays current in the editor but is not connected or claimed, and no
    // label is stored for the silent port.
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, previous.deviceKey);
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane");
    EXPECT_TRUE (DeviceClaimRegistry::claimedDeviceOf (&bench.getProcessor()).isEmpty());
    EXPECT_EQ (bench.getProcessor().findDeviceLabel (silentOutput), nullptr);

    // Each model was asked once, with its own ids.
    const auto sent = bench.ports.getMessagesSentTo (silentOutput);
    // One request per model. Byte 2 of each carries the asked model's id, the first model is asked
    // first, and byte 4 holds the command.
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0][2], tolvaneModel().modelId);
    EXPECT_EQ (sent[1][2], luskoModel().modelId);
    EXPECT_EQ (sent[1][4], Command::requestInfo);

    bench.pump (600);
    // About 600 ms of ticks without a reconnect; the app menu's Reconnect Device brings the
    // previous device back.
    EXPECT_EQ (stateOf (bench), 0) << "automatic connection stays off until the user connects";
    ASSERT_TRUE (pickFromAppMenu (bench, "Reconnect Device"));
    ASSERT_TRUE (waitForSettled (bench));
}

TEST (DeviceMenu, APickedPortThatCannotBeOpenedIsGivenUpAtOnce)
{
    EditorBench bench;
    ASSERT_TRUE (waitForSettled (bench));
    const auto output = addSilentUsbPorts (bench, "USB Audio Device");
    // Opening this output now fails.
    bench.ports.setOpenFails (output, true);

    openPickerAndConnect (bench, 0);
    // The open failure is reported at once, with no checking step, and no probe is left running.
    EXPECT_EQ (bench.getStatusText(), "Couldn't connect to USB Audio Device - its MIDI connection may be in use");
    EXPECT_EQ (stateOf (bench), 0);
    EXPECT_EQ (Access::probeIndex (bench.getEditor()), -1);
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane");
}

/*
 * Runs the editor's connection supervision against an emulated synthesizer and emulated ports.
 * Each test checks what the user sees: the status text, connection state 0, 1 or 2 (disconnected,
 * connected, not responding, as the texts show), the device pane's count text and loading flag,
 * the device claim, and whether the ports stay open. Most tests step the timer by hand with
 * HandTicks and count ticks to pin down exact timeouts. Faults injected per command silence, hold
 * back, shorten or break replies, and port faults make opens fail. Other tests let the bench run
 * and wait for it to settle.
 */
#include "workflows/ConnectionTestSupport.h"

#include "core/DeviceClaimRegistry.h"
#include "core/UploadPlanning.h"
#include "ui/ThemePalette.h"
#include "support/SynthProtocol.h"

#include <gtest/gtest.h>

// The program finds, connects and supervises a synthesizer on its own, on
// the ticks of its 250 ms timer, as the user meets it in the window.

namespace
{
using Access = EditorTestAccess;
namespace Command = SynthProtocol::Command;

// The text shown whenever a name list fails to load. Several tests expect it.
const juce::String couldNotLoad ("Couldn't load presets - try Refresh Device");

// The device key the registry holds for this bench's processor. The tests expect it to be empty
// once a connection fails or the device is lost.
juce::String claimOf (EditorBench& bench)
{
    return DeviceClaimRegistry::claimedDeviceOf (&bench.getProcessor());
}
} // namespace

TEST (ConnectionSupervision, ConnectsTheDevicePresentAtStartLoadsItsNamesAndClosesItsPortsWhenIdle)
{
    EditorBench bench;
    auto& editor = bench.getEditor();
    auto& synth = bench.getSynth();
    const auto key = synth.describe().deviceKey;

    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    // The settled device shows 360 rows, named "Preset 001" through "Preset 360". "0 free" follows
    // because every slot is used.
    ASSERT_EQ (bench.getDeviceRows().size(), 360u);
    EXPECT_EQ (bench.getDeviceRows().front().name, "Preset 001");
    EXPECT_EQ (bench.getDeviceRows().back().name, "Preset 360");
    EXPECT_EQ (bench.devicePane().getCountText(), "0 free");
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane");
    EXPECT_EQ (Access::currentDevice (editor).deviceKey, key);
    EXPECT_EQ (bench.getProcessor().assignedDevice->deviceKey, key);
    EXPECT_EQ (claimOf (bench), key);

    // After idle time the ports close, yet the state stays 1.
    bench.pump (600);
    EXPECT_EQ (stateOf (bench), 1) << "closed ports are not a lost device";
    EXPECT_TRUE (portsClosed (bench));

    // One request of each kind shows that no request was repeated when the replies came on time.
    EXPECT_EQ (synth.countReceived (Command::requestInfo), 1);
    EXPECT_EQ (synth.countReceived (Command::requestNameList), 1);
    EXPECT_TRUE (synth.getRefused().empty());
    EXPECT_TRUE (synth.getMalformed().empty());
}

// Tick by tick: the information reply may take 20 ticks after the connecting
// tick, the name list 12 after the tick that asked for it.
TEST (ConnectionSupervision, GivesEachReplyItsTicksAndNotOneMore)
{
    // One reply is withheld in each case. ticksStillWaiting counts the ticks that still show
    // loading, and the tick after that must give up.
    struct Case
    {
        const char* what;
        juce::uint8 command;
        int ticksStillWaiting;
        ConnectionState stateAfter;
        const char* statusAfter;
    };
    // The information case gives up on the 21st tick and goes to state 2. The name-list case waits
    // 13 ticks: the tick that asks for the names plus the 12 the list is given. It then keeps
    // state 1 but reports that the presets couldn't load.
    const Case cases[] = {
        { "device information", Command::requestInfo, 20, 2, "Tolvane not responding - check device firmware" },
        { "name list", Command::requestNameList, 13, 1, "Couldn't load presets - try Refresh Device" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorBench bench;
        HandTicks tick (bench);
        tick.forgetEarlyTicks();
        bench.getSynth().injectFault (c.command, EmulatedSynth::Fault::silent (1));

        tick (c.ticksStillWaiting);
        EXPECT_EQ (stateOf (bench), 1);
        EXPECT_TRUE (bench.devicePane().loading);
        EXPECT_EQ (bench.devicePane().getCountText(), "loading presets");
        EXPECT_EQ (bench.getStatusText(), "Tolvane connected");

        tick();
        EXPECT_EQ (stateOf (bench), c.stateAfter);
        EXPECT_EQ (bench.getStatusText(), c.statusAfter);
        EXPECT_FALSE (bench.devicePane().loading);
    }
}

TEST (ConnectionSupervision, ADeviceThatAnswersLateIsNotRespondingThenReconnected)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    HandTicks tick (bench);
    tick.forgetEarlyTicks();
    // A held reply is kept back until releaseHeld. It is not lost, so it can arrive after the
    // timeout.
    synth.injectFault (Command::requestInfo, EmulatedSynth::Fault::held());

    tick (21);
    EXPECT_EQ (bench.getStatusText(), "Tolvane not responding - check device firmware");
    EXPECT_EQ (stateOf (bench), 2);
    EXPECT_EQ (bench.devicePane().getCountText(), "not responding");
    EXPECT_EQ (bench.connectionPill().getConnectionState(), 2);
    // In state 2 the ports stay open so that the held reply can still get in.
    EXPECT_FALSE (portsClosed (bench)) << "a late reply must still be heard";

    synth.releaseHeld();
    // Waiting until the synth is idle makes sure the released reply has arrived before the tick
    // that should take it.
    ASSERT_TRUE (synth.waitUntilIdle());
    tick();
    EXPECT_EQ (bench.getStatusText(), "Tolvane reconnected");
    tick (2);
    EXPECT_TRUE (settledWithNames (bench));
    // Two more ticks load the names, and the text still says "reconnected" rather than
    // "connected".
    EXPECT_EQ (bench.getStatusText(), "Tolvane reconnected");
}

TEST (ConnectionSupervision, AnInformationReplyTooShortToHoldItsTextIsNoReply)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    HandTicks tick (bench);
    tick.forgetEarlyTicks();
    // The information reply arrives but is too short, and the editor is expected to treat it
    // exactly like silence.
    synth.injectFault (Command::requestInfo, EmulatedSynth::Fault::shortInfo());

    tick (21);
    EXPECT_EQ (stateOf (bench), 2);
    EXPECT_EQ (bench.connectionPill().getConnectionState(), 2);

    // A full information frame sent without a request is accepted as the late reply and brings the
    // device back.
    synth.sendUnsolicited (SynthProtocol::frame (synth.getModel(), Command::info, { 'T', 'V', ' ', '2', '.', '0', '5', ' ', 'R', '1', '2', '0' }));
    synth.waitUntilIdle();
    tick();
    EXPECT_EQ (bench.getStatusText(), "Tolvane reconnected");
    tick();
    EXPECT_TRUE (settledWithNames (bench));
}

// The device's slots hold presets whose names never arrived: none of them
// may look free, or an upload would overwrite them without asking.
TEST (ConnectionSupervision, ANameListThatNeverCompletesLeavesEverySlotUnknownUntilRefreshed)
{
    struct Case
    {
        const char* what;
        EmulatedSynth::Fault fault;
    };
    const Case cases[] = {
        { "every part but the last", EmulatedSynth::Fault::partialNameList() },
        { "the whole list too late", EmulatedSynth::Fault::held() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorBench bench;
        auto& synth = bench.getSynth();
        HandTicks tick (bench);
        tick.forgetEarlyTicks();
        bench.libraryPane().setLibraryPresets (makeLibraryRows (3));
        synth.injectFault (Command::requestNameList, c.fault);

        // The test ticks until the failure text shows, whichever fault caused it, rather than
        // counting ticks.
        ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == couldNotLoad; }));
        EXPECT_EQ (stateOf (bench), 1);
        tick();
        // The tick after the failure closes the ports, even though the state stays 1.
        EXPECT_TRUE (portsClosed (bench));

        auto& pane = bench.devicePane();
        EXPECT_FALSE (pane.loading);
        EXPECT_FALSE (pane.areSlotNamesKnown());
        // With no known names the pane shows no rows at all, so none can be taken for a free slot.
        EXPECT_TRUE (bench.getDeviceRows().empty()) << "no row offers itself as a free slot";
        EXPECT_EQ (pane.getCountText(), "presets not loaded");
        EXPECT_FALSE (Access::capacityMeter (bench.getEditor()).isVisible());

        selectRows (bench.libraryPane(), { 0 });
        EXPECT_FALSE (bench.transferRail().upload.isEnabled());
        // The upload planner, asked directly, finds no target slot among slots whose names are
        // unknown.
        const auto plan = planUploadSlots (pane.allSlots, bench.libraryPane().allLibrary, false, pane.model.slotCount);
        EXPECT_TRUE (plan.slots.isEmpty());

        // A late list arrives at closed ports and changes nothing.
        synth.releaseHeld();
        ASSERT_TRUE (synth.waitUntilIdle());
        tick();
        EXPECT_FALSE (pane.areSlotNamesKnown());

        bench.click (bench.menuButton());
        ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
        // Refresh Device reopens the device and says so straight away. The names then load after
        // the synth answers and two ticks pass.
        EXPECT_EQ (bench.getStatusText(), "Device preset list refreshed");
        ASSERT_TRUE (synth.waitUntilIdle());
        tick (2);
        EXPECT_TRUE (settledWithNames (bench));
        EXPECT_EQ (pane.getCountText(), "0 free");
        EXPECT_TRUE (Access::capacityMeter (bench.getEditor()).isVisible());
    }
}

// "Refresh Device" reopens the device and loads its names again, from state
// 1 or 2. It says the list was refreshed only when the device was reopened: a
// device that has gone, or whose ports do not open, keeps the text that says
// so, rather than a refresh that never happened.
TEST (ConnectionSupervision, RefreshDeviceReloadsTheNamesAndSaysSoOnlyWhenTheDeviceReopened)
{
    struct Case
    {
        const char* what;
        std::function<void (EditorBench&, HandTicks&)> setUp;
        ConnectionState stateAfter;
        juce::String statusAfter;
    };
    // Each setUp leaves the editor in state 1 or 2 with a different device condition. The "not
    // responding" case silences one information reply and runs 21 ticks. The unplug and
    // open-failure cases change the ports after three ticks, before any tick can notice, so the
    // refresh is what meets the change.
    const Case cases[] = {
        { "connected", [] (EditorBench&, HandTicks& tick) { tick (3); }, 1, "Device preset list refreshed" },
        { "not responding",
          [] (EditorBench& bench, HandTicks& tick)
          {
              bench.getSynth().injectFault (Command::requestInfo, EmulatedSynth::Fault::silent (1));
              tick (21);
          },
          1, "Device preset list refreshed" },
        { "unplugged since the last tick",
          [] (EditorBench& bench, HandTicks& tick)
          {
              tick (3);
              bench.ports.unplug (bench.getSynth());
          },
          0, "Tolvane disconnected" },
        { "ports that no longer open",
          [] (EditorBench& bench, HandTicks& tick)
          {
              tick (3);
              bench.ports.setOpenFails (bench.getSynth().getOutputPort().identifier, true);
          },
          0, "Couldn't connect to Tolvane" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorBench bench;
        auto& synth = bench.getSynth();
        HandTicks tick (bench);
        tick.forgetEarlyTicks();
        c.setUp (bench, tick);
        ASSERT_NE (stateOf (bench), 0);
        // Recording the count first lets the test check that the refresh asked for information
        // exactly once more.
        const auto infoRequests = synth.countReceived (Command::requestInfo);

        bench.click (bench.menuButton());
        ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
        EXPECT_EQ (bench.getStatusText(), c.statusAfter);
        EXPECT_EQ (stateOf (bench), c.stateAfter);
        // In every case the names are unknown right after the pick, whether or not the device
        // reopened.
        EXPECT_FALSE (bench.devicePane().areSlotNamesKnown()) << "no slot looks free before the names are in";
        // A case that ends disconnected has no names to wait for.
        if (c.stateAfter == 0)
            continue;

        synth.waitUntilIdle();
        tick (2);
        EXPECT_TRUE (settledWithNames (bench));
        EXPECT_EQ (synth.countReceived (Command::requestInfo), infoRequests + 1);
        EXPECT_EQ (bench.getStatusText(), c.statusAfter);
    }
}

// "Refresh Device" within a tick of a reply: whatever the device said before
// the ports reopened answers nothing asked since. Until the new replies are
// in, no slot looks free, and a device that then stays silent times out.
TEST (ConnectionSupervision, ARefreshRightAfterAReplyWaitsForTheNewReplies)
{
    const auto notResponding = "Tolvane not responding - check device firmware";
    struct Case
    {
        const char* what;
        int ticksBeforeRefresh;
        std::vector<juce::uint8> silentAfterRefresh;
        int ticksStillWaiting;
        ConnectionState stateAfter;
        juce::String statusAfter;
    };
    // ticksBeforeRefresh stops just as a reply has arrived but before a tick takes it: two ticks
    // for the names and one for the information. The silence set after the refresh then decides
    // which timeout follows.
    const Case cases[] = {
        { "names just in, then no information", 2, { Command::requestInfo }, 20, 2, notResponding },
        { "names just in, then information but no names", 2, { Command::requestNameList }, 12, 1, couldNotLoad },
        { "information just in, then silence", 1, { Command::requestInfo, Command::requestNameList }, 20, 2, notResponding },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorBench bench;
        auto& synth = bench.getSynth();
        HandTicks tick (bench);
        tick.forgetEarlyTicks();
        tick (c.ticksBeforeRefresh);
        ASSERT_EQ (stateOf (bench), 1);
        ASSERT_FALSE (bench.devicePane().areSlotNamesKnown()) << "the reply is in, but no tick has taken it yet";

        // The faults go in before the pick, so they silence the replies to the refresh's own
        // requests.
        for (auto command : c.silentAfterRefresh)
            synth.injectFault (command, EmulatedSynth::Fault::silent());
        bench.click (bench.menuButton());
        ASSERT_TRUE (bench.pickMenuItem ("Refresh Device"));
        ASSERT_EQ (bench.getStatusText(), "Device preset list refreshed");
        synth.waitUntilIdle();

        // On every waiting tick the old reply must not count: the state stays 1, loading stays on
        // and no slot looks free.
        for (int i = 1; i <= c.ticksStillWaiting; ++i)
        {
            tick();
            ASSERT_EQ (stateOf (bench), 1) << "tick " << i;
            ASSERT_TRUE (bench.devicePane().loading) << "tick " << i;
            ASSERT_FALSE (bench.devicePane().areSlotNamesKnown()) << "tick " << i << ": no slot may look free";
        }

        tick();
        EXPECT_EQ (stateOf (bench), c.stateAfter);
        EXPECT_EQ (bench.getStatusText(), c.statusAfter);
        EXPECT_FALSE (bench.devicePane().loading);
        EXPECT_FALSE (bench.devicePane().areSlotNamesKnown());
    }
}

TEST (ConnectionSupervision, ANameListRestartedByTheDeviceLoadsWhenItCompletes)
{
    EditorBench bench;
    // The device restarts its name list partway through, and the editor is expected to load it
    // once it completes. Row index 200 holding "Preset 201" shows that the list ends up in order.
    restartWith (bench, [&] { bench.getSynth().injectFault (Command::requestNameList, EmulatedSynth::Fault::restartedNameList()); });

    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    EXPECT_EQ (bench.getDeviceRows()[200].name, "Preset 201");
}

TEST (ConnectionSupervision, PortsThatFailToOpenAreTriedOncePerTickTwentyTimesThenPassedOver)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    const auto output = synth.getOutputPort().identifier;
    HandTicks tick (bench);
    tick.forgetEarlyTicks();

    // Nineteen failures, then the ports open.
    bench.ports.failNextOpens (output, 19);
    // Each of the 19 failed ticks shows the failure and releases the claim. The 20th tick opens
    // the ports.
    for (int i = 1; i <= 19; ++i)
    {
        tick();
        ASSERT_EQ (bench.getStatusText(), "Couldn't connect to Tolvane") << "tick " << i;
        ASSERT_EQ (stateOf (bench), 0);
        ASSERT_TRUE (claimOf (bench).isEmpty()) << "a failed connection releases its claim";
    }
    tick();
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    EXPECT_EQ (stateOf (bench), 1);

    // Unplugged and failing when it comes back: twenty tries, then no more.
    bench.ports.unplug (synth);
    // A single tick notices the unplug.
    tick();
    EXPECT_EQ (bench.getStatusText(), "Tolvane disconnected");
    bench.ports.setOpenFails (output, true);
    bench.ports.plugIn (synth);
    // With the ports failing after the replug, 19 tries show "Couldn't connect", and the 20th
    // gives up with the advice to replug.
    tick (19);
    EXPECT_EQ (bench.getStatusText(), "Couldn't connect to Tolvane");
    tick();
    EXPECT_EQ (bench.getStatusText(), "Can't reach Tolvane - try replugging it or restarting Pelmora");
    bench.getEditor().setStatusText ("marker");
    // Resetting the text to a marker shows that later ticks no longer try the device, since a try
    // would overwrite the marker.
    tick (5);
    EXPECT_EQ (bench.getStatusText(), "marker") << "a device passed over is not tried again";

    // Replugging it, as the text advises, gives it another twenty tries.
    bench.ports.unplug (synth);
    // Unplugging and plugging back in resets the count, so the very next tick tries again.
    tick();
    bench.ports.plugIn (synth);
    tick();
    EXPECT_EQ (bench.getStatusText(), "Couldn't connect to Tolvane");
}

// Each failing device keeps its own count: two of them must not reset each
// other's count and be tried, in turns, for ever.
TEST (ConnectionSupervision, TwoDevicesThatFailToOpenAreBothPassedOverInTheEnd)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    auto& first = bench.getSynth();
    auto& second = extra.add (tolvaneModel(), 2);
    bench.ports.setOpenFails (first.getOutputPort().identifier, true);
    bench.ports.setOpenFails (second.getOutputPort().identifier, true);
    bench.ports.plugIn (second);
    // The tick helper is told about the second synth so that it services that synth too.
    HandTicks tick (bench, { &second });
    tick.forgetEarlyTicks();

    // The first one's last try may come on the tick before the second's, so
    // its text may show for one tick only.
    for (const juce::String text : { "Can't reach Tolvane 1 - try replugging it or restarting Pelmora",
                                     "Can't reach Tolvane 2 - try replugging it or restarting Pelmora" })
        ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == text; })) << text;
    // Six more ticks leave the second device's text in place, so neither device is tried again.
    tick (6);
    EXPECT_EQ (bench.getStatusText(), "Can't reach Tolvane 2 - try replugging it or restarting Pelmora");
    EXPECT_EQ (stateOf (bench), 0);

    // A third device that opens is still connected.
    tick.synths.push_back (&extra.plugIn (luskoModel(), 1));
    ASSERT_TRUE (tick.until ([&] { return settledWithNames (bench); }));
    EXPECT_EQ (bench.getStatusText(), "Lusko connected");
}

TEST (ConnectionSupervision, UnpluggingLosesTheDeviceAndPluggingItInElsewhereConnectsItAgain)
{
    EditorBench bench;
    auto& synth = bench.getSynth();
    ASSERT_TRUE (waitForSettled (bench));

    bench.ports.unplug (synth);
    ASSERT_TRUE (waitForStatus (bench, "Tolvane disconnected"));
    EXPECT_EQ (stateOf (bench), 0);
    EXPECT_TRUE (claimOf (bench).isEmpty());
    EXPECT_EQ (bench.devicePane().getCountText(), "offline");

    // The synth comes back under a new USB instance number. The editor and the registry must
    // follow the key the synth now reports.
    synth.setUsbInstance (7);
    bench.ports.plugIn (synth);
    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, synth.describe().deviceKey);
    EXPECT_EQ (claimOf (bench), synth.describe().deviceKey);
}

TEST (ConnectionSupervision, ADeviceOfTheOtherModelBringsItsColourAndItsLibraryPresets)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    const auto folder = juce::File (bench.libraryPane().currentFolder);
    // The two files carry different model values, and the library shows only the files that match
    // the connected device's model.
    EditorBench::writePresetFile (folder, "t.syx", "Tolvane Lead", 0);
    EditorBench::writePresetFile (folder, "l.syx", "Lusko Bass", 1);
    bench.ports.unplug (bench.getSynth());
    // The first device is unplugged before the restart, so the library shows the model-0 preset by
    // default.
    bench.restart();
    ASSERT_EQ (bench.getLibraryRows().size(), 1u);
    EXPECT_EQ (bench.getLibraryRows().front().name, "Tolvane Lead");

    extra.plugIn (luskoModel(), 1);
    ASSERT_TRUE (waitForSettled (bench));
    EXPECT_EQ (bench.getStatusText(), "Lusko connected");
    // The device pane takes its accent colour from the connected model.
    EXPECT_EQ (getAccentColour (bench.devicePane()), juce::Colour (luskoModel().colour));
    ASSERT_EQ (bench.getLibraryRows().size(), 1u);
    EXPECT_EQ (bench.getLibraryRows().front().name, "Lusko Bass");
}

TEST (ConnectionSupervision, AnotherDeviceShowsNoInformationLineUntilItAnswers)
{
    struct Case
    {
        const char* what;
        std::function<void (EditorBench&)> switchDevices;
    };
    const Case cases[] = {
        { "picked from the device menu", [] (EditorBench& b)
          {
              b.click (b.connectionPill());
              ASSERT_TRUE (b.pickMenuItem ("Tolvane 2"));
          } },
        { "connected on its own once the first is unplugged", [] (EditorBench& b) { b.ports.unplug (b.getSynth()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorBench bench;
        ExtraSynths extra (bench);
        auto& second = extra.plugIn (tolvaneModel(), 2);
        // The second device never answers information requests, so any detail line shown for it
        // can only be left over from the first device.
        second.injectFault (Command::requestInfo, EmulatedSynth::Fault::silent());
        ASSERT_TRUE (waitForSettled (bench));
        auto& pill = bench.connectionPill();
        ASSERT_EQ (pill.getDetailText(), "TV 2.04 R117");
        // The device menu lists what the program has seen plugged in, which
        // may come after the first device settled.
        ASSERT_TRUE (bench.waitUntil ([&] { return pill.getDeviceName() == "Tolvane 1"; }, "the second device listed"));

        c.switchDevices (bench);
        ASSERT_TRUE (bench.waitUntil ([&]
                                      {
                                          return stateOf (bench) == 1
                                                 && Access::currentDevice (bench.getEditor()).deviceKey == second.describe().deviceKey;
                                      },
                                      "the second device connected"));
        // After the switch the detail line must be empty until the new device answers.
        EXPECT_EQ (pill.getDetailText(), "") << "the first device's line under the second's name";
    }
}

TEST (ConnectionSupervision, WhileAJobRunsItsProgressStaysAndThePortsStayOpen)
{
    EditorBench bench;
    ASSERT_TRUE (waitForSettled (bench));
    HandTicks tick (bench);
    auto& device = Access::device (bench.getEditor());

    // The ports closed once the bench settled, so the test opens them by hand before starting the
    // job.
    ASSERT_TRUE (device.connectPorts());
    startIdleJob (device);
    bench.statusBar().setProgressText ("3 out of 12 done");
    // While the job runs, two ticks leave both the progress text and the open ports as they were.
    tick (2);
    EXPECT_EQ (bench.statusBar().getProgressText(), "3 out of 12 done");
    EXPECT_FALSE (portsClosed (bench));

    bench.getEditor().stopTransferJob();
    // One tick after the job stops, the progress text is cleared and the ports close.
    tick();
    EXPECT_TRUE (bench.statusBar().getProgressText().isEmpty());
    EXPECT_TRUE (portsClosed (bench));
}

// Pictures of the window in each state of a connection, for people to look at.
TEST (ConnectionSupervision, ScreenshotsOfEachStateOfAConnection)
{
    struct Case
    {
        const char* name;
        juce::uint8 command;
        EmulatedSynth::Fault fault;
        int ticks;
    };
    // The fault and tick count of each case leave the window in the state named in its screenshot
    // file.
    const Case cases[] = {
        { "connected", Command::requestInfo, EmulatedSynth::Fault::delay (0, 0), 3 },
        { "loading", Command::requestNameList, EmulatedSynth::Fault::silent (1), 4 },
        { "not-responding", Command::requestInfo, EmulatedSynth::Fault::silent (1), 21 },
        { "presets-not-loaded", Command::requestNameList, EmulatedSynth::Fault::partialNameList(), 14 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorBench bench;
        HandTicks tick (bench);
        tick.forgetEarlyTicks();
        bench.getSynth().injectFault (c.command, c.fault);
        tick (c.ticks);
        // Pumping before the capture gives the window time to repaint in its new state.
        bench.pump (100);
        const auto file = bench.saveScreenshot (juce::String ("connection-") + c.name);
        EXPECT_TRUE (file.existsAsFile());
    }
}

/*
 * Tests DeviceList's two pure helpers, numberEqualNames and describeChanges, with case tables. It
 * then runs the bench with extra emulated synths to check the whole path: ports plugged in or
 * unplugged, the names the device menu and pill show, and the status line the editor writes after
 * each change. Some scenarios wait on the running connection timer. Others stop it with HandTicks
 * and tick by hand, either because one tick's status would be replaced by the next or because a
 * label must show within one tick. menuDeviceNames reads names off the opened device menu, so each
 * call opens and dismisses it.
 */
#include "workflows/ConnectionTestSupport.h"

#include "workflows/DeviceList.h"

#include <gtest/gtest.h>

// The devices present, their shown names, and what the status line says
// when devices come and go.

namespace
{
using Access = EditorTestAccess;

// Keeps the device entries, or the "No Devices Found" placeholder, by dropping the three fixed
// items. If the menu never opens, the wait's result is ignored and the list comes back empty.
juce::StringArray menuDeviceNames (EditorBench& bench)
{
    bench.click (bench.connectionPill());
    bench.waitUntil ([&] { return ! bench.readMenu().empty(); }, "the device menu");
    juce::StringArray names;
    for (const auto& item : bench.readMenu())
        if (item.text != "Choose another MIDI Device..." && item.text != "Rename Device..." && item.text != "Disconnect")
            names.add (item.text);
    bench.dismissMenu();
    return names;
}
} // namespace

TEST (DeviceList, NumbersEveryMemberOfAGroupOfEqualNamesInListOrder)
{
    struct Case
    {
        juce::StringArray names, shown;
    };
    // Every member of a group of equal names is numbered from 1 in list order, the first included,
    // so "A", "B", "A", "A" becomes "A 1", "B", "A 2", "A 3". A comparison that respects case
    // keeps "Tolvane" and "tolvane" apart. A lone name stays bare, and an empty list stays empty.
    const Case cases[] = {
        { { "A", "B", "A", "A" }, { "A 1", "B", "A 2", "A 3" } },
        { { "Tolvane", "tolvane" }, { "Tolvane", "tolvane" } },
        { { "Studio", "Lusko", "Studio" }, { "Studio 1", "Lusko", "Studio 2" } },
        { { "Tolvane" }, { "Tolvane" } },
        { {}, {} },
    };
    for (const auto& c : cases)
    {
        // numberEqualNames edits the array in place, so each case works on a copy.
        auto names = c.names;
        DeviceList::numberEqualNames (names);
        EXPECT_EQ (names, c.shown) << c.names.joinIntoString (", ");
    }
}

TEST (DeviceList, SaysWhatWasPluggedInOrOutPluggedDevicesFirst)
{
    struct Case
    {
        int previous;
        bool noneLeft;
        juce::StringArray plugged, unplugged;
        const char* text;
    };
    // The arguments are the count before the change, whether no device is left, and the names
    // plugged in and unplugged. One name is named and two or more are counted. A plug wins over an
    // unplug in the same change. With nothing left, a previous count of 2 gives the devices-lost
    // text, but a previous count of 1 just names the unplugged device. No change gives an empty
    // string.
    const Case cases[] = {
        { 1, false, { "Lusko" }, {}, "Lusko plugged in" },
        { 1, false, { "Lusko", "Tolvane 2" }, {}, "2 new devices plugged in" },
        { 3, false, {}, { "Lusko" }, "Lusko unplugged" },
        { 3, false, {}, { "Lusko", "Tolvane 2" }, "2 devices unplugged" },
        { 2, false, { "Lusko" }, { "Tolvane 2" }, "Lusko plugged in" },
        { 2, true, {}, { "Tolvane 2" }, "Devices lost - replug your device or restart Pelmora" },
        { 1, true, {}, { "Tolvane" }, "Tolvane unplugged" },
        { 1, false, {}, {}, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeviceList::describeChanges (c.previous, c.noneLeft, c.plugged, c.unplugged), c.text) << c.text;
}

TEST (DeviceList, ReportsDevicesPluggedInAndOutWithTheirCountsAndNumbersEqualModels)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    ASSERT_TRUE (waitForSettled (bench));

    auto& second = extra.plugIn (tolvaneModel(), 2);
    ASSERT_TRUE (waitForStatus (bench, "Tolvane 2 plugged in"));
    // The device already connected gains "1" as soon as a second device of its model appears; its
    // key and state show it was not reconnected.
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane 1") << "the connected device takes its number without reconnecting";
    EXPECT_EQ (stateOf (bench), 1);
    EXPECT_EQ (Access::currentDevice (bench.getEditor()).deviceKey, bench.getSynth().describe().deviceKey);
    EXPECT_EQ (menuDeviceNames (bench), juce::StringArray ({ "Tolvane 1", "Tolvane 2" }));

    // Two at once, within one tick.
    auto& luskoA = extra.add (luskoModel(), 1);
    auto& luskoB = extra.add (luskoModel(), 2);
    bench.ports.plugIn (luskoA);
    bench.ports.plugIn (luskoB);
    ASSERT_TRUE (waitForStatus (bench, "2 new devices plugged in"));
    EXPECT_EQ (menuDeviceNames (bench), juce::StringArray ({ "Tolvane 1", "Tolvane 2", "Lusko 1", "Lusko 2" }));

    bench.ports.unplug (luskoA);
    bench.ports.unplug (luskoB);
    ASSERT_TRUE (waitForStatus (bench, "2 devices unplugged"));

    bench.ports.unplug (second);
    ASSERT_TRUE (waitForStatus (bench, "Tolvane 2 unplugged"));
    // With the second device of that model gone, the connected device's number is dropped.
    EXPECT_TRUE (bench.waitUntil ([&] { return bench.connectionPill().getDeviceName() == "Tolvane"; }, "the plain name again"));

    // A plug and an unplug within one tick: the plug is told.
    bench.ports.plugIn (luskoA);
    ASSERT_TRUE (waitForStatus (bench, "Lusko plugged in"));
    bench.ports.plugIn (second);
    bench.ports.unplug (luskoA);
    ASSERT_TRUE (waitForStatus (bench, "Tolvane 2 plugged in"));
}

TEST (DeviceList, TheConnectedDeviceGoingAloneIsToldOnceAndAllGoingAtOnceIsDevicesLost)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    auto& second = extra.plugIn (luskoModel(), 1);
    ASSERT_TRUE (waitForSettled (bench));
    // By hand from here: the disconnect is told for one tick only.
    HandTicks tick (bench, { &second });
    tick();

    bench.ports.unplug (bench.getSynth());
    // until checks before each tick, so a status that lasts a single tick is still caught.
    ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == "Tolvane disconnected"; }));
    // The connected device going alone makes the program take the remaining device.
    ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == "Lusko connected"; })) << "the other device is taken next";

    bench.ports.plugIn (bench.getSynth());
    ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == "Tolvane plugged in"; }));
    // Both remaining devices go within one tick, which counts as all going at once: the lost text
    // and state 0.
    bench.ports.unplug (bench.getSynth());
    bench.ports.unplug (second);
    ASSERT_TRUE (tick.until ([&] { return bench.getStatusText() == "Devices lost - replug your device or restart Pelmora"; }));
    EXPECT_EQ (stateOf (bench), 0);
}

TEST (DeviceList, AfterTheUserDisconnectedTheDeviceItsUnplugIsReported)
{
    EditorBench bench;
    ASSERT_TRUE (waitForSettled (bench));
    bench.click (bench.connectionPill());
    ASSERT_TRUE (bench.pickMenuItem ("Disconnect"));
    EXPECT_EQ (bench.getStatusText(), "Tolvane disconnected");

    // Unplugging and plugging in are still reported after a user disconnect, even though no
    // connection is attempted.
    bench.ports.unplug (bench.getSynth());
    ASSERT_TRUE (waitForStatus (bench, "Tolvane unplugged"));
    bench.ports.plugIn (bench.getSynth());
    ASSERT_TRUE (waitForStatus (bench, "Tolvane plugged in"));
    // About 600 ms of ticks with the device present, still leaving state 0.
    bench.pump (600);
    EXPECT_EQ (stateOf (bench), 0) << "automatic connection stays off";
}

TEST (DeviceList, LabelsReplaceNamesAndJoinTheNumbering)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    auto& second = extra.plugIn (tolvaneModel(), 2);
    ASSERT_TRUE (waitForSettled (bench));
    auto& processor = bench.getProcessor();
    const auto firstKey = bench.getSynth().describe().deviceKey;
    const auto secondKey = second.describe().deviceKey;

    struct Case
    {
        const char* what;
        juce::String firstLabel, secondLabel;
        juce::StringArray shown;
    };
    // Labels count as names for numbering. A label equal to the other device's default name
    // numbers both, and labels that differ only in case stay unnumbered.
    const Case cases[] = {
        { "one labelled", "Studio", "", { "Studio", "Tolvane" } },
        { "both the same label", "Studio", "Studio", { "Studio 1", "Studio 2" } },
        { "a label equal to the other's default name", "Tolvane", "", { "Tolvane 1", "Tolvane 2" } },
        { "labels differing in case", "studio", "Studio", { "studio", "Studio" } },
    };
    // A new label shows from the next tick on; a busy machine (Wine) may
    // give none for a while, so the scenario ticks by hand.
    HandTicks tick (bench, { &second });
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setDeviceLabel (firstKey, c.firstLabel);
        processor.setDeviceLabel (secondKey, c.secondLabel);
        // The labels set directly on the processor show from this tick on.
        tick();
        EXPECT_EQ (menuDeviceNames (bench), c.shown);
        // The connected device is listed first, so the pill shows the first shown name.
        EXPECT_EQ (bench.connectionPill().getDeviceName(), c.shown[0]);
    }
}

TEST (DeviceList, ThePillMakesRoomForEveryNewNameAtOnce)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    ASSERT_TRUE (waitForSettled (bench));
    auto& processor = bench.getProcessor();
    auto& pill = bench.connectionPill();
    const auto firstKey = bench.getSynth().describe().deviceKey;
    const juce::String label ("Studio Rack Left Upper");

    struct Case
    {
        const char* what;
        std::function<void()> change;
        juce::String shown;
    };
    // The cases run in order and each builds on the last. The second case plugs in a device, and
    // the third unplugs extra.synths.back(), which is that device.
    const Case cases[] = {
        { "a label", [&] { processor.setDeviceLabel (firstKey, label); }, label },
        { "a number, when another device takes the name", [&]
          {
              auto& second = extra.plugIn (tolvaneModel(), 2);
              processor.setDeviceLabel (second.describe().deviceKey, label);
          },
          label + " 1" },
        { "the number gone with that device", [&] { bench.ports.unplug (*extra.synths.back()); }, label },
        { "the label taken away", [&] { processor.setDeviceLabel (firstKey, {}); }, "Tolvane" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        ASSERT_TRUE (bench.waitUntil ([&] { return pill.getDeviceName() == c.shown; }, "the new name"));
        // Checked after every change, so the pill re-measures itself for labels, numbers and
        // defaults alike.
        EXPECT_EQ (pill.getWidth(), pill.getPreferredWidth()) << "the pill cuts or pads its name until the next resize";
    }
}

TEST (DeviceList, APortMatchedByNameAloneIsNeverConnectedAndSilencesTheReports)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    // The bench's synth goes, and a bare port pair named like the first model takes its place. The
    // pair has no emulated synth behind it.
    bench.ports.unplug (bench.getSynth());
    bench.ports.addOutput ({ "Tolvane", "tolvane-out" });
    bench.ports.addInput ({ "Tolvane", "tolvane-in" });

    ASSERT_TRUE (waitForStatus (bench, "Looking for devices..."));
    EXPECT_EQ (stateOf (bench), 0);
    // The name-only pair is neither connected nor listed.
    EXPECT_EQ (menuDeviceNames (bench), juce::StringArray ({ "No Devices Found" }));

    // A USB device is still connected, but nothing is reported meanwhile.
    auto& lusko = extra.add (luskoModel(), 1);
    auto& other = extra.add (luskoModel(), 2);
    bench.ports.plugIn (lusko);
    // A real device plugged in meanwhile still connects.
    ASSERT_TRUE (waitForSettled (bench));
    bench.ports.plugIn (other);
    ASSERT_TRUE (bench.waitUntil ([&] { return bench.connectionPill().getDeviceName() == "Lusko 1"; }, "the other Lusko listed"));
    // The second device is listed (the pill numbers the first), yet the status still reads
    // "connected": no plug-in report while the name-only pair exists.
    EXPECT_EQ (bench.getStatusText(), "Lusko connected");

    // Once the name-only port is gone, what changed meanwhile is told.
    bench.ports.removePort ("tolvane-out");
    bench.ports.removePort ("tolvane-in");
    // Once the pair is gone, the plug-in that happened meanwhile is reported.
    ASSERT_TRUE (waitForStatus (bench, "Lusko 2 plugged in"));
    bench.ports.unplug (other);
    ASSERT_TRUE (waitForStatus (bench, "Lusko 2 unplugged"));
}

TEST (DeviceList, WhileAJobRunsChangesAreTakenInSilentlyAndNeverToldLater)
{
    EditorBench bench;
    ExtraSynths extra (bench);
    ASSERT_TRUE (waitForSettled (bench));
    bench.getEditor().setStatusText ("Uploading...");
    // While this job runs, the program takes in port changes without writing them to the status
    // line.
    startIdleJob (Access::device (bench.getEditor()));

    extra.plugIn (luskoModel(), 1);
    bench.pump (600);
    EXPECT_EQ (bench.getStatusText(), "Uploading...");

    bench.getEditor().stopTransferJob();
    bench.pump (600);
    // The plug-in made during the job is still not reported after the job stops.
    EXPECT_EQ (bench.getStatusText(), "Uploading...");
}

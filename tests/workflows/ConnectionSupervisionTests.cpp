#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include "core/Sysex.h"

#include <gtest/gtest.h>

// The program finds, connects and supervises a synthesizer on its own, on
// the ticks of its 250 ms timer, as the user meets it in the window.

namespace
{
using Access = EditorTestAccess;

bool namesLoaded (EditorBench& bench)
{
    return bench.devicePane().allSlots.size() == 360 && ! bench.devicePane().loading;
}

bool portsClosed (EditorBench& bench)
{
    return bench.ports.getOpenOutputCount() == 0 && bench.ports.getOpenInputCount() == 0;
}
} // namespace

TEST (ConnectionSupervision, ConnectsTheDevicePresentAtStartLoadsItsNamesAndClosesItsPortsWhenIdle)
{
    EditorBench bench;
    auto& editor = bench.getEditor();

    ASSERT_TRUE (bench.waitUntil ([&] { return namesLoaded (bench); }, "the device's 360 names"));
    EXPECT_EQ (Access::connectionState (editor), 1);
    EXPECT_EQ (bench.getStatusText(), "Tolvane connected");
    EXPECT_EQ (bench.getDeviceRows().size(), 360u);
    EXPECT_EQ (bench.getDeviceRows().front().name, "Preset 001");
    EXPECT_EQ (bench.getDeviceRows().back().name, "Preset 360");
    EXPECT_EQ (bench.devicePane().getCountText(), "0 free");
    EXPECT_EQ (bench.connectionPill().getDeviceName(), "Tolvane");
    EXPECT_EQ (Access::currentDevice (editor).deviceKey, bench.getSynth().describe().deviceKey);
    EXPECT_EQ (bench.getProcessor().assignedDevice->deviceKey, bench.getSynth().describe().deviceKey);

    EXPECT_TRUE (bench.waitUntil ([&] { return portsClosed (bench); }, "the idle device's ports to close"));
    bench.pump (600);
    EXPECT_EQ (Access::connectionState (editor), 1) << "closed ports are not a lost device";
    EXPECT_TRUE (portsClosed (bench));

    auto& synth = bench.getSynth();
    EXPECT_EQ (synth.countReceived (Sysex::Command::requestInfo), 1);
    EXPECT_EQ (synth.countReceived (Sysex::Command::requestNameList), 1);
    EXPECT_TRUE (synth.getRefused().empty());
    EXPECT_TRUE (synth.getMalformed().empty());
}

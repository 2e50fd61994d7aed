#include "core/Sysex.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include "DeviceTestSupport.h"

// A driver may never finish a send; a job stopped inside one is then killed
// where the platform does that (TerminateThread on Windows), and whatever it
// held stays taken. So nothing the window does with the ports may wait for a
// send under way.
TEST_F (ConnectedDeviceTest, ASendStuckInTheDriverHoldsUpNothingTheWindowDoes)
{
    synth.fillWithPresets();
    const auto output = synth.getOutputPort().identifier;
    ports.setSendsStall (output, true);
    auto stuck = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
    ASSERT_TRUE (ports.waitForStalledSends (output, 1));

    struct Case
    {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        { "a request to the same port", [this] { device->requestDeviceInfo(); } },
        { "closing the ports", [this] { device->disconnectPorts(); } },
        { "opening them again", [this] { EXPECT_TRUE (device->connectPorts()); } },
        { "a request to the reopened port", [this] { device->requestDeviceInfo(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto done = std::async (std::launch::async, c.act);
        if (done.wait_for (std::chrono::seconds (5)) != std::future_status::ready)
        {
            ADD_FAILURE() << "it waited for the stuck send";
            ports.setSendsStall (output, false);
        }
        done.get();
    }
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestInfo, 1));

    // Once the driver lets it go, the stuck send goes out and is answered.
    ports.setSendsStall (output, false);
    EXPECT_TRUE (stuck.get());
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (synth.isSlotFree (5));
    EXPECT_EQ (synth.countReceived (Sysex::Command::requestInfo), 1) << "the request to the stuck port was dropped";
}

//==============================================================================
// The window's sends give up soon on a port that a send stuck in the driver
// holds; a job's request is the job's whole purpose and waits for the port
// instead, as long as its exit flag and the ports allow.
class StuckWindowSendTest : public ConnectedDeviceTest
{
protected:
    void TearDown() override
    {
        releaseWindowSend();
        ConnectedDeviceTest::TearDown();
    }

    // A request of the window's that stays in the driver until released.
    void stickWindowSend()
    {
        ports.setSendsStall (output, true);
        windowSend = std::async (std::launch::async, [this] { device->requestDeviceInfo(); });
        ASSERT_TRUE (ports.waitForStalledSends (output, 1));
    }

    void releaseWindowSend()
    {
        ports.setSendsStall (output, false);
        if (windowSend.valid())
            windowSend.get();
    }

    // Far longer than the window waits for the port.
    static constexpr int longerThanTheWindowWaitsMs = 1000;

    const juce::String output = synth.getOutputPort().identifier;
    std::future<void> windowSend;
};

TEST_F (StuckWindowSendTest, AJobsRequestWaitsBehindASlowSendOfTheWindow)
{
    synth.fillWithPresets();
    struct Case { const char* what; juce::uint8 command; std::function<bool (MidiDevice&, juce::Thread&)> run; };
    const Case cases[] = {
        { "delete", Sysex::Command::deleteSlot, [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (8, t); } },
        { "fetch", Sysex::Command::requestDump,
          [this] (MidiDevice& d, juce::Thread& t) { return d.requestPresetDump (9, t) == synth.getPreset (9); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearRecords();
        stickWindowSend();
        auto result = startJob ([&] (juce::Thread& t) { return c.run (*device, t); });
        EXPECT_EQ (result.wait_for (std::chrono::milliseconds (longerThanTheWindowWaitsMs)), std::future_status::timeout)
            << "the job gave up on the port";

        releaseWindowSend();
        EXPECT_TRUE (result.get());
        ASSERT_TRUE (synth.waitUntilIdle());
        const std::vector<int> expected { Sysex::Command::requestInfo, c.command };
        EXPECT_EQ (commandsReceived (synth), expected);
    }
}

// A send that the driver never finishes holds the port for good: the job
// gives its request up once it waited as long as a device may take to answer
// (the window's 5 s), and goes on once the port is free again.
TEST_F (StuckWindowSendTest, AJobGivesUpOnAPortHeldLongerThanADeviceMayTakeToAnswer)
{
    synth.fillWithPresets();
    stickWindowSend();
    const auto start = nowMs();
    auto result = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (8, t); });
    ASSERT_EQ (result.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);
    const auto elapsed = nowMs() - start;
    EXPECT_FALSE (result.get());
    EXPECT_GE (elapsed, 5000.0 - 50.0);
    EXPECT_LT (elapsed, 5000.0 + 2000.0);

    releaseWindowSend();
    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (8, t); }));
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_TRUE (synth.isSlotFree (8));
}

// A request that never went out is owed no answer: the next one asks nothing first.
TEST_F (StuckWindowSendTest, ADumpRequestThatCouldNotSendOwesNothing)
{
    synth.fillWithPresets();
    struct Case { const char* what; std::function<void (MidiDevice&)> end; };
    const Case cases[] = {
        { "the job told to exit", [] (MidiDevice& d) { d.signalJobExit(); } },
        { "the ports closed", [] (MidiDevice& d) { d.disconnectPorts(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (device->ensureConnected());
        synth.clearRecords();
        stickWindowSend();
        auto result = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
        EXPECT_EQ (result.wait_for (std::chrono::milliseconds (longerThanTheWindowWaitsMs)), std::future_status::timeout)
            << "the job gave up on the port";

        const auto start = nowMs();
        c.end (*device);
        ASSERT_EQ (result.wait_for (std::chrono::seconds (5)), std::future_status::ready);
        EXPECT_LT (nowMs() - start, 2000.0) << "it waited for a dump never asked for";
        EXPECT_TRUE (result.get().empty());

        releaseWindowSend();
        ASSERT_TRUE (device->ensureConnected());
        const auto nextStart = nowMs();
        EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); }), synth.getPreset (7));
        EXPECT_LT (nowMs() - nextStart, 2000.0) << "it waited for a reply never asked for";
        ASSERT_TRUE (synth.waitUntilIdle());
        const std::vector<int> expected { Sysex::Command::requestInfo, Sysex::Command::requestDump };
        EXPECT_EQ (commandsReceived (synth), expected);
    }
}

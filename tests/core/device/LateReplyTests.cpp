#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

// Replies carry nothing of the request they answer. One that comes late, or
// is still owed to a request that failed, must never pass for the reply to a
// later request.

// A dump that comes late for an abandoned request must never pass for the reply to the next one.
TEST_F (ConnectedDeviceTest, LateDumpIsNotTakenForTheNextRequest)
{
    synth.fillWithPresets();
    ASSERT_NE (synth.getPreset (5), synth.getPreset (7));

    struct Case { const char* what; EmulatedSynth::Fault fault; int partsSentBeforeAbandon; };
    const Case cases[] = {
        { "whole dump after the next request", EmulatedSynth::Fault::delay (400, 1), 0 },
        { "dump straddling the next request", EmulatedSynth::Fault::slowParts (150, 1), 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearRecords();
        synth.injectFault (Sysex::Command::requestDump, c.fault);
        // The next answer takes a moment too, as a real device's would, so the stale dump arrives first.
        synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::delay (100, 1));

        auto first = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
        ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));
        ASSERT_TRUE (waitUntil ([&] { return synth.getSent().size() >= static_cast<size_t> (c.partsSentBeforeAbandon); }));
        device->signalJobExit();
        EXPECT_TRUE (first.get().empty());

        EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); }), synth.getPreset (7));
    }
}

// Acknowledgements carry nothing of what they answer: one owed to an abandoned
// message must not pass for the answer to the next one, which the synth refuses.
TEST_F (ConnectedDeviceTest, LateAcknowledgementIsNotTakenForTheNextMessage)
{
    synth.fillWithPresets();
    const auto kept = synth.getPreset (6);

    struct Case { const char* what; std::function<void (MidiDevice&)> abandon; };
    const Case cases[] = {
        { "job told to exit", [] (MidiDevice& d) { d.signalJobExit(); } },
        { "ports closed", [] (MidiDevice& d) { d.disconnectPorts(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::delay (300, 1));
        // Refused a moment after the request arrives: the late answer comes first.
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3, 1, 50));

        auto first = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
        ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));
        c.abandon (*device);
        EXPECT_FALSE (first.get());
        ASSERT_TRUE (device->ensureConnected());

        EXPECT_FALSE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (6, t); }));
        EXPECT_EQ (synth.getPreset (6), kept);
        EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 4);
    }
}

// A fetch that failed leaves its reply owed, whatever ended its wait, so the
// next fetch never returns the dump of the slot asked for before.
TEST_F (ConnectedDeviceTest, FailedFetchNeverLendsItsReplyToTheNextOne)
{
    synth.fillWithPresets();
    synth.setPreset (100, makePresetDump (model, "Two Parts", 2, 1, 40, 100));
    ASSERT_NE (synth.getPreset (10), synth.getPreset (20));

    struct Case
    {
        const char* what;
        std::vector<EmulatedSynth::Fault> faults;
        std::function<void (MidiDevice&)> duringTheWait;
    };
    const Case cases[] = {
        // The tail of a dump the synth sent on its own, whose part 1 went by before the request.
        { "a tail ends the wait", { EmulatedSynth::Fault::unsolicitedDump (100, 1, 2, 400) }, {} },
        { "the ports reopen", { EmulatedSynth::Fault::delay (400, 1) }, [] (MidiDevice& d) { ASSERT_TRUE (d.connectPorts()); } },
    };
    for (const auto& c : cases)
    {
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE (juce::String (c.what) + ", round " + juce::String (round));
            synth.clearRecords();
            for (const auto& f : c.faults)
                synth.injectFault (Sysex::Command::requestDump, f);
            // The next answer takes a moment too, as a real device's would, so a stale dump arrives first.
            synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::delay (100, 1));

            auto first = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (10, t); });
            ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));
            if (c.duringTheWait)
                c.duringTheWait (*device);
            const auto fetched = first.get();
            EXPECT_TRUE (fetched.empty() || fetched == synth.getPreset (10));

            EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (20, t); }), synth.getPreset (20));
            ASSERT_TRUE (synth.waitUntilIdle());
        }
    }
}

TEST_F (ConnectedDeviceTest, DumpThatNeverComesHoldsUpTheNextRequestAtMostThreeSeconds)
{
    synth.fillWithPresets();
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::silent (1));
    auto first = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));
    device->signalJobExit();
    EXPECT_TRUE (first.get().empty());

    const auto start = nowMs();
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); }), synth.getPreset (7));
    const auto elapsed = nowMs() - start;
    EXPECT_GE (elapsed, 3000.0 - 300.0);
    // Room for a loaded machine, yet short of a second wait.
    EXPECT_LT (elapsed, 3000.0 + 1500.0);
}

// A part answered only after its wait ran out is sent again, and no answer
// tells which of the two sends it answers. None may pass for the answer to
// the next part, which the synth refuses: the store is reported stored only
// when the synth holds it. Held-back answers come when the program sends
// again, so the order does not depend on how busy the machine is.
TEST_F (ConnectedDeviceTest, AnswersOwedToAResentPartAreNeverTakenForTheNextPart)
{
    using Fault = EmulatedSynth::Fault;
    const auto dump = makePresetDump (model, "Slow Start", 2, 4);

    struct Case
    {
        const char* what;
        std::vector<Fault> faults;
        int sends;
    };
    const Case cases[] = {
        { "the first send answered once the resend went out, the resend at once",
          { Fault::heldBack(), Fault::answer (1), Fault::refuse (3) }, 2 + 3 },
        // Its first answer comes within the resend's wait, its second only after that wait.
        { "each send answered only once the next went out", { Fault::heldBack(), Fault::heldBack(), Fault::refuse (3) }, 3 },
        { "the third send answered at once", { Fault::heldBack(), Fault::heldBack(), Fault::answer (1), Fault::refuse (3) }, 3 + 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.clearAllSlots();
        for (const auto& f : c.faults)
            synth.injectFault (Sysex::Command::storePart, f);

        EXPECT_FALSE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 12, t); }));
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_TRUE (synth.isSlotFree (12));
        EXPECT_EQ (synth.countReceived (Sysex::Command::storePart), c.sends);
    }
}

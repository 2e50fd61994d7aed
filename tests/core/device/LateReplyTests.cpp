#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

#include <algorithm>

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

// A dump that never comes holds up the next fetch until the device could
// no longer send it, one tolerance after the lost request went out, and no
// longer; nothing is sent meanwhile to find out.
TEST_F (ConnectedDeviceTest, ADumpThatNeverComesHoldsUpTheNextFetchUntilTheDeviceCouldNoLongerSendIt)
{
    synth.fillWithPresets();
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::silent (1));
    auto first = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));
    const auto lostAt = nowMs();
    device->signalJobExit();
    EXPECT_TRUE (first.get().empty());

    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); }), synth.getPreset (7));
    EXPECT_GE (nowMs() - lostAt, 5000.0 - 100.0);
    EXPECT_LT (nowMs() - lostAt, 5000.0 + 1500.0);
    EXPECT_EQ (commandsReceived (synth), (std::vector<int> { Sysex::Command::requestDump, Sysex::Command::requestDump }));
}

// A part answered only after its wait ran out is sent again, and no answer
// tells which of the two sends it answers: any answer of status 0 says the
// synth took the part. None may pass for the answer to the next part: the
// store is reported stored only when the synth holds it. Part 1 is answered
// at once; part 2 is the slow one.
TEST_F (ConnectedDeviceTest, AnswersOwedToAResentPartAreNeverTakenForTheNextPart)
{
    using Fault = EmulatedSynth::Fault;
    const auto dump = makePresetDump (model, "Slow Start", 3, 4);

    struct Case
    {
        const char* what;
        std::vector<Fault> faults;
        bool stored;
        int sends;
    };
    // A send answered 3.5 s after it went out: after the resend, within the device's tolerance.
    const auto late = Fault::delay (3500, 1);
    const Case cases[] = {
        { "the first send answered after the resend went out, the resend at once, the next part refused",
          { late, Fault::answer (1), Fault::refuse (3) }, false, 1 + 2 + 3 },
        { "the first send answered after the resend went out, the resend a second later, the next part refused",
          { late, Fault::delay (1000, 1), Fault::refuse (3) }, false, 1 + 2 + 3 },
        { "each send answered late, the next part refused", { late, late, Fault::refuse (3) }, false, 1 + 2 + 3 },
        { "each send answered late, the next part taken", { late, late }, true, 1 + 2 + 1 },
        // Both answers may come before the program looks: the refusal must not hide the success.
        { "the first send taken late, the resend refused", { late, Fault::refuse (1) }, true, 1 + 2 + 1 },
        // The synth takes the last part twice, which changes nothing.
        { "the last part answered late", { Fault::answer (1), late }, true, 1 + 1 + 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.clearAllSlots();
        synth.injectFault (Sysex::Command::storePart, Fault::answer (1));
        for (const auto& f : c.faults)
            synth.injectFault (Sysex::Command::storePart, f);

        EXPECT_EQ (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 12, t); }), c.stored);
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.getPreset (12) == dump, c.stored);
        EXPECT_EQ (synth.isSlotFree (12), ! c.stored);
        EXPECT_EQ (synth.countReceived (Sysex::Command::storePart), c.sends);
    }
}

// An answer a stopped request still owes comes late, within the device's
// tolerance: the next request of its kind goes out only after it, whatever
// else the device says meanwhile, and takes its own answer. A job told to
// exit while it waits sends nothing.
TEST_F (ConnectedDeviceTest, AnAnswerOwedLateWithinTheToleranceNeverPassesForTheNextRequest)
{
    const auto input = synth.getInputPort().identifier;
    const auto unasked = [this, input] { ports.deliver (input, buildRequest (model, Sysex::Command::info, std::vector<juce::uint8> (12, 0x54))); };
    struct Meanwhile
    {
        const char* what;
        std::function<void()> act;
        bool stopped;
    };
    const Meanwhile meanwhile[] = {
        { "nothing", [] {}, false },
        { "the window asks and is answered", [this] { device->requestDeviceInfo(); }, false },
        { "information sent unasked, twice", [&] { unasked(); unasked(); }, false },
        { "the job told to exit", [this] { device->signalJobExit(); }, true },
    };
    struct Kind
    {
        const char* what;
        juce::uint8 command;
        std::function<bool (MidiDevice&, juce::Thread&)> abandoned;
        std::function<void()> prepareNext;
        std::function<bool (MidiDevice&, juce::Thread&)> next; // true when it took its own answer
        int sends;
    };
    const Kind kinds[] = {
        { "acknowledgement", Sysex::Command::deleteSlot,
          [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (5, t); },
          [this] { synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3)); },
          [this] (MidiDevice& d, juce::Thread& t) { return ! d.deleteDeviceSlot (6, t) && ! synth.isSlotFree (6); }, 1 + 3 },
        { "dump", Sysex::Command::requestDump,
          [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (5, t).empty(); },
          [] {},
          [this] (MidiDevice& d, juce::Thread& t) { return d.requestPresetDump (7, t) == synth.getPreset (7); }, 1 + 1 },
    };
    for (const auto& k : kinds)
    {
        for (const auto& m : meanwhile)
        {
            SCOPED_TRACE (juce::String (k.what) + ", meanwhile " + m.what);
            synth.clearFaults();
            synth.clearRecords();
            synth.fillWithPresets();
            synth.injectFault (k.command, EmulatedSynth::Fault::delay (4000, 1));

            auto first = startJob ([&] (juce::Thread& t) { return k.abandoned (*device, t); });
            ASSERT_TRUE (synth.waitForReceived (k.command, 1));
            device->signalJobExit();
            EXPECT_FALSE (first.get());

            k.prepareNext();
            auto next = startJob ([&] (juce::Thread& t) { return k.next (*device, t); });
            m.act();
            ASSERT_NE (next.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::timeout);
            const auto tookItsOwn = next.get();
            if (! m.stopped)
            {
                EXPECT_TRUE (tookItsOwn);
            }
            ASSERT_TRUE (synth.waitUntilIdle());
            EXPECT_EQ (synth.countReceived (k.command), m.stopped ? 1 : k.sends);
        }
    }
}

// A stopped request's answer lost, and the ports closed and opened again:
// the next request of its kind waits until the device could no longer send
// that answer, and no longer. An answer to something sent after it, of a
// kind a device never sends unasked, shows at once that it is lost.
TEST_F (ConnectedDeviceTest, ALostAnswerHoldsUpItsKindUntilTheDeviceCouldNoLongerSendItOrAnsweredALaterMessage)
{
    struct Case
    {
        const char* what;
        bool fetchFirst;
        double minMs, maxMs;
    };
    const Case cases[] = {
        { "nothing answered since", false, 5000.0 - 100.0, 5000.0 + 1500.0 },
        { "a fetch answered since", true, 0.0, 2500.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
        synth.clearFaults();
        synth.clearRecords();
        synth.fillWithPresets();
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent (1));

        auto abandoned = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
        ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));
        const auto lostAt = nowMs();
        device->signalJobExit();
        EXPECT_FALSE (abandoned.get());
        ASSERT_TRUE (device->connectPorts());

        if (c.fetchFirst)
        {
            EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (9, t); }), synth.getPreset (9));
        }
        EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (7, t); }));
        EXPECT_GE (nowMs() - lostAt, c.minMs);
        EXPECT_LT (nowMs() - lostAt, c.maxMs);
        EXPECT_TRUE (synth.isSlotFree (7));
        EXPECT_FALSE (synth.isSlotFree (5));
        EXPECT_EQ (synth.countReceived (Sysex::Command::requestInfo), 0);
    }
}

// Device information may come unasked at any moment: another program on a
// shared port was answered, or the device spoke on its own, once or twice.
// While the next job waits for the answer a stopped job still owes, it must
// not let that answer pass for the next request's: a fetch would return the
// stopped fetch's preset, and a delete or store the synth refuses would be
// reported done. The owed answer is held until the information has come.
TEST_F (ConnectedDeviceTest, InformationSentUnaskedNeverLetsARequestTakeAnAnswerOwedToAnother)
{
    using Fault = EmulatedSynth::Fault;
    const auto stored = makePresetDump (model, "Never Here", 1, 4);

    struct Case
    {
        const char* what;
        juce::uint8 command;
        std::function<bool (MidiDevice&, juce::Thread&)> stopped;
        std::function<bool (MidiDevice&, juce::Thread&)> next; // true when it did not take the stopped request's answer
    };
    const Case cases[] = {
        { "fetch", Sysex::Command::requestDump,
          [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (5, t).empty(); },
          [this] (MidiDevice& d, juce::Thread& t) { return d.requestPresetDump (7, t) == synth.getPreset (7); } },
        { "delete", Sysex::Command::deleteSlot,
          [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (5, t); },
          [this] (MidiDevice& d, juce::Thread& t) { return ! d.deleteDeviceSlot (7, t) && ! synth.isSlotFree (7); } },
        { "store", Sysex::Command::storePart,
          [&stored] (MidiDevice& d, juce::Thread& t) { return d.storePresetDump (stored, 5, t); },
          [this, &stored] (MidiDevice& d, juce::Thread& t) { return ! d.storePresetDump (stored, 7, t) && synth.getPreset (7) != stored; } },
    };
    // Before the next job starts, or while it waits: once, or twice.
    for (const auto& c : cases)
    {
        for (int when = 0; when < 4; ++when)
        {
            const auto waiting = when >= 2;
            const auto times = when % 2 + 1;
            SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (times) + (waiting ? " while the next job waits" : " before the next job"));
            synth.clearFaults();
            synth.clearRecords();
            synth.fillWithPresets();
            synth.injectFault (c.command, Fault::held());
            if (c.command != Sysex::Command::requestDump)
                synth.injectFault (c.command, Fault::refuse (3));

            auto first = startJob ([&] (juce::Thread& t) { return c.stopped (*device, t); });
            ASSERT_TRUE (synth.waitForReceived (c.command, 1));
            device->signalJobExit();
            EXPECT_FALSE (first.get());

            auto sendUnasked = [&]
            {
                for (int i = 0; i < times; ++i)
                    synth.sendOutOfTurn (synth.makeInfoMessage());
            };
            if (! waiting)
                sendUnasked();
            auto next = startJob ([&] (juce::Thread& t) { return c.next (*device, t); });
            if (waiting)
                sendUnasked();
            synth.releaseHeld();
            EXPECT_TRUE (next.get()) << "the request took the answer owed to the stopped one";
            ASSERT_TRUE (synth.waitUntilIdle());
        }
    }
}

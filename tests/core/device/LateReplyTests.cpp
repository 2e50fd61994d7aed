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

// The device answers in order, so its answer to an information request asked
// after the lost one shows that nothing more is coming: the next request waits
// for that answer, not for a time-out.
TEST_F (ConnectedDeviceTest, DumpThatNeverComesHoldsUpTheNextRequestOnlyForOneRoundTrip)
{
    synth.fillWithPresets();
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::silent (1));
    auto first = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));
    device->signalJobExit();
    EXPECT_TRUE (first.get().empty());

    const auto start = nowMs();
    EXPECT_EQ (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); }), synth.getPreset (7));
    EXPECT_LT (nowMs() - start, 2500.0) << "it waited out a time-out";
    const auto commands = commandsReceived (synth);
    ASSERT_GE (commands.size(), 2u + settleQuestions);
    EXPECT_LE (commands.size(), 2u + settleQuestionsAtMost);
    EXPECT_EQ (commands.front(), Sysex::Command::requestDump);
    EXPECT_EQ (commands.back(), Sysex::Command::requestDump);
    EXPECT_TRUE (std::all_of (commands.begin() + 1, commands.end() - 1, [] (int c) { return c == Sysex::Command::requestInfo; }));
    EXPECT_TRUE (device->takeInfoChanged()) << "the editor still hears of the information";
}

// A part answered only after its wait ran out is sent again, and no answer
// tells which of the two sends it answers: any answer of status 0 says the
// synth took the part. None may pass for the answer to the next part: the
// store is reported stored only when the synth holds it. Held-back answers come
// when the program sends again, so the order does not depend on how busy the
// machine is. Part 1 is answered at once; part 2 is the slow one.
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
    const Case cases[] = {
        { "the first send answered once the resend went out, the resend at once, the next part refused",
          { Fault::heldBack(), Fault::answer (1), Fault::refuse (3) }, false, 1 + 2 + 3 },
        // Part 2's answers about 3 and 4 seconds after its first send.
        { "the resend answered a second after the first send, the next part refused",
          { Fault::heldBack(), Fault::delay (1000, 1), Fault::refuse (3) }, false, 1 + 2 + 3 },
        { "each send answered only once the program sent again, the next part refused",
          { Fault::heldBack(), Fault::heldBack(), Fault::refuse (3) }, false, 1 + 2 + 3 },
        { "each send answered only once the program sent again, the next part taken",
          { Fault::heldBack(), Fault::heldBack() }, true, 1 + 2 + 1 },
        // Both answers may come before the program looks: the refusal must not hide the success.
        { "the first send taken late, the resend refused", { Fault::heldBack(), Fault::refuse (1) }, true, 1 + 2 + 1 },
        // The synth takes the last part twice, which changes nothing.
        { "the last part answered only once the program sent again", { Fault::answer (1), Fault::heldBack() }, true, 1 + 1 + 2 },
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

// However late an owed answer comes, even long after any wait would have
// ended, it comes before the answer to a question asked after it.
TEST_F (ConnectedDeviceTest, AnAnswerOwedLongerThanAnyWaitNeverPassesForTheNextRequests)
{
    synth.fillWithPresets();
    const auto kept = synth.getPreset (6);

    struct Case
    {
        const char* what;
        juce::uint8 command;
        std::function<bool (MidiDevice&, juce::Thread&)> abandoned;
        std::function<void()> prepareNext;
        std::function<bool (MidiDevice&, juce::Thread&)> next;
        int sends;
    };
    const Case cases[] = {
        { "acknowledgement", Sysex::Command::deleteSlot,
          [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (5, t); },
          [this] { synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3)); },
          [&kept, this] (MidiDevice& d, juce::Thread& t) { return ! d.deleteDeviceSlot (6, t) && synth.getPreset (6) == kept; }, 1 + 3 },
        { "dump", Sysex::Command::requestDump,
          [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (5, t).empty(); },
          [] {},
          [this] (MidiDevice& d, juce::Thread& t) { return d.requestPresetDump (7, t) == synth.getPreset (7); }, 1 + 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.injectFault (c.command, EmulatedSynth::Fault::heldBack());

        auto first = startJob ([&] (juce::Thread& t) { return c.abandoned (*device, t); });
        ASSERT_TRUE (synth.waitForReceived (c.command, 1));
        device->signalJobExit();
        EXPECT_FALSE (first.get());

        c.prepareNext();
        EXPECT_TRUE (runJob ([&] (juce::Thread& t) { return c.next (*device, t); }));
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (c.command), c.sends);
        EXPECT_GE (synth.countReceived (Sysex::Command::requestInfo), settleQuestions);
        EXPECT_LE (synth.countReceived (Sysex::Command::requestInfo), settleQuestionsAtMost);
    }
}

// Until the device has answered the question, the next request sends
// nothing. A question the device does not answer within the window's own
// patience is asked once more; a job told to exit meanwhile sends nothing.
TEST_F (ConnectedDeviceTest, AQuestionUnansweredWithinTheWaitIsAskedOnceMore)
{
    synth.fillWithPresets();
    const auto kept = synth.getPreset (6);

    struct Case
    {
        const char* what;
        std::function<void (MidiDevice&)> whileAsking;
        bool sent;
        double minMs;
        int questions;
    };
    const Case cases[] = {
        // Delete 5's answer comes only once a second round of questions went
        // out (the two unanswered that settle it, and one more); the answers
        // to the first round after it, which settle delete 5 (perhaps with
        // one more question, asked as the first of them comes).
        { "no answer within one wait", [] (MidiDevice&) {}, true, 5000.0 - 50.0, settleQuestions + 3 },
        { "the job told to exit", [] (MidiDevice& d) { d.signalJobExit(); }, false, 0.0, settleQuestions },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.fillWithPresets();
        // Delete 5 is answered only once the program has sent more messages than one round of questions.
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::heldBack (settleQuestions + 1));
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3));

        auto abandoned = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
        ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));
        device->signalJobExit();
        EXPECT_FALSE (abandoned.get());

        // The question waits in the synth behind delete 5.
        const auto sentBefore = synth.countArrived();
        const auto start = nowMs();
        auto next = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (6, t); });
        ASSERT_TRUE (synth.waitForArrived (sentBefore + settleQuestions));
        c.whileAsking (*device);
        // Refused: delete 5's answer must not pass for its own.
        EXPECT_FALSE (next.get());
        EXPECT_GE (nowMs() - start, c.minMs);
        EXPECT_EQ (synth.getPreset (6), kept);
        if (! c.sent)
        {
            EXPECT_EQ (synth.countArrived(), sentBefore + settleQuestions) << "slot 6 was asked to be deleted";
            device->requestDeviceInfo(); // lets delete 5's answer go
        }
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), c.sent ? 1 + 3 : 1);
        const auto questions = c.questions + (c.sent ? 0 : 1);
        EXPECT_GE (synth.countReceived (Sysex::Command::requestInfo), questions);
        EXPECT_LE (synth.countReceived (Sysex::Command::requestInfo), questions + (c.sent ? 1 : 0));
    }
}

// A question the device never answered (the answer lost on its way, or sent
// while the ports were closed) must not hold up the questions asked once the
// ports reopen: the stopped request gave its questions up, so none takes an
// answer meant for a later one, and none waits out the device's silence.
TEST_F (ConnectedDeviceTest, AQuestionWhoseAnswerWasLostHoldsUpNothingOnceThePortsReopen)
{
    synth.fillWithPresets();
    synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent (1));
    synth.injectFault (Sysex::Command::requestInfo, EmulatedSynth::Fault::silent (settleQuestions));

    auto abandoned = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));
    device->signalJobExit();
    EXPECT_FALSE (abandoned.get());
    auto unsent = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (6, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestInfo, settleQuestions));
    device->signalJobExit();
    EXPECT_FALSE (unsent.get());

    ASSERT_TRUE (device->connectPorts());
    const auto start = nowMs();
    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (7, t); }));
    EXPECT_LT (nowMs() - start, 2500.0) << "it waited out the device's silence";
    EXPECT_TRUE (synth.isSlotFree (7));
    EXPECT_FALSE (synth.isSlotFree (6));
    EXPECT_GE (synth.countReceived (Sysex::Command::requestInfo), settleQuestions + settleQuestions);
    // One more, and its follower, for each question the stopped request gave up: a slow device might still answer it.
    EXPECT_LE (synth.countReceived (Sysex::Command::requestInfo), settleQuestions + settleQuestionsAtMost + 2 * settleQuestions);
}

// Device information that answers some other question, or none, may come
// while a job waits for the answer to its own: it must not settle what the
// job owes. Delete 5 is answered only once the program has sent two more
// messages, so the owed answer can only come after the job asked twice.
TEST_F (ConnectedDeviceTest, OnlyTheAnswerToItsOwnQuestionSettlesWhatAJobOwes)
{
    synth.fillWithPresets();
    const auto kept = synth.getPreset (6);
    const auto input = synth.getInputPort().identifier;

    struct Case
    {
        const char* what;
        std::vector<EmulatedSynth::Fault> infoFaults;
        std::function<void()> before;
    };
    const Case cases[] = {
        // Answered once delete 5 and the job's question are in, before delete 5.
        { "the window's question, answered late", { EmulatedSynth::Fault::heldBack (2) }, [this] { device->requestDeviceInfo(); } },
        { "information the synth sent unasked", {},
          [&] { ports.deliver (input, buildRequest (model, Sysex::Command::info, std::vector<juce::uint8> (12, 0x54))); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        for (const auto& f : c.infoFaults)
            synth.injectFault (Sysex::Command::requestInfo, f);
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::heldBack (2));
        synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::refuse (3));
        c.before();

        const auto sentBefore = synth.countArrived();
        auto abandoned = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
        ASSERT_TRUE (synth.waitForArrived (sentBefore + 1));
        device->signalJobExit();
        EXPECT_FALSE (abandoned.get());

        // Delete 6 goes out only once delete 5 is answered, and is refused:
        // delete 5's answer must not pass for its own.
        EXPECT_FALSE (runJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (6, t); }));
        EXPECT_EQ (synth.getPreset (6), kept);
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 1 + 3);
        synth.fillWithPresets();
    }
}

// Device information may come unasked at any moment: another program on a
// shared port was answered, or the device spoke on its own. Once, while the
// next job asks behind the answer a stopped job still owes, it must not let
// that answer pass for the next request's: a fetch would return the stopped
// fetch's preset, and a delete or store the synth refuses would be reported
// done. The owed answer is held until the information has come.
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
    // How many messages the next job has sent when the information comes:
    // none yet, or as many as it asks the device before its request.
    for (const auto& c : cases)
    {
        for (juce::uint64 sentByThen = 0; sentByThen <= 3; ++sentByThen)
        {
            SCOPED_TRACE (juce::String (c.what) + ", after " + juce::String (static_cast<int> (sentByThen)) + " messages of the next job");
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

            const auto arrivedBefore = synth.countArrived();
            if (sentByThen == 0)
                synth.sendOutOfTurn (synth.makeInfoMessage());
            auto next = startJob ([&] (juce::Thread& t) { return c.next (*device, t); });
            if (sentByThen > 0)
            {
                EXPECT_TRUE (synth.waitForArrived (arrivedBefore + sentByThen));
                synth.sendOutOfTurn (synth.makeInfoMessage());
            }
            synth.releaseHeld();
            EXPECT_TRUE (next.get()) << "the request took the answer owed to the stopped one";
            ASSERT_TRUE (synth.waitUntilIdle());
        }
    }
}

#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

// Before a request goes out while an answer is still owed, the device is
// asked for its information until its answers show that nothing owed can
// still come. Devices differ in how they take questions sent back to back:
// one answers each, one only the first of a burst, one only the last. Each
// must complete every request it answers, without sitting out a silence it
// does not keep, after lost answers and after a silent spell alike.

namespace
{
using Fault = EmulatedSynth::Fault;
using Bursts = EmulatedSynth::QuestionBursts;
namespace C = Sysex::Command;

struct Kind
{
    const char* what;
    Bursts bursts;
};

const Kind kinds[] = {
    { "a device that answers each question", Bursts::answerEach },
    { "a device that answers only the first question of a burst", Bursts::answerFirst },
    { "a device that answers only the last question of a burst", Bursts::answerLast },
};

// Well below the 5 s the program gives a device that keeps silent, and far
// above the few round trips that settle what is owed, on any machine.
constexpr double settledWithinMs = 2500.0;
constexpr double lostAnswerWaitMs = 3000.0;

template <typename Fn>
auto startJobOn (MidiDevice& device, Fn fn) -> std::future<decltype (fn (std::declval<juce::Thread&>()))>
{
    using Result = decltype (fn (std::declval<juce::Thread&>()));
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    device.startJob ([promise, fn] (juce::Thread& thread) { promise->set_value (fn (thread)); });
    return future;
}

template <typename Result>
Result finish (std::future<Result>& future, MidiDevice& device)
{
    if (future.wait_for (std::chrono::milliseconds (patientWaitMs)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the job did not end";
        device.signalJobExit();
        device.stopJob();
    }
    return future.get();
}

// One kind of device on a synth of its own, so that slow cases of every
// kind run at the same time.
struct KindOfDevice
{
    KindOfDevice (const ModelDescriptor& model, VirtualMidiPorts& ports, int unit, const Kind& k) : kind (k), synth (model, unit)
    {
        synth.fillWithPresets();
        synth.setQuestionBursts (kind.bursts);
        ports.plugIn (synth);
        device = std::make_unique<TolvaneDevice> (synth.describe());
    }

    ~KindOfDevice()
    {
        device.reset();
        for (const auto& m : synth.getMalformed())
            ADD_FAILURE() << kind.what << ": the synth received a malformed message of " << m.bytes.size() << " bytes";
        for (const auto& m : synth.getRefused())
            ADD_FAILURE() << kind.what << ": the synth refused " << m.refusal;
    }

    const Kind& kind;
    EmulatedSynth synth;
    std::unique_ptr<TolvaneDevice> device;
};

struct Outcome
{
    bool ok = false;
    double ms = 0.0;
};

template <typename Fn>
Outcome timed (Fn fn)
{
    const auto start = nowMs();
    const bool ok = fn();
    return { ok, nowMs() - start };
}
} // namespace

class DeviceKindTest : public ::testing::Test
{
protected:
    std::vector<std::unique_ptr<KindOfDevice>> plugInEveryKind()
    {
        std::vector<std::unique_ptr<KindOfDevice>> rigs;
        int unit = 1;
        for (const auto& k : kinds)
            rigs.push_back (std::make_unique<KindOfDevice> (model, ports, unit++, k));
        return rigs;
    }

    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
};

// Two fetches in a row whose dumps are lost, and later an acknowledgement
// lost: each costs its own wait, and every request after them completes
// within a few round trips, also when the window asks for the information
// meanwhile (a device that answers one question of a burst may answer only
// the window's).
TEST_F (DeviceKindTest, EveryKindCompletesWhatItAnswersAfterLostAnswers)
{
    const auto stored = makePresetDump (model, "After Losses", 2, 3);
    for (const bool windowAsks : { false, true })
    {
        SCOPED_TRACE (windowAsks ? "the window asks too" : "only the job asks");
        auto rigs = plugInEveryKind();
        std::vector<std::future<std::vector<Outcome>>> jobs;
        for (auto& rig : rigs)
        {
            auto& synth = rig->synth;
            auto& device = *rig->device;
            synth.injectFault (C::requestDump, Fault::lostAnswer (2));
            synth.injectFault (C::deleteSlot, Fault::lostAnswer (1));
            ASSERT_TRUE (device.connectPorts());
            jobs.push_back (startJobOn (device, [&synth, &device, &stored, windowAsks] (juce::Thread& t)
            {
                auto fetches = [&] (int slot) { return device.requestPresetDump (slot, t) == synth.getPreset (slot); };
                std::vector<Outcome> items;
                items.push_back (timed ([&] { return fetches (20); }));
                items.push_back (timed ([&] { return fetches (21); }));
                if (windowAsks)
                    device.requestDeviceInfo();
                items.push_back (timed ([&] { return fetches (22); }));
                items.push_back (timed ([&] { return fetches (23); }));
                items.push_back (timed ([&] { return device.deleteDeviceSlot (30, t); }));
                items.push_back (timed ([&] { return fetches (24); }));
                items.push_back (timed ([&] { return device.storePresetDump (stored, 13, t); }));
                return items;
            }));
        }

        for (size_t r = 0; r < rigs.size(); ++r)
        {
            auto& rig = *rigs[r];
            SCOPED_TRACE (rig.kind.what);
            const auto items = finish (jobs[r], *rig.device);
            ASSERT_EQ (items.size(), 7u);
            // Fetches 20 and 21 lose their dumps; delete 30 its first answer, and is sent again.
            const bool lost[] = { true, true, false, false, true, false, false };
            for (size_t i = 0; i < items.size(); ++i)
            {
                SCOPED_TRACE ("item " + juce::String (static_cast<int> (i)));
                EXPECT_EQ (items[i].ok, ! lost[i] || i == 4);
                EXPECT_LT (items[i].ms, (lost[i] ? lostAnswerWaitMs : 0.0) + settledWithinMs);
            }
            ASSERT_TRUE (rig.synth.waitUntilIdle());
            EXPECT_TRUE (rig.synth.isSlotFree (30));
            EXPECT_EQ (rig.synth.getPreset (13), stored);
            EXPECT_EQ (rig.synth.countFaultsUsed(), 3);
            if (windowAsks)
            {
                EXPECT_TRUE (rig.device->takeInfoChanged()) << "the window never heard the information";
            }
        }
    }
}

// The synth is switched off behind its interface, so its ports stay and
// nothing answers: a fetch fails, and so does the next request, which asks
// for the information and hears nothing, whether it gives up or is stopped;
// the window asks too and hears nothing. Once the synth is switched on again,
// the next requests complete within a few round trips.
TEST_F (DeviceKindTest, EveryKindCompletesItsFirstRequestOnceItAnswersAgainAfterASilentSpell)
{
    for (const bool stopped : { false, true })
    {
        SCOPED_TRACE (stopped ? "the silent request stopped" : "the silent request given up");
        auto rigs = plugInEveryKind();
        std::vector<std::future<bool>> silentSpells;
        for (auto& rig : rigs)
        {
            auto& synth = rig->synth;
            auto& device = *rig->device;
            ASSERT_TRUE (device.connectPorts());
            synth.switchOff();
            device.requestDeviceInfo();
            silentSpells.push_back (startJobOn (device, [&device, &synth] (juce::Thread& t)
            {
                const auto unanswered = device.requestPresetDump (20, t).empty();
                return unanswered && device.requestPresetDump (21, t).empty() && synth.getReceived().empty();
            }));
        }

        std::vector<int> givenUp;
        for (size_t r = 0; r < rigs.size(); ++r)
        {
            auto& rig = *rigs[r];
            SCOPED_TRACE (rig.kind.what);
            if (stopped)
            {
                // The window's question, fetch 20 and at least the first of the questions asked before fetch 21.
                ASSERT_TRUE (waitUntil ([&] { return rig.synth.countLostWhileOff() >= 1 + 1 + 1; }));
                rig.device->signalJobExit();
            }
            EXPECT_TRUE (finish (silentSpells[r], *rig.device));
            // A stopped request's questions may yet be answered by a slow device, as far as it can tell.
            givenUp.push_back (stopped ? rig.synth.countLostWhileOff() - 2 : 0);
            EXPECT_EQ (rig.synth.countReceived (C::requestDump), 0);
            rig.synth.switchOn();
        }

        std::vector<int> questionsBefore;
        std::vector<std::future<std::vector<Outcome>>> jobs;
        for (auto& rig : rigs)
        {
            auto& synth = rig->synth;
            auto& device = *rig->device;
            questionsBefore.push_back (synth.countReceived (C::requestInfo));
            jobs.push_back (startJobOn (device, [&synth, &device] (juce::Thread& t)
            {
                std::vector<Outcome> items;
                for (const int slot : { 22, 23 })
                    items.push_back (timed ([&] { return device.requestPresetDump (slot, t) == synth.getPreset (slot); }));
                items.push_back (timed ([&] { return device.deleteDeviceSlot (30, t); }));
                return items;
            }));
        }
        for (size_t r = 0; r < rigs.size(); ++r)
        {
            auto& rig = *rigs[r];
            SCOPED_TRACE (rig.kind.what);
            for (const auto& item : finish (jobs[r], *rig.device))
            {
                EXPECT_TRUE (item.ok);
                EXPECT_LT (item.ms, settledWithinMs);
            }
            ASSERT_TRUE (rig.synth.waitUntilIdle());
            EXPECT_TRUE (rig.synth.isSlotFree (30));
            // Only the first fetch asks: three questions, one for the
            // window's still owed, and one more for each of the two answers
            // that may come before the second of its own; and, after a
            // stopped request, one more and its follower for each of its
            // questions, whose late answers are allowed for. The silent
            // request's questions take none of the answers.
            EXPECT_LE (rig.synth.countReceived (C::requestInfo) - questionsBefore[r], settleQuestions + 1 + 2 + 2 * givenUp[r]);
        }
    }
}

// Device information may come unasked at any moment. Whatever the kind of
// device, it must not settle an answer a stopped request still owes: the
// next fetch would return the stopped one's preset, and a delete or store
// the synth refuses would be reported done. The owed answer is held until
// the information has come, after as many of the next job's messages as it
// sends before its request.
TEST_F (DeviceKindTest, InformationSentUnaskedNeverLetsARequestTakeAnotherOnesAnswerWithAnyKind)
{
    const auto stored = makePresetDump (model, "Never Here", 1, 4);

    struct Case
    {
        const char* what;
        juce::uint8 command;
        std::function<bool (MidiDevice&, juce::Thread&)> stopped;
        std::function<bool (EmulatedSynth&, MidiDevice&, juce::Thread&)> next; // true when it did not take the stopped request's answer
    };
    const Case cases[] = {
        { "fetch", C::requestDump,
          [] (MidiDevice& d, juce::Thread& t) { return ! d.requestPresetDump (5, t).empty(); },
          [] (EmulatedSynth& s, MidiDevice& d, juce::Thread& t) { return d.requestPresetDump (7, t) == s.getPreset (7); } },
        { "delete", C::deleteSlot,
          [] (MidiDevice& d, juce::Thread& t) { return d.deleteDeviceSlot (5, t); },
          [] (EmulatedSynth& s, MidiDevice& d, juce::Thread& t) { return ! d.deleteDeviceSlot (7, t) && ! s.isSlotFree (7); } },
        { "store", C::storePart,
          [&stored] (MidiDevice& d, juce::Thread& t) { return d.storePresetDump (stored, 5, t); },
          [&stored] (EmulatedSynth& s, MidiDevice& d, juce::Thread& t) { return ! d.storePresetDump (stored, 7, t) && s.getPreset (7) != stored; } },
    };

    for (const auto& kind : kinds)
    {
        KindOfDevice rig (model, ports, 1, kind);
        auto& synth = rig.synth;
        auto& device = *rig.device;
        ASSERT_TRUE (device.connectPorts());
        for (const auto& c : cases)
        {
            for (juce::uint64 sentByThen = 0; sentByThen <= 3; ++sentByThen)
            {
                SCOPED_TRACE (juce::String (kind.what) + ", " + c.what + ", after " + juce::String (static_cast<int> (sentByThen))
                              + " messages of the next job");
                synth.clearFaults();
                synth.clearRecords();
                synth.fillWithPresets();
                synth.injectFault (c.command, Fault::held());
                if (c.command != C::requestDump)
                    synth.injectFault (c.command, Fault::refuse (3));

                auto first = startJobOn (device, [&] (juce::Thread& t) { return c.stopped (device, t); });
                ASSERT_TRUE (synth.waitForReceived (c.command, 1));
                device.signalJobExit();
                EXPECT_FALSE (finish (first, device));

                const auto arrivedBefore = synth.countArrived();
                if (sentByThen == 0)
                    synth.sendOutOfTurn (synth.makeInfoMessage());
                auto next = startJobOn (device, [&] (juce::Thread& t) { return c.next (synth, device, t); });
                if (sentByThen > 0)
                {
                    EXPECT_TRUE (synth.waitForArrived (arrivedBefore + sentByThen));
                    synth.sendOutOfTurn (synth.makeInfoMessage());
                }
                synth.releaseHeld();
                EXPECT_TRUE (finish (next, device)) << "the request took the answer owed to the stopped one";
                ASSERT_TRUE (synth.waitUntilIdle());
            }
        }
    }
}

// A device slower than the round trip, though well within what the window
// allows it, is still answering the questions of a settle that has ended
// when the request after it goes out: that request's answer comes behind
// theirs, and its wait must not run out while the device is busy with them.
TEST_F (DeviceKindTest, EveryKindSlowerThanTheRoundTripCompletesTheFetchAfterALostDump)
{
    constexpr int answerMs = 1500;
    auto rigs = plugInEveryKind();
    std::vector<std::future<std::vector<bool>>> jobs;
    for (auto& rig : rigs)
    {
        auto& synth = rig->synth;
        auto& device = *rig->device;
        synth.injectFault (C::requestDump, Fault::lostAnswer (1));
        synth.injectFault (C::requestDump, Fault::delay (answerMs));
        synth.injectFault (C::requestInfo, Fault::delay (answerMs));
        ASSERT_TRUE (device.connectPorts());
        jobs.push_back (startJobOn (device, [&synth, &device] (juce::Thread& t)
        {
            std::vector<bool> fetched;
            for (const int slot : { 20, 21, 22 })
                fetched.push_back (device.requestPresetDump (slot, t) == synth.getPreset (slot));
            return fetched;
        }));
    }
    for (size_t r = 0; r < rigs.size(); ++r)
    {
        auto& rig = *rigs[r];
        SCOPED_TRACE (rig.kind.what);
        EXPECT_EQ (finish (jobs[r], *rig.device), (std::vector<bool> { false, true, true }));
        ASSERT_TRUE (rig.synth.waitUntilIdle());
    }
}

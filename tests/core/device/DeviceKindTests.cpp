#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

// Devices differ: one answers at once, one takes its time over every
// message, one answers only one of the window's questions sent back to back,
// one sends its information twice. Each must complete every request it
// answers, after lost answers and after a silent spell alike, and none may
// let a request take an answer owed to another.

namespace
{
using Fault = EmulatedSynth::Fault;
using Bursts = EmulatedSynth::QuestionBursts;
namespace C = Sysex::Command;

struct Kind
{
    const char* what;
    Bursts bursts;
    int answerMs;
    bool repeatsInformation;
};

const Kind kinds[] = {
    { "a device that answers each message at once", Bursts::answerEach, 0, false },
    { "a slow device that takes 400 ms over each message", Bursts::answerEach, 400, false },
    { "a device that answers only the first question of a burst", Bursts::answerFirst, 50, false },
    { "a device that answers only the last question of a burst", Bursts::answerLast, 50, false },
    { "a device that sends its information twice", Bursts::answerEach, 0, true },
};

// Far above a few round trips of the slowest kind, on any machine.
constexpr double settledWithinMs = 2500.0;
// A loss costs the request it hits its wait, and the next of its kind what
// is left of the device's tolerance.
constexpr double lostAnswerCostMs = 5000.0;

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
        synth.setQuestionBursts (kind.bursts, kind.answerMs);
        synth.setRepeatsInformation (kind.repeatsInformation);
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
                EXPECT_LT (items[i].ms, lostAnswerCostMs + settledWithinMs) << "a loss cost more than once";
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
// nothing answers: a fetch fails, and so does the next, whether it gives up
// or is stopped; the window asks too and hears nothing. Once the synth is
// switched on again, the next requests complete: the first once the lost
// fetch could no longer be answered, after the window's question it may
// have been answering first (one tolerance each), the others at once. The
// job asks nothing to find out.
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

        for (size_t r = 0; r < rigs.size(); ++r)
        {
            auto& rig = *rigs[r];
            SCOPED_TRACE (rig.kind.what);
            if (stopped)
            {
                // The window's question and fetch 20.
                ASSERT_TRUE (waitUntil ([&] { return rig.synth.countLostWhileOff() >= 2; }));
                rig.device->signalJobExit();
            }
            EXPECT_TRUE (finish (silentSpells[r], *rig.device));
            EXPECT_EQ (rig.synth.countReceived (C::requestDump), 0);
            rig.synth.switchOn();
        }

        std::vector<std::future<std::vector<Outcome>>> jobs;
        for (auto& rig : rigs)
        {
            auto& synth = rig->synth;
            auto& device = *rig->device;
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
            const auto items = finish (jobs[r], *rig.device);
            ASSERT_EQ (items.size(), 3u);
            for (size_t i = 0; i < items.size(); ++i)
            {
                EXPECT_TRUE (items[i].ok);
                EXPECT_LT (items[i].ms, (i == 0 ? 2 * lostAnswerCostMs : 0.0) + settledWithinMs);
            }
            ASSERT_TRUE (rig.synth.waitUntilIdle());
            EXPECT_TRUE (rig.synth.isSlotFree (30));
            EXPECT_EQ (rig.synth.countReceived (C::requestInfo), 0);
        }
    }
}

// Device information may come unasked at any moment, once or twice.
// Whatever the kind of device, it must not let a request take an answer a
// stopped request still owes: the next fetch would return the stopped one's
// preset, and a delete or store the synth refuses would be reported done.
// The owed answer is held until the information has come, before the next
// job starts or while it waits.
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

    int unit = 1;
    for (const auto& kind : kinds)
    {
        KindOfDevice rig (model, ports, unit++, kind);
        auto& synth = rig.synth;
        auto& device = *rig.device;
        ASSERT_TRUE (device.connectPorts());
        for (const auto& c : cases)
        {
            for (int when = 0; when < 4; ++when)
            {
                const auto waiting = when >= 2;
                const auto times = when % 2 + 1;
                SCOPED_TRACE (juce::String (kind.what) + ", " + c.what + ", " + juce::String (times)
                              + (waiting ? " while the next job waits" : " before the next job"));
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

                auto sendUnasked = [&]
                {
                    for (int i = 0; i < times; ++i)
                        synth.sendOutOfTurn (synth.makeInfoMessage());
                };
                if (! waiting)
                    sendUnasked();
                auto next = startJobOn (device, [&] (juce::Thread& t) { return c.next (synth, device, t); });
                if (waiting)
                    sendUnasked();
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

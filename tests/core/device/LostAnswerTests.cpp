#include "core/Sysex.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include "DeviceTestSupport.h"

// A message or an answer lost on the way costs the request it hits its wait,
// and the next request of its kind at most the rest of the device's
// tolerance, and never fails a later request while the device answers.

namespace
{
using Fault = EmulatedSynth::Fault;

struct InjectedFault
{
    juce::uint8 command;
    Fault fault;
};
} // namespace

class LostAnswerTest : public ConnectedDeviceTest
{
protected:
    // A job of stores, fetches and deletes, as an upload, a download and a
    // delete make them; each item's outcome in order.
    std::vector<bool> runMixedJob()
    {
        return runJob ([this] (juce::Thread& t)
                       {
                           std::vector<bool> ok;
                           ok.push_back (device->storePresetDump (stored[0], 11, t));
                           ok.push_back (device->storePresetDump (stored[1], 12, t));
                           ok.push_back (device->requestPresetDump (20, t) == synth.getPreset (20));
                           ok.push_back (device->deleteDeviceSlot (30, t));
                           ok.push_back (device->storePresetDump (stored[2], 13, t));
                           ok.push_back (device->requestPresetDump (21, t) == synth.getPreset (21));
                           ok.push_back (device->storePresetDump (stored[3], 14, t));
                           return ok;
                       });
    }

    // A synth full of presets, with no records and these faults alone.
    void startAfresh (const std::vector<InjectedFault>& faults)
    {
        synth.clearFaults();
        synth.clearRecords();
        synth.fillWithPresets();
        for (const auto& f : faults)
            synth.injectFault (f.command, f.fault);
    }

    // What the synth holds after the job, item by item.
    std::vector<bool> heldBySynth()
    {
        return { synth.getPreset (11) == stored[0], synth.getPreset (12) == stored[1], true, synth.isSlotFree (30),
                 synth.getPreset (13) == stored[2], true, synth.getPreset (14) == stored[3] };
    }

    const std::vector<MidiDevice::Dump> stored {
        makePresetDump (model, "Lost One", 1, 2), makePresetDump (model, "Lost Two", 2, 3, 40, 2),
        makePresetDump (model, "Lost Three", 1, 4, 40, 3), makePresetDump (model, "Lost Four", 2, 5, 40, 4),
    };
};

// The job's items all complete, bar at most the one a lost fetch answer hits
// (a fetch is not asked again). A loss costs the request it hits its wait of
// 3 s at most, and the next request of its kind waits until the device could
// no longer send what may still be owed: at most one tolerance after the
// lost message, or after the resend when the answer heard may have been the
// first send's.
TEST_F (LostAnswerTest, ALostMessageOrAnswerCostsAtMostOneToleranceAndFailsNoLaterItem)
{
    namespace C = Sysex::Command;
    constexpr double waitMs = 3000;
    constexpr double toleranceMs = 5000;
    struct Case
    {
        const char* what;
        std::vector<InjectedFault> faults;
        int failedItem; // -1: none may fail
    };
    const Case cases[] = {
        // Stores 1 and 3 have one part, stores 2 and 4 two.
        { "a one-part store lost", { { C::storePart, Fault::answer (3) }, { C::storePart, Fault::silent (1) } }, -1 },
        { "a one-part store's answer lost", { { C::storePart, Fault::answer (3) }, { C::storePart, Fault::lostAnswer (1) } }, -1 },
        { "a store's last part lost", { { C::storePart, Fault::answer (2) }, { C::storePart, Fault::silent (1) } }, -1 },
        { "a store's last part's answer lost", { { C::storePart, Fault::answer (2) }, { C::storePart, Fault::lostAnswer (1) } }, -1 },
        // Its next part waits until the lost send can no longer be answered.
        { "a store's first part lost", { { C::storePart, Fault::answer (1) }, { C::storePart, Fault::silent (1) } }, -1 },
        { "a delete's answer lost", { { C::deleteSlot, Fault::lostAnswer (1) } }, -1 },
        { "a fetch lost", { { C::requestDump, Fault::silent (1) } }, 2 },
        { "a fetch's answer lost", { { C::requestDump, Fault::lostAnswer (1) } }, 2 },
        { "a fetch's first part lost", { { C::requestDump, Fault::lostAnswer (1, 1) } }, 2 },
        { "a fetch's last part lost", { { C::requestDump, Fault::unfinishedDump (1) } }, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startAfresh (c.faults);

        const auto start = nowMs();
        const auto ok = runMixedJob();
        const auto elapsed = nowMs() - start;
        ASSERT_TRUE (synth.waitUntilIdle());
        int uses = 0;
        for (const auto& f : c.faults)
            uses += f.fault.times;
        EXPECT_EQ (synth.countFaultsUsed(), uses) << "a fault missed the job";

        const auto held = heldBySynth();
        for (size_t i = 0; i < ok.size(); ++i)
        {
            SCOPED_TRACE ("item " + juce::String (static_cast<int> (i)));
            EXPECT_EQ (ok[i], static_cast<int> (i) != c.failedItem);
            if (ok[i])
            {
                EXPECT_TRUE (held[i]) << "reported done, but the synth does not hold it";
            }
        }
        // A second loss's cost would go beyond this, whatever the machine's load.
        EXPECT_LT (elapsed, waitMs + toleranceMs + 2500.0);
    }
}

// A name list whose last part was lost, asked by the window, is owed no
// answer a job can take: the job's requests go out as if nothing were owed.
TEST_F (LostAnswerTest, ALostNameListPartHoldsUpNoJob)
{
    synth.fillWithPresets();
    synth.setNameListEntriesPerPart (100);
    synth.injectFault (Sysex::Command::requestNameList, Fault::lostAnswer (1, 4));
    device->requestNameList (model.slotCount);
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_FALSE (device->takeSlotsChanged());

    const auto start = nowMs();
    const auto ok = runMixedJob();
    EXPECT_EQ (ok, std::vector<bool> (ok.size(), true));
    EXPECT_LT (nowMs() - start, 2500.0);
}

// A job stopped while an answer was owed: the next job waits for it or for
// the device's tolerance, and completes every item.
TEST_F (LostAnswerTest, AStopFollowedByALostAnswerFailsNoItemOfTheNextJob)
{
    synth.fillWithPresets();
    const Fault owedAnswers[] = { Fault::delay (1000, 1), Fault::silent (1), Fault::lostAnswer (1) };
    for (const auto& owed : owedAnswers)
    {
        SCOPED_TRACE (static_cast<int> (owed.kind));
        synth.clearFaults();
        synth.clearRecords();
        synth.clearAllSlots();
        synth.injectFault (Sysex::Command::storePart, owed);

        auto stopped = startJob ([this] (juce::Thread& t) { return device->storePresetDump (stored[0], 11, t); });
        ASSERT_TRUE (synth.waitForReceived (Sysex::Command::storePart, 1));
        device->signalJobExit();
        EXPECT_FALSE (stopped.get());

        const auto ok = runMixedJob();
        EXPECT_EQ (ok, std::vector<bool> (ok.size(), true));
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (heldBySynth(), std::vector<bool> (ok.size(), true));
    }
}

// A store stopped before its first part went out says so, whether it was
// stopped while it waited for an owed answer or while it waited for the
// port, which a send stuck in the driver holds.
TEST_F (LostAnswerTest, AStoreStoppedBeforeItsFirstPartSaysNothingWasSent)
{
    synth.fillWithPresets();
    const auto output = synth.getOutputPort().identifier;
    std::future<void> stuck;

    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::function<bool (juce::uint64 arrivedBefore)> waitingForIt;
    };
    const Case cases[] = {
        { "waiting for an owed answer",
          [this]
          {
              synth.injectFault (Sysex::Command::deleteSlot, Fault::held());
              auto owing = startJob ([this] (juce::Thread& t) { return device->deleteDeviceSlot (5, t); });
              ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));
              device->signalJobExit();
              EXPECT_FALSE (owing.get());
          },
          // Nothing goes out while it waits.
          [] (juce::uint64) { return true; } },
        { "waiting for a port a stuck send holds",
          [this, output, &stuck]
          {
              ports.setSendsStall (output, true);
              stuck = std::async (std::launch::async, [this] { device->requestDeviceInfo(); });
              ASSERT_TRUE (ports.waitForStalledSends (output, 1));
          },
          [] (juce::uint64) { return true; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
        c.prepare();

        const auto arrivedBefore = synth.countArrived();
        auto sent = std::make_shared<std::atomic<bool>> (true);
        auto started = std::make_shared<std::atomic<bool>> (false);
        auto store = startJob ([this, sent, started] (juce::Thread& t)
                               {
                                   bool anySent = true;
                                   started->store (true);
                                   const auto ok = device->storePresetDump (stored[0], 11, t, &anySent);
                                   sent->store (anySent);
                                   return ok;
                               });
        ASSERT_TRUE (waitUntil ([&] { return started->load(); }));
        ASSERT_TRUE (c.waitingForIt (arrivedBefore));
        device->signalJobExit();
        EXPECT_FALSE (store.get());
        EXPECT_FALSE (sent->load());
        ports.setSendsStall (output, false);
        if (stuck.valid())
            stuck.get();
        device->requestDeviceInfo();
        synth.releaseHeld();
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.countReceived (Sysex::Command::storePart), 0);
    }
}

// A store that failed tells whether the slot may have changed: yes once a
// part went out that the device may have taken (its answer lost, or a later
// part refused), no when the device refused every copy of the first part.
TEST_F (LostAnswerTest, AFailedStoreSaysWhetherTheSlotMayHaveChanged)
{
    namespace C = Sysex::Command;
    struct Case
    {
        const char* what;
        std::vector<InjectedFault> faults;
        bool ok, mayHaveStored, held;
    };
    // stored[1] has two parts.
    const Case cases[] = {
        { "stored", {}, true, true, true },
        { "the first part refused every time", { { C::storePart, Fault::refuse (3) } }, false, false, false },
        { "the second part refused every time", { { C::storePart, Fault::answer (1) }, { C::storePart, Fault::refuse (3) } }, false, true, false },
        { "the first part's answers lost", { { C::storePart, Fault::lostAnswer (3) } }, false, true, false },
        { "the last part's answers lost", { { C::storePart, Fault::answer (1) }, { C::storePart, Fault::lostAnswer (3) } }, false, true, true },
        { "the first part refused, then its answers lost", { { C::storePart, Fault::refuse (1) }, { C::storePart, Fault::lostAnswer (2) } }, false, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startAfresh (c.faults);

        bool mayHaveStored = ! c.mayHaveStored;
        EXPECT_EQ (runJob ([&] (juce::Thread& t) { return device->storePresetDump (stored[1], 12, t, &mayHaveStored); }), c.ok);
        EXPECT_EQ (mayHaveStored, c.mayHaveStored);
        ASSERT_TRUE (synth.waitUntilIdle());
        EXPECT_EQ (synth.getPreset (12) == stored[1], c.held);
    }
}

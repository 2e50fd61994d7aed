/*
 * Tests FunctionThread, a juce::Thread that runs a stored callable and passes itself in as the
 * thread argument. It also tests the job control of a connected TolvaneDevice. The device tests
 * start jobs through the fixture and silence the emulated synth's answers to chosen commands, so a
 * job is left waiting. They then check that replacing, signalling, stopping or destroying ends
 * that wait within atOnceMs, and that ports close on destruction. The last test runs the message
 * thread's polling loop, a job and the input thread at once on one device.
 */
#include "core/FunctionThread.h"
#include "core/Sysex.h"

#include "DeviceTestSupport.h"

#include <atomic>

// Nothing runs before startThread, and the job receives the thread object itself.
TEST (FunctionThread, RunsItsJobWithItselfOnceStarted)
{
    juce::WaitableEvent done;
    std::atomic<juce::Thread*> seen { nullptr };
    FunctionThread thread ("Worker", [&] (juce::Thread& t)
    {
        seen = &t;
        done.signal();
    });
    EXPECT_FALSE (thread.isThreadRunning());
    EXPECT_EQ (seen.load(), nullptr);

    thread.startThread();
    // This is an assertion, so seen is read only after the job has written it.
    ASSERT_TRUE (done.wait (patientWaitMs));
    EXPECT_EQ (seen.load(), &thread);
    EXPECT_EQ (thread.getThreadName(), "Worker");
    EXPECT_TRUE (thread.waitForThreadToExit (patientWaitMs));
}

TEST (FunctionThread, WithoutAJobEndsAtOnce)
{
    FunctionThread thread ("Empty", {});
    thread.startThread();
    EXPECT_TRUE (thread.waitForThreadToExit (patientWaitMs));
}

TEST (FunctionThread, DestroyingTheThreadDestroysItsJob)
{
    // The job holds its own copy of token, so releasing the local one keeps the int alive until
    // the thread object, and with it the job, is destroyed.
    auto token = std::make_shared<int> (1);
    std::weak_ptr<int> watch = token;
    {
        FunctionThread thread ("Owner", [token] (juce::Thread&) {});
        token.reset();
        EXPECT_FALSE (watch.expired());
    }
    EXPECT_TRUE (watch.expired());
}

//==============================================================================
TEST_F (ConnectedDeviceTest, JobThreadIsNamedAfterTheDevice)
{
    // The job thread's name is the device name with "Transfer" appended, so "Studio B" yields
    // "Studio BTransfer".
    EXPECT_EQ (runJob ([] (juce::Thread& t) { return t.getThreadName(); }), "TolvaneTransfer");

    auto renamed = synth.describe();
    renamed.name = "Studio B";
    TolvaneDevice other (renamed);
    juce::WaitableEvent done;
    juce::String name;
    other.startJob ([&] (juce::Thread& t)
    {
        name = t.getThreadName();
        done.signal();
    });
    ASSERT_TRUE (done.wait (patientWaitMs));
    other.stopJob();
    EXPECT_EQ (name, "Studio BTransfer");
}

TEST_F (ConnectedDeviceTest, JobRunningFinishedAndStopped)
{
    EXPECT_FALSE (device->isJobRunning());
    device->stopJob(); // no job: nothing to do
    device->signalJobExit();

    juce::WaitableEvent release;
    auto result = startJob ([&] (juce::Thread&)
    {
        release.wait (5000);
        return true;
    });
    EXPECT_TRUE (device->isJobRunning());

    release.signal();
    EXPECT_TRUE (result.get());
    // The future can be ready before the thread has finished, so the test polls isJobRunning until
    // patientWaitMs runs out.
    const auto end = nowMs() + patientWaitMs;
    while (device->isJobRunning() && nowMs() < end)
        juce::Thread::sleep (1);
    EXPECT_FALSE (device->isJobRunning()); // finished, though the thread object is kept

    // Stopping a job that has already finished must not block.
    const auto start = nowMs();
    device->stopJob();
    EXPECT_LT (nowMs() - start, atOnceMs);
    EXPECT_FALSE (device->isJobRunning());
}

TEST_F (ConnectedDeviceTest, StartJobReplacesAJobThatWaitsForAnAcknowledgement)
{
    // With deleteSlot unanswered, the old job stays in its wait for an acknowledgement until
    // something ends it.
    synth.injectFault (Sysex::Command::deleteSlot, EmulatedSynth::Fault::silent());
    std::atomic<bool> oldJobEnded { false };
    std::atomic<bool> oldResult { true };
    device->startJob ([&] (juce::Thread& t)
    {
        oldResult = device->deleteDeviceSlot (11, t);
        oldJobEnded = true;
    });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::deleteSlot, 1));

    const auto start = nowMs();
    // The new job returns oldJobEnded, so a true result proves the old job ended before the new
    // one ran. The delete was sent only once and it failed.
    auto next = startJob ([&] (juce::Thread&) { return oldJobEnded.load(); });
    EXPECT_LT (nowMs() - start, atOnceMs); // the old wait ended at once, not at the end of its slice

    EXPECT_TRUE (next.get()) << "the new job started before the old one had ended";
    EXPECT_FALSE (oldResult.load());
    EXPECT_EQ (synth.countReceived (Sysex::Command::deleteSlot), 1);
}

TEST_F (ConnectedDeviceTest, StartJobAfterAFinishedJobReplacesItWithoutDelay)
{
    EXPECT_EQ (runJob ([] (juce::Thread&) { return 1; }), 1);
    const auto start = nowMs();
    EXPECT_EQ (runJob ([] (juce::Thread&) { return 2; }), 2);
    EXPECT_LT (nowMs() - start, atOnceMs);
}

TEST_F (ConnectedDeviceTest, SignalJobExitEndsAWaitWithoutBlocking)
{
    synth.injectFault (Sysex::Command::requestDump, EmulatedSynth::Fault::silent (1));
    auto result = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (3, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::requestDump, 1));

    const auto start = nowMs();
    // Signalling returns at once, and the waiting request then gives up with an empty dump instead
    // of waiting out its time. stopJob still follows to end the job.
    device->signalJobExit();
    EXPECT_LT (nowMs() - start, atOnceMs);
    ASSERT_EQ (result.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);
    EXPECT_LT (nowMs() - start, atOnceMs);
    EXPECT_TRUE (result.get().empty());
    device->stopJob();
}

TEST_F (ConnectedDeviceTest, DestroyingTheDeviceEndsItsJobFirst)
{
    synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::silent());
    const auto dump = makePresetDump (model, "Gone", 2, 1);
    auto result = startJob ([this, dump] (juce::Thread& t) { return device->storePresetDump (dump, 1, t); });
    ASSERT_TRUE (synth.waitForReceived (Sysex::Command::storePart, 1));

    const auto start = nowMs();
    // Destroying the device ends the waiting store, which reports false, and closes both its
    // output and its input port.
    device.reset();
    EXPECT_LT (nowMs() - start, atOnceMs);
    EXPECT_FALSE (result.get());
    EXPECT_EQ (ports.getOpenOutputCount(), 0);
    EXPECT_EQ (ports.getOpenInputCount(), 0);
}

// The message thread, a job and the input thread all at work on one device:
// mostly for the ThreadSanitizer run, which sees what the three share.
TEST_F (ConnectedDeviceTest, MessageThreadJobAndInputThreadTogether)
{
    synth.fillWithPresets();
    const auto stored = makePresetDump (model, "Busy", 3, 5, 80, 5);

    // One request of each kind on its way at a time, as the editor's timer
    // sends them: the synth answers in turn, so a reply to the job never
    // queues behind more than one of ours, however slow the machine. The
    // first go out before the job starts, which may end before this thread
    // runs again.
    device->requestDeviceInfo();
    device->requestNameList (model.slotCount);
    // These flags keep at most one info request and one name-list request outstanding; a new
    // request is sent only once the previous answer has been taken.
    bool infoAwaited = true;
    bool listAwaited = true;
    int listsApplied = 0;

    auto job = startJob ([&] (juce::Thread& t)
    {
        int good = 0;
        for (int i = 0; i < 20 && ! t.threadShouldExit(); ++i)
        {
            // Each of the 20 rounds can add two points, a matching fetch of slots 1 to 324 in
            // steps of 17 and a successful store to slots 300 to 319, so a full run returns 40.
            good += device->requestPresetDump (1 + i * 17, t) == synth.getPreset (1 + i * 17) ? 1 : 0;
            good += device->storePresetDump (stored, 300 + i, t) ? 1 : 0;
        }
        return good;
    });

    while (job.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
    {
        if (device->takeInfoChanged())
            infoAwaited = false;
        if (device->takeSlotsChanged())
        {
            ++listsApplied;
            listAwaited = false;
        }
        if (! infoAwaited)
        {
            device->requestDeviceInfo();
            infoAwaited = true;
        }
        if (! listAwaited)
        {
            device->requestNameList (model.slotCount);
            listAwaited = true;
        }
        // While the job runs, the slot table must always keep its full size and the device info
        // must stay within 12 characters.
        EXPECT_LE (device->getDeviceInfo().length(), 12);
        EXPECT_EQ (device->getSlotTable().getSlots().size(), model.slotCount);
        juce::Thread::sleep (1);
    }

    EXPECT_EQ (job.get(), 40);
    ASSERT_TRUE (synth.waitUntilIdle());
    // A name list may arrive after the job ends, so it is counted once the synth is idle.
    listsApplied += device->takeSlotsChanged() ? 1 : 0;
    EXPECT_GT (listsApplied, 0);
    EXPECT_EQ (device->getSlotTable().getSlots()[0].name, "Preset 001");
    // Slot 319 received the last store, made when i was 19.
    EXPECT_EQ (synth.getPreset (319), stored);
}

/*
 * Tests the shared machinery of transfers: whether one may start, the device ports reopened for a
 * job, the progress text posted from a job, the one-time resume offer, and post() running work on
 * the editor in order. The TransferTest fixture connects to an emulated synth whose ports close
 * again once the device is idle. startIdleJob stands in for a running transfer, and each case
 * stops it with stopTransferJob so the next begins idle. TransferJobs is built afresh over the
 * editor on every jobs() call.
 */
#include "workflows/TransferTestSupport.h"

#include "workflows/TransferJobs.h"

// What every transfer shares: one at a time, the ports reopened for a job,
// the progress text, and the one resume offer.

namespace
{
class TransferJobsTest : public TransferTest
{
protected:
    TransferJobs jobs() { return TransferJobs (editor()); }
};
} // namespace

TEST_F (TransferJobsTest, ATransferStartsOnlyWhenConnectedLoadedAndIdle)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* what;
        ConnectionState state;
        bool loading, busy;
        bool allowed;
        const char* status; // the status line afterwards
    };
    // "as before" means the status line was left alone. When loading and busy both hold, loading
    // is the reason given; a state other than connected refuses with no message.
    const Case cases[] = {
        { "disconnected", 0, false, false, false, "as before" },
        { "not responding", 2, false, true, false, "as before" },
        { "loading and busy: loading is said", 1, true, true, false, "Loading presets - please wait..." },
        { "busy", 1, false, true, false, "Transfer in progress, please wait" },
        { "idle", 1, false, false, true, "as before" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor().setConnectionState (c.state);
        Access::loadingSlotNames (editor()) = c.loading;
        if (c.busy)
            startIdleJob (Access::device (editor()));
        editor().setStatusText ("as before");

        EXPECT_EQ (jobs().canStartTransfer(), c.allowed);
        EXPECT_EQ (bench.getStatusText(), c.status);

        // Reset after each case so loading or a running job does not leak into the next one.
        Access::loadingSlotNames (editor()) = false;
        editor().stopTransferJob();
    }

    // A job that has returned leaves its thread object behind; it does not block.
    editor().setConnectionState (1);
    // A job that returns at once; once its end is seen, a leftover finished thread must not count
    // as busy.
    Access::device (editor()).startJob ([] (juce::Thread&) {});
    ASSERT_TRUE (waitForJobEnd());
    EXPECT_TRUE (jobs().canStartTransfer());
}

TEST_F (TransferJobsTest, AJobReopensTheClosedPortsAndAnUnreachableDeviceRunsNothing)
{
    ASSERT_TRUE (connect());
    auto& device = Access::device (editor());
    // connect() waits until the ports have closed again, so a closed port here is the idle state.
    ASSERT_FALSE (device.isConnected()) << "an idle device's ports are closed";

    std::atomic<bool> ranConnected { false };
    // The job notes whether the ports were open when it started, then spins until asked to exit,
    // keeping the device busy.
    ASSERT_TRUE (editor().runTransferJob ([&] (juce::Thread& thread)
                                          {
                                              ranConnected = device.isConnected();
                                              while (! thread.threadShouldExit())
                                                  juce::Thread::sleep (5);
                                          }));
    EXPECT_TRUE (bench.waitUntil ([&] { return ranConnected.load(); }, "the job to run with open ports"));
    // Pumping 600 ms shows the ports stay open for as long as the job runs rather than closing on
    // an idle tick.
    bench.pump (600);
    EXPECT_TRUE (device.isConnected()) << "open while the job runs";
    editor().stopTransferJob();
    EXPECT_TRUE (bench.waitUntil ([&] { return ! device.isConnected(); }, "the idle close after the job"));

    // Listed, but another process holds it.
    bench.ports.setOpenFails (synth().getOutputPort().identifier, true);
    bool ran = false;
    EXPECT_FALSE (editor().runTransferJob ([&] (juce::Thread&) { ran = true; }));
    EXPECT_EQ (bench.getStatusText(), "Can't reach Tolvane - try replugging it");
    EXPECT_FALSE (device.isJobRunning());
    bench.pump (300);
    EXPECT_FALSE (ran);
    // A failed open changes only the status; the connection state stays 1 until the timer decides.
    EXPECT_EQ (Access::connectionState (editor()), 1) << "the timer, not the job, judges the device lost";
}

TEST_F (TransferJobsTest, ProgressReadsDoneOutOfTotal)
{
    ASSERT_TRUE (connect());
    // While a job runs the timer keeps the text.
    startIdleJob (Access::device (editor()));

    const struct
    {
        int done, total;
        const char* text;
    } cases[] = { { 0, 5, "0 out of 5 done" }, { 12, 12, "12 out of 12 done" }, { 0, 0, "" }, { 3, 12, "3 out of 12 done" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        editor().postProgress (c.done, c.total);
        // Progress arrives asynchronously, so each text is waited for rather than read at once.
        EXPECT_TRUE (bench.waitUntil ([&] { return bench.statusBar().getProgressText() == c.text; }, c.text));
    }

    editor().stopTransferJob();
    EXPECT_TRUE (bench.waitUntil ([&] { return bench.statusBar().getProgressText().isEmpty(); }, "the text cleared once idle"));
}

TEST_F (TransferJobsTest, TheResumeOfferIsMadeOnceAndResumesOnlyForItsOwnDevice)
{
    ASSERT_TRUE (connect());

    struct Case
    {
        const char* kind;
        int remaining;
        const char* message;
        const char* answer;
        bool sameDevice;
        bool resumed;
    };
    const Case cases[] = {
        { "Upload", 1, "1 preset left to go.", "Resume", true, true },
        { "Download", 7, "7 presets left to go.", "Resume", true, true },
        { "Download", 2, "2 presets left to go.", "Cancel", true, false },
        { "Upload", 3, "3 presets left to go.", "Resume", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.answer);
        int calls = 0;
        // The record takes the current synth's device key; overwriting it makes the record belong
        // to another device, so Resume then calls nothing.
        editor().setPendingResume (c.kind, c.remaining, [&calls] { ++calls; });
        EXPECT_EQ (Access::pendingResume (editor()).deviceKey, synth().describe().deviceKey);
        if (! c.sameDevice)
            Access::pendingResume (editor()).deviceKey = "a device connected before";

        editor().offerResume();
        ASSERT_TRUE (waitForPrompt (juce::String (c.kind) + " was interrupted"));
        EXPECT_EQ (bench.readPrompt()->message, c.message);
        EXPECT_EQ (bench.readPrompt()->buttons, juce::StringArray ({ "Resume", "Cancel" }));
        // The record is cleared as soon as the prompt appears, before any answer, so the offer
        // cannot be made twice.
        EXPECT_FALSE (Access::pendingResume (editor()).resume) << "the record is gone once offered";

        ASSERT_TRUE (bench.pressPromptButton (c.answer));
        EXPECT_EQ (calls, c.resumed ? 1 : 0);
    }

    // Accepted while a transfer may not start: the text says why, nothing resumes.
    int calls = 0;
    editor().setPendingResume ("Download", 1, [&calls] { ++calls; });
    editor().offerResume();
    ASSERT_TRUE (waitForPrompt ("Download was interrupted"));
    // The job starts after the prompt is shown but before Resume is pressed, so the resume meets a
    // busy device and is refused with the busy text.
    startIdleJob (Access::device (editor()));
    ASSERT_TRUE (bench.pressPromptButton ("Resume"));
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (bench.getStatusText(), "Transfer in progress, please wait");
    editor().stopTransferJob();
}

TEST_F (TransferJobsTest, PostsFromAJobRunInOrderEvenWhileTheWindowLagsBehind)
{
    // Two threads' posts, each in its own order, and message-thread work
    // that posts in between: nothing is lost, repeated or reordered.
    constexpr int perThread = 2000;
    std::vector<int> seen[2];
    auto postAll = [this, &seen] (int which)
    {
        for (int i = 0; i < perThread; ++i)
            jobs().post ([&seen, which, i] (PelmoraAudioProcessorEditor&)
                         {
                             // Every 500th callback sleeps 5 ms so posts from both threads queue
                             // up behind it.
                             seen[which].push_back (i);
                             // A slow window: posts pile up behind this one.
                             if (i % 500 == 0)
                                 juce::Thread::sleep (5);
                         });
    };
    std::thread first (postAll, 0), second (postAll, 1);
    first.join();
    second.join();

    // Waits for the full count, then pumps 50 ms more so a repeated post would show up in the
    // exact size check below.
    ASSERT_TRUE (bench.waitUntil ([&] { return seen[0].size() + seen[1].size() >= 2 * perThread; }, "every post"));
    bench.pump (50);
    for (const auto& list : seen)
    {
        ASSERT_EQ (list.size(), static_cast<size_t> (perThread));
        for (int i = 0; i < perThread; ++i)
            ASSERT_EQ (list[static_cast<size_t> (i)], i);
    }
}

TEST_F (TransferJobsTest, APostLeftWhenTheWindowClosesIsDropped)
{
    // Held by shared_ptr, so the flag outlives this frame if the callback ever runs late.
    auto ran = std::make_shared<std::atomic<bool>> (false);
    jobs().post ([ran] (PelmoraAudioProcessorEditor&) { *ran = true; });
    // Quitting closes the window with the post still queued; the restarted bench must not run it.
    bench.quit();
    bench.start();
    bench.pump (100);
    EXPECT_FALSE (ran->load());
}

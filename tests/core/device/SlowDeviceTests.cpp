#include "core/Sysex.h"
#include "support/DumpFixtures.h"

#include "DeviceTestSupport.h"

// A slow synth answers every message in turn, well within the 5 s the
// program allows a device, but close to the 3 s a request waits for its own
// answer: what a stopped job leaves owed is still being answered when the
// next job starts, and whatever the synth or another program says meanwhile
// must not let the next request take it.

namespace
{
using Fault = EmulatedSynth::Fault;
using Bursts = EmulatedSynth::QuestionBursts;
namespace C = Sysex::Command;
constexpr int answerMs = 2500;
} // namespace

class SlowDeviceTest : public ConnectedDeviceTest
{
protected:
    void SetUp() override
    {
        ConnectedDeviceTest::SetUp();
        synth.fillWithPresets();
        synth.setQuestionBursts (Bursts::answerEach, answerMs);
    }
};

// A fetch loses its dump; the next goes out once the lost one can no longer
// come, and is stopped while the synth works on it; another job's fetch
// starts a moment later, while that dump is still on its way.
TEST_F (SlowDeviceTest, AFetchAfterAStoppedOneTakesItsOwnDumpWhateverComesUnasked)
{
    struct Case
    {
        const char* what;
        bool repeats;
        int unasked;
    };
    const Case cases[] = {
        { "nothing else", false, 0 },
        { "information sent unasked once", false, 1 },
        { "information sent unasked twice", false, 2 },
        { "a synth that repeats its information", true, 0 },
        { "a synth that repeats its information, and once unasked", true, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        synth.clearFaults();
        synth.clearRecords();
        synth.setRepeatsInformation (c.repeats);
        ASSERT_TRUE (synth.waitUntilIdle());
        synth.injectFault (C::requestDump, Fault::lostAnswer (1));

        auto stopped = startJob ([this] (juce::Thread& t)
                                 {
                                     const auto lost = device->requestPresetDump (3, t);
                                     return lost.empty() ? device->requestPresetDump (5, t) : lost;
                                 });
        ASSERT_TRUE (synth.waitForReceived (C::requestDump, 2));
        device->signalJobExit();
        EXPECT_TRUE (stopped.get().empty());

        // The user starts the next download a moment after pressing Stop.
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));
        auto next = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); });
        for (int i = 0; i < c.unasked; ++i)
            synth.sendOutOfTurn (synth.makeInfoMessage());
        const auto dump = next.get();
        EXPECT_FALSE (dump == synth.getPreset (5)) << "the fetch took the stopped fetch's dump";
        EXPECT_TRUE (dump == synth.getPreset (7));
        ASSERT_TRUE (synth.waitUntilIdle());
    }
}

// The synth is switched off for a moment while it takes part 2 of a
// three-part store: the answer to its first send and the second send are
// lost, the third is taken. Part 3 goes out once the two lost ones can no
// longer be answered, is taken at once, and the store completes.
TEST_F (ConnectedDeviceTest, AStoreWhosePartWasLostToASwitchedOffSynthSendsItsNextPartOnce)
{
    const auto dump = makePresetDump (model, "Off For A Moment", 3, 2);
    std::atomic<int> partsSeen { 0 };
    synth.setReceivedHook ([this, &partsSeen] (const SynthProtocol::Message& m)
                           {
                               if (m[4] == C::storePart && m[9] == 2 && partsSeen++ == 0)
                                   synth.switchOff (1); // this answer, and the next message, are lost
                           });

    const auto start = nowMs();
    EXPECT_TRUE (runJob ([&] (juce::Thread& t) { return device->storePresetDump (dump, 12, t); }));
    const auto elapsed = nowMs() - start;
    synth.setReceivedHook ({});
    ASSERT_TRUE (synth.waitUntilIdle());
    EXPECT_EQ (synth.getPreset (12), dump);
    const auto parts = synth.getReceived (C::storePart);
    ASSERT_EQ (parts.size(), 1u + 2u + 1u) << "part 1, part 2's first and third sends, part 3";
    EXPECT_EQ (parts.back()[9], 3);
    // Part 2's sends 3 s apart; part 3 once the second can no longer be answered: 5 s after the third.
    EXPECT_LT (elapsed, 6000.0 + 5000.0 + 2500.0);
}

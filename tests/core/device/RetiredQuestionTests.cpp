#include "core/Sysex.h"

#include "DeviceTestSupport.h"

namespace
{
using Fault = EmulatedSynth::Fault;
namespace C = Sysex::Command;
} // namespace

// A slow device still owes the answers to questions a met settle gave up when
// the job waiting for the request after it is stopped. Those late answers,
// with one 0x41 sent unasked, must not settle the next job's request: the
// stopped fetch's dump, coming after, would pass for the next fetch's.
class RetiredQuestionTest : public ConnectedDeviceTest
{
};

TEST_F (RetiredQuestionTest, LateAnswersToGivenUpQuestionsAndOneUnaskedNeverLetAFetchTakeAnothersDump)
{
    synth.fillWithPresets();
    synth.injectFault (C::requestDump, Fault::lostAnswer (1));
    // Goes out only once the next fetch has been sent: after Q5..Q8 and it.
    synth.injectFault (C::requestDump, Fault::heldBack (5));
    synth.injectFault (C::requestInfo, Fault::answer (1));
    // The second question is answered only once a fourth was asked for the first answer.
    synth.injectFault (C::requestInfo, Fault::heldBack (2));
    synth.injectFault (C::requestInfo, Fault::held());

    EXPECT_TRUE (runJob ([this] (juce::Thread& t) { return device->requestPresetDump (3, t).empty(); }));

    const auto base = synth.countArrived();
    auto stoppedFetch = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (5, t); });
    ASSERT_TRUE (synth.waitForArrived (base + 5)); // Q1..Q4, fetch 5
    device->signalJobExit();
    ASSERT_EQ (stoppedFetch.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);
    EXPECT_TRUE (stoppedFetch.get().empty());

    auto next = startJob ([this] (juce::Thread& t) { return device->requestPresetDump (7, t); });
    ASSERT_TRUE (synth.waitForArrived (base + 8)); // Q5..Q7
    synth.sendOutOfTurn (synth.makeInfoMessage());
    ASSERT_TRUE (synth.waitForArrived (base + 9)); // Q8, for the answer heard
    synth.releaseHeld();
    ASSERT_EQ (next.wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);
    const auto dump = next.get();
    EXPECT_FALSE (dump == synth.getPreset (5)) << "the fetch took the stopped fetch's dump";
    EXPECT_TRUE (dump == synth.getPreset (7));
    EXPECT_TRUE (synth.waitUntilIdle());
}

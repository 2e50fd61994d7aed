#include "core/OwedAnswers.h"
#include "core/SupportedModels.h"
#include "core/Sysex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using Owed = OwedAnswers::Owed;
using OwedPtr = OwedAnswers::OwedPtr;
using Reply = OwedAnswers::Reply;
namespace C = Sysex::Command;

// Longer than any test runs: nothing here reaches its deadline unless the test shortens it.
constexpr int neverMs = 1 << 24;

juce::MidiMessage request (juce::uint8 command)
{
    static const auto model = getSupportedModels()[0].descriptor;
    return buildRequest (model, command, {});
}
} // namespace

class OwedAnswersTest : public ::testing::Test
{
protected:
    OwedPtr send (juce::uint8 command)
    {
        auto entry = owed.noteSent (request (command));
        EXPECT_NE (entry, nullptr);
        return entry;
    }

    OwedAnswers owed { neverMs };
};

// An acknowledgement, a dump or a name list belongs to the oldest message owed
// one of its kind, and shows that nothing sent before it can be answered any
// more. Information, which may come unasked, is matched to nothing.
TEST_F (OwedAnswersTest, OnlyAnswersADeviceNeverSendsUnaskedSettleWhatCameBefore)
{
    const auto question = send (C::requestInfo);
    const auto fetch = send (C::requestDump);
    const auto del = send (C::deleteSlot);
    const auto names = send (C::requestNameList);
    const auto store = send (C::storePart);

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (owed.noteAnswer (Reply::info, true, {}));
    EXPECT_EQ (question->state.load(), Owed::owed);
    EXPECT_GT (owed.msUntilNoneOwed (Reply::dump), 0);

    ASSERT_TRUE (owed.noteAnswer (Reply::ack, true, {}));
    EXPECT_EQ (question->state.load(), Owed::passed);
    EXPECT_EQ (fetch->state.load(), Owed::passed);
    EXPECT_EQ (del->state.load(), Owed::answered);
    EXPECT_TRUE (del->ok);
    EXPECT_EQ (owed.msUntilNoneOwed (Reply::dump), 0);
    EXPECT_GT (owed.msUntilNoneOwed (Reply::ack), 0) << "the store is still owed";

    EXPECT_FALSE (owed.noteAnswer (Reply::dump, true, {})) << "nothing asked for a dump any more";
    ASSERT_TRUE (owed.noteAnswer (Reply::ack, false, {}));
    EXPECT_EQ (names->state.load(), Owed::passed);
    EXPECT_EQ (store->state.load(), Owed::answered);
    EXPECT_FALSE (store->ok);
    EXPECT_EQ (owed.msUntilNoneOwed (Reply::ack), 0);
}

// A device answers each message within its tolerance of its answer to the
// one before, heard or lost: what nothing answered is owed until one
// tolerance after the later of its sending and the deadline before it.
TEST_F (OwedAnswersTest, EachDeadlineFollowsTheOneBefore)
{
    constexpr int toleranceMs = 1 << 20;
    owed.setToleranceMs (toleranceMs);
    send (C::requestInfo);
    send (C::requestDump);
    send (C::deleteSlot);
    // The time these calls take is far below a tolerance, so the chains are told apart.
    const auto untilDump = owed.msUntilNoneOwed (Reply::dump);
    const auto untilAck = owed.msUntilNoneOwed (Reply::ack);
    EXPECT_GT (untilDump, 2 * toleranceMs - toleranceMs / 2);
    EXPECT_LE (untilDump, 2 * toleranceMs);
    EXPECT_GT (untilAck, 3 * toleranceMs - toleranceMs / 2);
    EXPECT_LE (untilAck, 3 * toleranceMs);

    // The question's answer cannot be told from information sent unasked;
    // the dump's answer settles both, and the delete's deadline starts anew from it.
    EXPECT_FALSE (owed.noteAnswer (Reply::info, true, {}));
    ASSERT_TRUE (owed.noteAnswer (Reply::dump, true, {}));
    EXPECT_GT (owed.msUntilNoneOwed (Reply::ack), toleranceMs - toleranceMs / 2);
    EXPECT_LE (owed.msUntilNoneOwed (Reply::ack), toleranceMs);
}

// Once its deadline has passed, an answer can no longer come: the message is
// given up, and an answer of its kind heard after that is not taken for it.
TEST_F (OwedAnswersTest, WhatTheDeviceCanNoLongerAnswerIsGivenUp)
{
    owed.setToleranceMs (1);
    const auto fetch = send (C::requestDump);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (owed.msUntilNoneOwed (Reply::dump) > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    EXPECT_EQ (owed.msUntilNoneOwed (Reply::dump), 0);
    EXPECT_EQ (fetch->state.load(), Owed::passed);
    EXPECT_FALSE (owed.noteAnswer (Reply::dump, true, {}));
}

// A request's own wait: waitMs from its sending once nothing of another
// message is owed before it; earlier sends of the same message count as its
// own; never past its deadline.
TEST_F (OwedAnswersTest, AnOwnWaitStartsOnceTheAnswersOwedBeforeItCameOrWereGivenUp)
{
    constexpr int waitMs = 1 << 18;
    const auto first = send (C::storePart);
    const auto copy = send (C::storePart);
    EXPECT_GT (owed.msUntilOwnWaitEnds (copy, { first, copy }, waitMs), waitMs - waitMs / 2);
    EXPECT_LE (owed.msUntilOwnWaitEnds (copy, { first, copy }, waitMs), waitMs);
    // Not a copy: it waits for the first's answer as long as that may come.
    EXPECT_GT (owed.msUntilOwnWaitEnds (copy, { copy }, waitMs), neverMs);

    ASSERT_TRUE (owed.noteAnswer (Reply::ack, true, {}));
    ASSERT_TRUE (owed.noteAnswer (Reply::ack, true, {}));
    const auto question = send (C::requestInfo);
    const auto fetch = send (C::requestDump);
    // The device may be answering the question first, and its answer cannot be told from one sent unasked.
    EXPECT_GT (owed.msUntilOwnWaitEnds (fetch, {}, waitMs), neverMs);
    EXPECT_EQ (owed.msUntilOwnWaitEnds (first, {}, waitMs), 0) << "answered";
    ASSERT_TRUE (owed.noteAnswer (Reply::dump, true, {}));
    EXPECT_EQ (question->state.load(), Owed::passed);
}

// A device that never answers must not make the ledger grow without end: the
// oldest are dropped from it.
TEST_F (OwedAnswersTest, StaysBoundedWhenNothingIsAnswered)
{
    constexpr int many = 5000;
    const auto first = send (C::requestDump);
    for (int i = 1; i < many - 1; ++i)
        send (C::requestDump);
    const auto last = send (C::requestDump);
    EXPECT_EQ (first->state.load(), Owed::passed);
    EXPECT_EQ (last->state.load(), Owed::owed);
    EXPECT_TRUE (owed.noteAnswer (Reply::dump, true, {})) << "the oldest kept is answered";
    EXPECT_EQ (last->state.load(), Owed::owed);
}

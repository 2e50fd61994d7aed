#include "core/OwedAnswers.h"
#include "core/SupportedModels.h"
#include "core/Sysex.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Owed = OwedAnswers::Owed;
using OwedPtr = OwedAnswers::OwedPtr;
using Reply = OwedAnswers::Reply;
using SettleEnd = OwedAnswers::SettleEnd;
namespace C = Sysex::Command;

// Longer than any test runs: no question given up here is older.
constexpr int toleranceMs = 1 << 30;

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

    std::vector<OwedPtr> ask (int questions)
    {
        std::vector<OwedPtr> asked;
        for (int i = 0; i < questions; ++i)
            asked.push_back (send (C::requestInfo));
        return asked;
    }

    OwedAnswers owed;
};

// One question given up by an earlier stopped settle; the settle under test
// asks three and hears one answer before it ends as `end`.
struct RetireCase
{
    SettleEnd end;
    int lateAnswersDue;
};

class OwedAnswersRetireTest : public OwedAnswersTest, public ::testing::WithParamInterface<RetireCase>
{
};

TEST_P (OwedAnswersRetireTest, TakeNoAnswerAndLeaveTheLateAnswersItsEndAllowsFor)
{
    owed.retireQuestions (ask (1), SettleEnd::stopped);
    const auto asked = ask (3);
    ASSERT_TRUE (owed.noteAnswer (Reply::info, true, {}));

    owed.retireQuestions (asked, GetParam().end);

    EXPECT_EQ (asked[1]->state.load(), Owed::passed);
    EXPECT_EQ (asked[2]->state.load(), Owed::passed);
    EXPECT_EQ (owed.countQuestionsOwed (nullptr), 0);
    EXPECT_EQ (owed.countLateAnswersDue (toleranceMs), GetParam().lateAnswersDue);

    // A late answer is heard, but credited to nobody: a question asked now takes the next one.
    EXPECT_FALSE (owed.noteAnswer (Reply::info, true, {}));
    EXPECT_EQ (owed.countQuestionsAnswered(), 1u);
    EXPECT_EQ (owed.countLateAnswersDue (toleranceMs), std::max (0, GetParam().lateAnswersDue - 1));
    const auto next = send (C::requestInfo);
    EXPECT_TRUE (owed.noteAnswer (Reply::info, true, {}));
    EXPECT_EQ (next->state.load(), Owed::answered);

    // None is still due once the device's tolerance has passed.
    EXPECT_EQ (owed.countLateAnswersDue (-1), 0);
}

INSTANTIATE_TEST_SUITE_P (ByHowTheSettleEnded, OwedAnswersRetireTest,
                          ::testing::Values (RetireCase { SettleEnd::met, 2 }, // the earlier one came before the device's own
                                             RetireCase { SettleEnd::silent, 0 }, // the device dropped them all
                                             RetireCase { SettleEnd::stopped, 3 }));

// A device that never answers must not make the ledger grow without end, and
// a message dropped from it must end its waits rather than stay owed.
TEST_F (OwedAnswersTest, StaysBoundedWhenNothingIsAnswered)
{
    constexpr int many = 5000;
    const auto first = send (C::requestDump);
    for (int i = 1; i < many - 1; ++i)
        send (C::requestDump);
    const auto last = send (C::requestDump);
    EXPECT_EQ (first->state.load(), Owed::passed);
    EXPECT_EQ (last->state.load(), Owed::owed);

    owed.retireQuestions (ask (many), SettleEnd::stopped);
    const auto due = owed.countLateAnswersDue (toleranceMs);
    EXPECT_GT (due, 0);
    EXPECT_LT (due, many);
}

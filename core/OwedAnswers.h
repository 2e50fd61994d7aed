#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The answers a device still owes, and which message an answer heard belongs
// to. Replies say nothing of the request they answer, but the device answers
// every message at most once, in order. So every message sent is noted with
// the kind of answer it is owed, and an answer heard belongs to the oldest
// message still owed one of its kind, or to a later one whose elder's answer
// was lost: either way nothing before that oldest one can be answered any
// more. A request's own answer is the one that finds no message of its kind
// owed before it.
//
// Threads: the MIDI input thread notes answers; a thread that sends notes
// what it sends; the job thread reads. Each call takes owedLock alone and
// calls out to nothing while it holds it.
class OwedAnswers
{
public:
    using Dump = std::vector<std::vector<juce::uint8>>;
    enum class Reply { none, ack, dump, info, nameList };

    // The answer owed to one message sent. Written on the input thread
    // before `state`, read by the job after it.
    struct Owed
    {
        enum State { owed, answered, passed }; // passed: its answer can no longer come
        explicit Owed (Reply r) : reply (r) {}

        const Reply reply;
        const juce::uint32 sentAt = juce::Time::getMillisecondCounter();
        bool ok = false; // an acknowledgement with status 0
        Dump dump;
        std::atomic<int> state { owed };
    };
    using OwedPtr = std::shared_ptr<Owed>;

    // How the settle that asked some questions ended.
    enum class SettleEnd { met, silent, stopped };

    // A message about to go out, noted in the order of the wire: what it is
    // owed, or null for a message that wants no answer.
    OwedPtr noteSent (const juce::MidiMessage& message);
    // Input thread: an answer of this kind heard. True when it was matched to
    // what it answers; an answer to a question given up is only heard.
    bool noteAnswer (Reply reply, bool ok, Dump dump);
    // Input thread: the last part of a dump whose part 1 was not heard.
    void noteDumpTail() noexcept { ++dumpTailsHeard; }

    // When an answer was last heard, one to a question given up included.
    juce::uint32 getLastAnswerAt() const noexcept { return lastAnswerAt.load(); }
    juce::uint32 countDumpTails() const noexcept { return dumpTailsHeard.load(); }
    // Information matched to a question, ever.
    juce::uint32 countQuestionsAnswered() const noexcept { return questionsAnswered.load(); }

    // An acknowledgement or a dump still owed.
    bool isAnythingOwed() const;
    bool isAcknowledgementOwedBefore (const OwedPtr& entry) const;
    // Information questions owed, up to and including upTo (all without it).
    int countQuestionsOwed (const OwedPtr& upTo) const;

    // Questions whose answers nobody waits for any more: none is credited to
    // them. Gives up those still owed, noting those whose answers a slow
    // device may still send.
    void retireQuestions (const std::vector<OwedPtr>& questions, SettleEnd end);
    // The answers to questions given up that may still come, within
    // toleranceMs of their sending.
    int countLateAnswersDue (int toleranceMs);

private:
    // What is owed, oldest first: the messages whose answers may still come.
    mutable std::mutex owedLock;
    std::deque<OwedPtr> owedAnswers;
    std::deque<juce::uint32> givenUpSentAt; // when each question given up went out, oldest first
    std::atomic<juce::uint32> dumpTailsHeard { 0 }; // last parts of dumps whose part 1 was not heard
    std::atomic<juce::uint32> lastAnswerAt { juce::Time::getMillisecondCounter() };
    std::atomic<juce::uint32> questionsAnswered { 0 }; // information matched to a question
};

#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// The answers a device still owes, and which message an answer heard belongs
// to. Replies name no request, but a device answers each message at most
// once, in order, and each answer within its tolerance of the one before
// (or of the message, when that came later), whether the answer reaches the
// program or is lost. So every message sent is noted, in the order of the
// wire, with the kind of answer it is owed, and:
// - an acknowledgement, a dump or a name list belongs to the oldest message
//   still owed one of its kind; as a device sends none of these unasked, it
//   also shows that nothing sent before that message can be answered any more;
// - device information proves nothing: it comes unasked, repeated, or meant
//   for another program on a shared port;
// - what nothing has answered is given up once the device can no longer
//   answer it: at its deadline, one tolerance after the later of its sending
//   and the deadline (or the answer) of the message before it.
// A request sent while nothing of its kind is owed before it therefore takes
// no answer but its own.
//
// Threads: the MIDI input thread notes answers; a thread that sends notes
// what it sends; the job thread asks. Each call takes owedLock alone and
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
        // From when the device may be working on it: its sending, or when
        // everything before it was answered or given up, if that came later.
        std::atomic<juce::uint32> readyAt { sentAt };
        bool ok = false; // an acknowledgement with status 0
        Dump dump;
        std::atomic<int> state { owed };
    };
    using OwedPtr = std::shared_ptr<Owed>;

    explicit OwedAnswers (int toleranceMs = 5000) : tolerance (toleranceMs) {}
    void setToleranceMs (int ms) noexcept { tolerance.store (ms); }

    // A message about to go out, noted in the order of the wire: what it is
    // owed, or null for a message that wants no answer.
    OwedPtr noteSent (const juce::MidiMessage& message);
    // Input thread: an answer of this kind heard. True when it was matched to
    // the message it answers; information is only heard.
    bool noteAnswer (Reply reply, bool ok, Dump dump);
    // Input thread: the last part of a dump whose part 1 was not heard.
    void noteDumpTail() noexcept
    {
        lastHeardAt.store (juce::Time::getMillisecondCounter());
        ++dumpTailsHeard;
    }
    juce::uint32 countDumpTails() const noexcept { return dumpTailsHeard.load(); }

    // As many answers owed as may be left owed by messages nobody waits for.
    bool isFull() const;
    // Milliseconds until nothing of this kind sent so far can still be
    // answered, at the latest; 0 when nothing of it is owed now.
    int msUntilNoneOwed (Reply reply);
    // Milliseconds until `entry` has waited its own wait for its answer:
    // waitMs in which the device said nothing, from the later of its sending
    // and the moment everything owed before it, but the earlier copies
    // given, came or was given up; never past its deadline. 0 when it is
    // answered or given up. A device busy answering what came before is not
    // late with this one: its own answer, when it comes, settles them all.
    int msUntilOwnWaitEnds (const OwedPtr& entry, const std::vector<OwedPtr>& copies, int waitMs);

private:
    // Under owedLock: gives up what the device can no longer answer by now.
    void giveUpExpired (juce::uint32 now);
    // Under owedLock: the message at `index` in owed and everything before it
    // answered or given up, from when the message before it was.
    void resolveUpTo (size_t index, juce::uint32 at);

    std::atomic<int> tolerance;
    mutable std::mutex owedLock;
    std::deque<OwedPtr> owed; // not answered nor given up, oldest first
    juce::uint32 lastResolvedAt = juce::Time::getMillisecondCounter(); // of the message before owed.front()
    std::atomic<juce::uint32> dumpTailsHeard { 0 };
    std::atomic<juce::uint32> lastHeardAt { juce::Time::getMillisecondCounter() }; // any answer, information included
};

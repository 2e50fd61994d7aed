#include "core/OwedAnswers.h"

#include "core/Sysex.h"

#include <algorithm>

namespace
{
// What the window may leave owed; past it, its messages are not sent.
constexpr size_t maxOwedAnswers = 1024;
// Beyond that, the oldest are taken as answered long ago: a bound on memory
// that the program, whose jobs wait for their turn, never reaches.
constexpr size_t maxNoted = 4 * maxOwedAnswers;

// The millisecond counter runs on past 2^32: what matters is which is ahead.
bool isAfter (juce::uint32 a, juce::uint32 b)
{
    return static_cast<juce::int32> (a - b) > 0;
}

juce::uint32 laterOf (juce::uint32 a, juce::uint32 b)
{
    return isAfter (a, b) ? a : b;
}

int msUntil (juce::uint32 then, juce::uint32 now)
{
    return juce::jmax (0, static_cast<int> (static_cast<juce::int32> (then - now)));
}
} // namespace

OwedAnswers::OwedPtr OwedAnswers::noteSent (const juce::MidiMessage& message)
{
    Reply reply = Reply::none;
    if (const auto* data = message.getRawData(); message.getRawDataSize() > 4 && data[0] == Sysex::start)
    {
        switch (data[4])
        {
            case Sysex::Command::storePart:
            case Sysex::Command::deleteSlot: reply = Reply::ack; break;
            case Sysex::Command::requestDump: reply = Reply::dump; break;
            case Sysex::Command::requestInfo: reply = Reply::info; break;
            case Sysex::Command::requestNameList: reply = Reply::nameList; break;
            default: break;
        }
    }
    if (reply == Reply::none)
        return nullptr;

    auto entry = std::make_shared<Owed> (reply);
    const std::lock_guard<std::mutex> lock (owedLock);
    if (owed.empty())
        entry->readyAt.store (laterOf (entry->sentAt, lastResolvedAt));
    owed.push_back (entry);
    if (owed.size() > maxNoted)
    {
        owed.front()->state.store (Owed::passed);
        resolveUpTo (0, juce::Time::getMillisecondCounter());
    }
    return entry;
}

bool OwedAnswers::noteAnswer (Reply reply, bool ok, Dump dump)
{
    const auto now = juce::Time::getMillisecondCounter();
    lastHeardAt.store (now);
    // Information may come from anywhere at any time.
    if (reply != Reply::ack && reply != Reply::dump && reply != Reply::nameList)
        return false;

    const std::lock_guard<std::mutex> lock (owedLock);
    // What the device could no longer answer before this came, this does not answer.
    giveUpExpired (now);
    const auto it = std::find_if (owed.begin(), owed.end(), [reply] (const OwedPtr& o) { return o->reply == reply; });
    if (it == owed.end())
        return false; // outside what a device may do: nothing asked for it

    // It answers *it, or a later one of its kind whose elders' answers were
    // lost; either way nothing before *it can be answered any more.
    (*it)->ok = ok;
    (*it)->dump = std::move (dump);
    (*it)->state.store (Owed::answered);
    resolveUpTo (static_cast<size_t> (std::distance (owed.begin(), it)), now);
    return true;
}

bool OwedAnswers::isFull() const
{
    const std::lock_guard<std::mutex> lock (owedLock);
    return owed.size() >= maxOwedAnswers;
}

void OwedAnswers::resolveUpTo (size_t index, juce::uint32 at)
{
    for (size_t i = 0; i < index; ++i)
        owed[i]->state.store (Owed::passed);
    owed.erase (owed.begin(), owed.begin() + static_cast<std::ptrdiff_t> (index + 1));
    lastResolvedAt = at;
    if (! owed.empty())
        owed.front()->readyAt.store (laterOf (owed.front()->sentAt, at));
}

void OwedAnswers::giveUpExpired (juce::uint32 now)
{
    const auto toleranceMs = static_cast<juce::uint32> (tolerance.load());
    while (! owed.empty())
    {
        const auto deadline = laterOf (owed.front()->sentAt, lastResolvedAt) + toleranceMs;
        if (isAfter (deadline, now))
            return;
        owed.front()->state.store (Owed::passed);
        resolveUpTo (0, deadline);
    }
}

int OwedAnswers::msUntilNoneOwed (Reply reply)
{
    const std::lock_guard<std::mutex> lock (owedLock);
    const auto now = juce::Time::getMillisecondCounter();
    giveUpExpired (now);
    const auto toleranceMs = static_cast<juce::uint32> (tolerance.load());
    auto deadline = lastResolvedAt;
    int ms = 0;
    for (const auto& o : owed)
    {
        deadline = laterOf (o->sentAt, deadline) + toleranceMs;
        if (o->reply == reply)
            ms = juce::jmax (1, msUntil (deadline, now));
    }
    return ms;
}

int OwedAnswers::msUntilOwnWaitEnds (const OwedPtr& entry, const std::vector<OwedPtr>& copies, int waitMs)
{
    const std::lock_guard<std::mutex> lock (owedLock);
    const auto now = juce::Time::getMillisecondCounter();
    giveUpExpired (now);
    if (entry == nullptr || entry->state.load() != Owed::owed)
        return 0;

    const auto toleranceMs = static_cast<juce::uint32> (tolerance.load());
    auto deadline = lastResolvedAt;
    bool othersBefore = false;
    for (const auto& o : owed)
    {
        deadline = laterOf (o->sentAt, deadline) + toleranceMs;
        if (o == entry)
            break;
        othersBefore = othersBefore || std::find (copies.begin(), copies.end(), o) == copies.end();
    }
    // While the device may still be answering what came before, its answer
    // to this one is not late yet.
    auto end = deadline;
    if (! othersBefore)
    {
        // Earlier copies' answers count as its own: the device was ready for
        // this message when it was ready for the first of them.
        const auto& first = copies.empty() ? entry : copies.front();
        const auto quietSince = laterOf (laterOf (entry->sentAt, first->readyAt.load()), lastHeardAt.load());
        const auto ownEnd = quietSince + static_cast<juce::uint32> (waitMs);
        if (isAfter (end, ownEnd))
            end = ownEnd;
    }
    return msUntil (end, now);
}

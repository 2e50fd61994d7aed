#include "core/OwedAnswers.h"

#include "core/Sysex.h"

#include <algorithm>

namespace
{
// Questions given up whose answers a settle allows for, at most.
constexpr size_t maxLateAnswers = 16;
// Older messages than these are taken as answered long ago.
constexpr size_t maxOwedAnswers = 1024;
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
    {
        const std::lock_guard<std::mutex> lock (owedLock);
        owedAnswers.push_back (entry);
        if (owedAnswers.size() > maxOwedAnswers)
        {
            owedAnswers.front()->state.store (Owed::passed);
            owedAnswers.pop_front();
        }
    }
    return entry;
}

bool OwedAnswers::noteAnswer (Reply reply, bool ok, Dump dump)
{
    const std::lock_guard<std::mutex> lock (owedLock);
    const auto it = std::find_if (owedAnswers.begin(), owedAnswers.end(), [reply] (const OwedPtr& o) { return o->reply == reply; });
    if (it == owedAnswers.end())
    {
        // A given-up question's answer shows a slow device still busy
        // with what was sent before the request now waiting.
        if (reply == Reply::info && ! givenUpSentAt.empty())
        {
            givenUpSentAt.pop_front();
            lastAnswerAt.store (juce::Time::getMillisecondCounter());
        }
        return false; // nothing asked for it: the device spoke unasked, or a lost answer's elder came late
    }

    // It answers *it or a later one of its kind whose elders' answers
    // were lost; either way nothing before *it can be answered any more,
    // nor can *it once a later one was.
    for (auto before = owedAnswers.begin(); before != it; ++before)
        (*before)->state.store (Owed::passed);
    (*it)->ok = ok;
    (*it)->dump = std::move (dump);
    (*it)->state.store (Owed::answered);
    owedAnswers.erase (owedAnswers.begin(), it + 1);
    lastAnswerAt.store (juce::Time::getMillisecondCounter());
    if (reply == Reply::info)
        ++questionsAnswered;
    return true;
}

bool OwedAnswers::isAnythingOwed() const
{
    const std::lock_guard<std::mutex> lock (owedLock);
    return std::any_of (owedAnswers.begin(), owedAnswers.end(), [] (const OwedPtr& o) { return o->reply == Reply::ack || o->reply == Reply::dump; });
}

bool OwedAnswers::isAcknowledgementOwedBefore (const OwedPtr& entry) const
{
    const std::lock_guard<std::mutex> lock (owedLock);
    for (const auto& o : owedAnswers)
    {
        if (o == entry)
            return false;
        if (o->reply == Reply::ack)
            return true;
    }
    return false;
}

int OwedAnswers::countQuestionsOwed (const OwedPtr& upTo) const
{
    const std::lock_guard<std::mutex> lock (owedLock);
    int count = 0;
    for (const auto& o : owedAnswers)
    {
        if (o->reply == Reply::info)
            ++count;
        if (o == upTo)
            break;
    }
    return count;
}

void OwedAnswers::retireQuestions (const std::vector<OwedPtr>& questions, SettleEnd end)
{
    const std::lock_guard<std::mutex> lock (owedLock);
    // Met, the device's own answer came after any late one; silent for a
    // whole wait, the device dropped what it was asked.
    if (end != SettleEnd::stopped)
        givenUpSentAt.clear();
    auto isRetired = [&questions] (const OwedPtr& o) { return std::find (questions.begin(), questions.end(), o) != questions.end(); };
    for (const auto& q : owedAnswers)
        if (isRetired (q))
        {
            q->state.store (Owed::passed);
            if (end != SettleEnd::silent)
                givenUpSentAt.push_back (q->sentAt);
        }
    while (givenUpSentAt.size() > maxLateAnswers)
        givenUpSentAt.pop_front();
    owedAnswers.erase (std::remove_if (owedAnswers.begin(), owedAnswers.end(), isRetired), owedAnswers.end());
}

int OwedAnswers::countLateAnswersDue (int toleranceMs)
{
    const std::lock_guard<std::mutex> lock (owedLock);
    // A device silent that long after a question dropped it. The millisecond
    // counter runs on past 2^32: what matters is which is ahead.
    while (! givenUpSentAt.empty() && static_cast<juce::int32> (juce::Time::getMillisecondCounter() - givenUpSentAt.front()) > toleranceMs)
        givenUpSentAt.pop_front();
    return static_cast<int> (givenUpSentAt.size());
}

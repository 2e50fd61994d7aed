#include "core/MidiDevice.h"

#include "core/FunctionThread.h"
#include "core/PresetFile.h"
#include "core/Sysex.h"

#include <algorithm>

namespace
{
constexpr int waitSliceMs = 250;
constexpr int waitLimitMs = 3000;
constexpr int maxSends = 3;
constexpr int jobStopTimeoutMs = 3000;
// How long a send waits for another one to leave the port before it gives up.
constexpr int sendWaitLimitMs = 100;
// A device is given as long to answer what it owes as the window gives it
// to answer the device information before calling it not responding.
constexpr int deviceToleranceMs = 5000;
// The questions that settle what is owed, asked back to back: at least
// three, so that one answer lost and one sent unasked still settle it at
// once, and never more than this at a time. Asked again one at a time as
// answers come, and once more after a silence.
constexpr int settleQuestions = 3;
constexpr int maxSettleQuestions = 8;
constexpr int settleRounds = 2;

bool containsIdentifier (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
{
    for (const auto& p : ports)
        if (p.identifier == identifier)
            return true;
    return false;
}

std::vector<juce::uint8> slotPayload (int slot)
{
    const auto s = encodeSlot (slot);
    return { s[0], s[1] };
}

// The millisecond counter runs on past 2^32; what matters is which is ahead.
juce::int32 msSince (juce::uint32 then)
{
    return static_cast<juce::int32> (juce::Time::getMillisecondCounter() - then);
}
} // namespace

MidiDevice::MidiDevice (ModelDescriptor model) : descriptor (std::move (model)), slots (descriptor) {}

MidiDevice::~MidiDevice()
{
    shutDown();
}

void MidiDevice::shutDown()
{
    if (job != nullptr)
    {
        job->signalThreadShouldExit();
        wakeAllWaits();
        job->stopThread (jobStopTimeoutMs);
        job.reset();
    }
    disconnectPorts();
}

//==============================================================================
void MidiDevice::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();

    if (data == nullptr || size < static_cast<int> (Sysex::minMessageSize) || data[0] != Sysex::start
        || data[1] != descriptor.manufacturerId || data[2] != descriptor.modelId || data[3] != descriptor.deviceId)
        return;

    if (data[4] == Sysex::Command::ack)
    {
        noteAnswer (Reply::ack, ((data[6] << 7) | data[7]) == 0, {});
        ackEvent.signal();
        return;
    }

    handleSysex (data[4], data, size);

    // Whatever its length: it answers a request all the same.
    if (data[4] == Sysex::Command::info)
        noteAnswer (Reply::info, true, {});
    // The last part ends the answer, whole or not.
    if (data[4] == Sysex::Command::nameListPart && size >= 12 && data[6] != 0 && data[7] == data[6])
        noteAnswer (Reply::nameList, true, {});
}

void MidiDevice::noteAnswer (Reply reply, bool ok, Dump dump)
{
    if (owedAnswers.noteAnswer (reply, ok, std::move (dump)))
        answerEvent.signal();
}

void MidiDevice::wakeAllWaits()
{
    ackEvent.signal();
    dumpEvent.signal();
    answerEvent.signal();
    if (auto target = getOpenOutput())
        target->wakeSenders();
}

void MidiDevice::OpenOutput::wakeSenders()
{
    // Taken once, so that a sender that has just tested what it waits for is waiting by now.
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    sendEnded.notify_all();
}

void MidiDevice::collectDumpPart (const juce::uint8* data, int size)
{
    const auto count = data[6];
    const auto number = data[7];
    const auto bytes = static_cast<size_t> (size);
    bool whole = false;
    Dump answer;
    {
        const juce::ScopedLock sl (dumpLock);
        if (number == 1)
        {
            dumpParts.clear();
            dumpBytes = 0;
        }
        // No valid dump has more parts or more bytes: a device that never
        // sends a part 1, or sends parts of any size, must not make the
        // collection grow without end. A part left out spoils the dump.
        // A dump larger than a preset file of the model may be is no preset.
        const auto maxDumpBytes = static_cast<size_t> (getLargestPresetFileSize (descriptor));
        if (dumpParts.size() < static_cast<size_t> (Sysex::maxDumpParts) && bytes <= maxDumpBytes - dumpBytes)
        {
            dumpParts.emplace_back (data, data + size);
            dumpBytes += bytes;
        }
        // Only a dump whose part 1 was heard can be a reply to a request sent
        // since: a tail alone belongs to a dump that began before.
        if (number == count && ! dumpParts.empty() && dumpParts.front()[7] == 1)
        {
            whole = true;
            answer = dumpParts;
        }
    }

    if (whole)
        noteAnswer (Reply::dump, true, std::move (answer));
    else if (number == count)
    {
        owedAnswers.noteDumpTail();
        answerEvent.signal();
    }
    if (number == count)
        dumpEvent.signal();
}

MidiDevice::Dump MidiDevice::takeDumpParts()
{
    Dump parts;
    const juce::ScopedLock sl (dumpLock);
    parts.swap (dumpParts);
    dumpBytes = 0;
    return parts;
}

void MidiDevice::discardDumpParts()
{
    const juce::ScopedLock sl (dumpLock);
    dumpParts.clear();
    dumpBytes = 0;
}

void MidiDevice::setDeviceInfo (const juce::String& text)
{
    {
        const juce::ScopedLock sl (infoLock);
        deviceInfo = text;
    }
    infoChanged.store (true);
}

juce::String MidiDevice::getDeviceInfo() const
{
    const juce::ScopedLock sl (infoLock);
    return deviceInfo;
}

bool MidiDevice::takeInfoChanged()
{
    return infoChanged.exchange (false);
}

bool MidiDevice::takeSlotsChanged()
{
    return slotsChanged.exchange (false);
}

//==============================================================================
bool MidiDevice::connectPorts()
{
    disconnectPorts();

    const auto& outputId = descriptor.outputIdentifier;
    const auto& inputId = descriptor.inputIdentifier;
    if (outputId.isEmpty() || inputId.isEmpty())
        return false;

    auto& ports = MidiPorts::getCurrent();
    if (! containsIdentifier (ports.getAvailableOutputs(), outputId) || ! containsIdentifier (ports.getAvailableInputs(), inputId))
        return false;

    // Opened outside portLock, which is never held across a call that can block.
    auto newOutput = ports.openOutput (outputId);
    auto newInput = ports.openInput (inputId, *this);
    if (newOutput == nullptr || newInput == nullptr)
        return false;

    // What was owed stays owed, as its answer may yet come; an answer sent
    // while the ports were closed is lost, and the next question settles it.
    const juce::ScopedLock sl (portLock);
    output = std::make_shared<OpenOutput> (std::move (newOutput));
    input = std::move (newInput);
    input->start();
    connected.store (true);
    return true;
}

void MidiDevice::disconnectPorts()
{
    std::unique_ptr<MidiPorts::Input> closingInput;
    std::shared_ptr<OpenOutput> closingOutput;
    {
        const juce::ScopedLock sl (portLock);
        closingInput = std::move (input);
        closingOutput = std::move (output);
        connected.store (false);
    }
    // Outside portLock: stopping waits for a callback under way, and the
    // output closes only once a send still in it has returned.
    if (closingOutput != nullptr)
    {
        {
            const std::lock_guard<std::mutex> lock (closingOutput->mutex);
            closingOutput->closed = true;
        }
        closingOutput->sendEnded.notify_all();
    }
    if (closingInput != nullptr)
        closingInput->stop();
    closingInput.reset();
    closingOutput.reset();
    // Only now: a woken job may send at once.
    wakeAllWaits();
}

bool MidiDevice::ensureConnected()
{
    return connected.load() || connectPorts();
}

void MidiDevice::ensureDisconnected()
{
    if (connected.load())
        disconnectPorts();
}

//==============================================================================
std::shared_ptr<MidiDevice::OpenOutput> MidiDevice::getOpenOutput() const
{
    const juce::ScopedLock sl (portLock);
    return output;
}

bool MidiDevice::sendMessage (const juce::MidiMessage& message)
{
    return send (message, nullptr);
}

bool MidiDevice::send (const juce::MidiMessage& message, juce::Thread* jobThread, OwedPtr* owedOut)
{
    auto target = getOpenOutput();
    if (target == nullptr)
        return false;

    // A driver may never finish a send, and a job stopped in one is killed
    // where the platform does that, leaving its send never ended: the window
    // gives up soon rather than wait for it. A job's message is the request
    // itself, so the job waits while the port is busy as long as a device
    // may take to answer, and no longer than its exit flag and the ports allow.
    {
        const auto limitMs = jobThread == nullptr ? sendWaitLimitMs : deviceToleranceMs;
        const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
        std::unique_lock<std::mutex> lock (target->mutex);
        while (target->sending && ! target->closed)
        {
            if (jobThread != nullptr && shouldStopWaiting (*jobThread))
                return false;
            const auto waitMs = juce::jmin (waitSliceMs, static_cast<int> (static_cast<juce::int32> (giveUpAt - juce::Time::getMillisecondCounter())));
            if (waitMs <= 0)
                return false;
            target->sendEnded.wait_for (lock, std::chrono::milliseconds (waitMs));
        }
        if (target->closed)
            return false;
        target->sending = true;
    }

    // Noted while the port is ours and before the message goes, so that the
    // notes follow the order on the wire and precede any answer.
    if (auto entry = owedAnswers.noteSent (message); entry != nullptr && owedOut != nullptr)
        *owedOut = std::move (entry);
    // Ends the send also when a cancelled thread unwinds through it.
    const juce::ScopeGuard endSend { [&target]
                                     {
                                         {
                                             const std::lock_guard<std::mutex> lock (target->mutex);
                                             target->sending = false;
                                         }
                                         target->sendEnded.notify_all();
                                     } };
    target->port->sendMessageNow (message);
    return true;
}

void MidiDevice::sendRequest (juce::uint8 command, const std::vector<juce::uint8>& payload)
{
    sendMessage (buildRequest (descriptor, command, payload));
}

void MidiDevice::requestNameList (int lastSlot)
{
    const auto last = encodeSlot (lastSlot);
    sendRequest (Sysex::Command::requestNameList, { 0x00, 0x00, last[0], last[1] });
}

void MidiDevice::requestDeviceInfo()
{
    sendRequest (Sysex::Command::requestInfo, {});
}

//==============================================================================
bool MidiDevice::waitForEvent (juce::WaitableEvent& event, juce::Thread& thread)
{
    for (int elapsed = 0; elapsed < waitLimitMs; elapsed += waitSliceMs)
    {
        if (event.wait (waitSliceMs))
            return true;
        if (shouldStopWaiting (thread))
            return false;
    }
    return false;
}

MidiDevice::WaitEnd MidiDevice::waitForAnswers (const std::function<bool()>& met, juce::uint32 since, int quietMs, juce::Thread& thread)
{
    for (;;)
    {
        if (met())
            return WaitEnd::met;
        auto from = owedAnswers.getLastAnswerAt();
        if (static_cast<juce::int32> (from - since) < 0)
            from = since;
        const auto remaining = quietMs - msSince (from);
        if (remaining <= 0)
            return WaitEnd::timedOut;
        answerEvent.wait (juce::jmin (waitSliceMs, remaining));
        // What came with the stop still counts, as it did for the device.
        if (met())
            return WaitEnd::met;
        if (shouldStopWaiting (thread))
            return WaitEnd::stopped;
    }
}

bool MidiDevice::settleOwedAnswers (juce::Thread& thread)
{
    if (! owedAnswers.isAnythingOwed())
        return true;

    // An owed answer may come at any time, or never (its message was lost).
    // Questions asked behind everything owed are answered only after it, but
    // device information also comes unasked (another program on a shared
    // port, the device itself) and answers get lost. So the device is asked
    // several times back to back, and what is owed counts as settled once the
    // second of these questions is answered or passed: answers are credited
    // oldest first, so two came for these questions beyond what earlier
    // questions still owed could take, and one at least is the device's own.
    // One question more, and one for each earlier one still owed, so that a
    // lost answer costs no wait. Some devices answer only one question of a
    // burst, so each question answered that leaves it unsettled is followed
    // at once by one more; a device silent for a whole wait is asked again, once.
    std::vector<OwedPtr> asked;
    auto settleEnd = SettleEnd::stopped;
    // However the settle ends, its questions still owed can take no later
    // answer: one the device dropped would take the answer to a later
    // question, and settle what that question was asked for too early.
    const juce::ScopeGuard retire { [this, &asked, &settleEnd] { owedAnswers.retireQuestions (asked, settleEnd); } };
    // Answers to questions given up earlier may still come, and take these
    // questions' places: one more answer is wanted for each.
    const auto lateAnswers = owedAnswers.countLateAnswersDue (deviceToleranceMs);
    const auto key = static_cast<size_t> (1 + lateAnswers);
    auto ask = [&] (int questions)
    {
        for (int i = 0; i < juce::jmin (questions, maxSettleQuestions + lateAnswers); ++i)
        {
            OwedPtr question;
            if (shouldStopWaiting (thread) || ! send (buildRequest (descriptor, Sysex::Command::requestInfo, {}), &thread, &question)
                || question == nullptr)
                return false;
            asked.push_back (std::move (question));
        }
        return true;
    };
    auto met = [&asked, key] { return asked.size() > key && asked[key]->state.load() != Owed::owed; };

    answerEvent.reset();
    auto heard = owedAnswers.countQuestionsAnswered();
    if (! ask (owedAnswers.countQuestionsOwed (nullptr) + settleQuestions + lateAnswers))
        return false;
    // Each answer settles at least one of the questions owed up to the
    // key one, so that many more are enough; the bound holds off a device
    // that keeps answering what nobody asked.
    const auto mostAsked = asked.size() + static_cast<size_t> (owedAnswers.countQuestionsOwed (asked[key]) + maxSettleQuestions);
    for (int round = 1;;)
    {
        const auto end = waitForAnswers ([&] { return met() || owedAnswers.countQuestionsAnswered() != heard; },
                                         juce::Time::getMillisecondCounter(), deviceToleranceMs, thread);
        if (met())
        {
            settleEnd = SettleEnd::met;
            discardDumpParts();
            return true;
        }
        if (end == WaitEnd::stopped)
            return false;
        if (end == WaitEnd::timedOut)
        {
            if (round++ == settleRounds)
            {
                settleEnd = SettleEnd::silent;
                return false; // the device stayed silent
            }
            if (! ask (owedAnswers.countQuestionsOwed (asked[key]) + 1))
                return false;
            continue;
        }
        const auto now = owedAnswers.countQuestionsAnswered();
        const auto fresh = static_cast<int> (now - heard);
        heard = now;
        if (asked.size() < mostAsked && ! ask (fresh))
            return false;
    }
}

bool MidiDevice::sendWithAck (const juce::MidiMessage& message, juce::Thread& thread)
{
    return settleOwedAnswers (thread) && sendAcknowledged (message, thread, nullptr);
}

bool MidiDevice::sendAcknowledged (const juce::MidiMessage& message, juce::Thread& thread, bool* mayHaveTaken)
{
    // The answers to this message's sends are theirs alone, since each is
    // taken only once nothing of its kind is owed before it; a resend is the
    // same message again, so any one with status 0 means the device took it.
    std::vector<OwedPtr> sends;
    auto taken = [&sends] { return std::any_of (sends.begin(), sends.end(), [] (const OwedPtr& o) { return o->state.load() == Owed::answered && o->ok; }); };
    auto allAnswered = [&sends] { return std::none_of (sends.begin(), sends.end(), [] (const OwedPtr& o) { return o->state.load() == Owed::owed; }); };
    for (int attempt = 0; attempt < maxSends && ! taken(); ++attempt)
    {
        // Reset before the test, so that a wake the reset swallowed is still
        // seen through the flag it announces.
        answerEvent.reset();
        OwedPtr entry;
        if (shouldStopWaiting (thread) || ! send (message, &thread, &entry))
            break;
        sends.push_back (std::move (entry));

        // A store part goes out while the device may still answer the copies
        // of the part before, sent again because it was slower than the wait:
        // it gets to this one only after them. As long as it answers those
        // within what the window allows a device, this one's wait has not begun.
        if (attempt == 0)
        {
            const auto first = sends.front();
            const auto end = waitForAnswers ([&] { return taken() || allAnswered() || ! owedAnswers.isAcknowledgementOwedBefore (first); },
                                             juce::Time::getMillisecondCounter(), deviceToleranceMs, thread);
            if (end == WaitEnd::stopped)
                break;
        }

        // A refusal, or a send known lost, of every send so far is resent at once; silence after one wait.
        const auto end = waitForAnswers ([&] { return taken() || allAnswered(); }, juce::Time::getMillisecondCounter(), waitLimitMs, thread);
        if (end == WaitEnd::stopped)
            break;
    }

    // A refusal is the device's word that it took nothing; a send whose
    // answer is still owed, or was lost, may have been taken all the same.
    const auto refused = [] (const OwedPtr& o) { return o != nullptr && o->state.load() == Owed::answered && ! o->ok; };
    if (mayHaveTaken != nullptr && ! std::all_of (sends.begin(), sends.end(), refused))
        *mayHaveTaken = true;
    return taken();
}

MidiDevice::Dump MidiDevice::requestPresetDump (int slot, juce::Thread& thread)
{
    const auto request = buildRequest (descriptor, Sysex::Command::requestDump, slotPayload (slot));
    if (shouldStopWaiting (thread) || ! settleOwedAnswers (thread))
        return {};

    // Whatever was collected before the request cannot be its reply.
    discardDumpParts();
    dumpEvent.reset();
    answerEvent.reset();
    const auto tailsBefore = owedAnswers.countDumpTails();
    OwedPtr entry;
    // Tested after the reset: a wake the reset swallowed is still seen through the flag it announces.
    if (shouldStopWaiting (thread) || ! send (request, &thread, &entry) || entry == nullptr)
        return {};

    // Not answered, whatever ended the wait, its answer stays owed: it must
    // not pass for the reply to the next request. The tail of a dump without
    // its part 1 ends the wait, but is nobody's answer: it may be the end of
    // one the device sent unasked.
    auto met = [this, &entry, tailsBefore] { return entry->state.load() != Owed::owed || owedAnswers.countDumpTails() != tailsBefore; };
    if (waitForAnswers (met, juce::Time::getMillisecondCounter(), waitLimitMs, thread) != WaitEnd::met
        || shouldStopWaiting (thread) || entry->state.load() != Owed::answered)
        return {};
    if (isValidPresetDump (descriptor, entry->dump))
        return entry->dump;
    return {};
}

bool MidiDevice::storePresetDump (const Dump& parts, int slot, juce::Thread& thread, bool* mayHaveStored)
{
    if (mayHaveStored != nullptr)
        *mayHaveStored = false;
    if (! isValidPresetDump (descriptor, parts))
        return false;

    // Answers still owed to earlier requests are settled before the first
    // part only: a later part's answer is told from an earlier part's by order.
    if (! settleOwedAnswers (thread))
        return false;
    for (const auto& part : parts)
        if (! sendAcknowledged (buildStoreMessage (descriptor, part, slot), thread, mayHaveStored))
            return false;
    return true;
}

bool MidiDevice::deleteDeviceSlot (int slot, juce::Thread& thread)
{
    return sendWithAck (buildRequest (descriptor, Sysex::Command::deleteSlot, slotPayload (slot)), thread);
}

//==============================================================================
void MidiDevice::startJob (JobFunction jobFunction)
{
    if (job != nullptr)
        job->signalThreadShouldExit();
    wakeAllWaits();
    if (job != nullptr)
    {
        job->stopThread (jobStopTimeoutMs);
        job.reset();
    }

    job = std::make_unique<FunctionThread> (descriptor.name + "Transfer", std::move (jobFunction));
    job->startThread();
}

void MidiDevice::signalJobExit()
{
    if (job != nullptr)
        job->signalThreadShouldExit();
    wakeAllWaits();
}

void MidiDevice::stopJob()
{
    if (job == nullptr)
        return;
    job->stopThread (jobStopTimeoutMs);
    job.reset();
}

bool MidiDevice::isJobRunning() const
{
    return job != nullptr && job->isThreadRunning();
}

#include "core/MidiDevice.h"

#include "core/FunctionThread.h"
#include "core/PresetFile.h"
#include "core/Sysex.h"

#include <algorithm>

namespace
{
constexpr int maxSends = 3;
constexpr int jobStopTimeoutMs = 3000;
// How long a send waits for another one to leave the port before it gives up.
constexpr int sendWaitLimitMs = 100;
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
    // Every answer owed stays owed until it comes or cannot come any more;
    // a window that asks faster than the device answers is not heard.
    if (jobThread == nullptr && owedAnswers.isFull())
        return false;

    // A driver may never finish a send, and a job stopped in one is killed
    // where the platform does that, leaving its send never ended: the window
    // gives up soon rather than wait for it. A job's message is the request
    // itself, so the job waits while the port is busy as long as a device
    // may take to answer, and no longer than its exit flag and the ports allow.
    {
        const auto limitMs = jobThread == nullptr ? sendWaitLimitMs : timing.toleranceMs;
        const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (limitMs);
        std::unique_lock<std::mutex> lock (target->mutex);
        while (target->sending && ! target->closed)
        {
            if (jobThread != nullptr && shouldStopWaiting (*jobThread))
                return false;
            const auto waitMs = juce::jmin (timing.sliceMs, static_cast<int> (static_cast<juce::int32> (giveUpAt - juce::Time::getMillisecondCounter())));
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
    for (int elapsed = 0; elapsed < timing.waitMs; elapsed += timing.sliceMs)
    {
        if (event.wait (timing.sliceMs))
            return true;
        if (shouldStopWaiting (thread))
            return false;
    }
    return false;
}

bool MidiDevice::awaitTurn (Reply reply, juce::Thread& thread)
{
    // Whatever the device sends meanwhile, only the answer or the deadline
    // of what is owed lets the request go: information proves nothing.
    for (;;)
    {
        if (shouldStopWaiting (thread))
            return false;
        const auto remaining = owedAnswers.msUntilNoneOwed (reply);
        if (remaining <= 0)
            return true;
        answerEvent.wait (juce::jmin (timing.sliceMs, remaining));
    }
}

bool MidiDevice::awaitAnswer (const OwedPtr& entry, const std::vector<OwedPtr>& copies, const std::function<bool()>& ended,
                              juce::Thread& thread)
{
    for (;;)
    {
        if (ended())
            return true;
        const auto remaining = owedAnswers.msUntilOwnWaitEnds (entry, copies, timing.waitMs);
        if (remaining <= 0)
            return ended();
        answerEvent.wait (juce::jmin (timing.sliceMs, remaining));
        // What came with the stop still counts, as it did for the device.
        if (ended())
            return true;
        if (shouldStopWaiting (thread))
            return false;
    }
}

bool MidiDevice::sendWithAck (const juce::MidiMessage& message, juce::Thread& thread)
{
    return awaitTurn (Reply::ack, thread) && sendAcknowledged (message, thread, nullptr);
}

bool MidiDevice::sendAcknowledged (const juce::MidiMessage& message, juce::Thread& thread, bool* mayHaveTaken)
{
    // A resend is the same message again, so an acknowledgement with status 0
    // to any of its sends means the device took it, and the sends may share
    // the answers: nothing else of their kind was owed when the first went.
    std::vector<OwedPtr> sends;
    auto taken = [&sends] { return std::any_of (sends.begin(), sends.end(), [] (const OwedPtr& o) { return o->state.load() == Owed::answered && o->ok; }); };
    for (int attempt = 0; attempt < maxSends && ! taken(); ++attempt)
    {
        OwedPtr entry;
        if (shouldStopWaiting (thread) || ! send (message, &thread, &entry) || entry == nullptr)
            break;
        sends.push_back (entry);

        // A refusal, or a send known lost, is sent again at once; silence after the wait.
        awaitAnswer (entry, sends, [&] { return taken() || entry->state.load() != Owed::owed; }, thread);
        if (shouldStopWaiting (thread))
            break;
    }

    // A refusal is the device's word that it took nothing; a send whose
    // answer is still owed, or was lost, may have been taken all the same.
    const auto refused = [] (const OwedPtr& o) { return o->state.load() == Owed::answered && ! o->ok; };
    if (mayHaveTaken != nullptr && ! std::all_of (sends.begin(), sends.end(), refused))
        *mayHaveTaken = true;
    return taken();
}

MidiDevice::Dump MidiDevice::requestPresetDump (int slot, juce::Thread& thread)
{
    const auto request = buildRequest (descriptor, Sysex::Command::requestDump, slotPayload (slot));
    if (! awaitTurn (Reply::dump, thread))
        return {};

    // Whatever was collected before the request cannot be its reply.
    discardDumpParts();
    dumpEvent.reset();
    const auto tailsBefore = owedAnswers.countDumpTails();
    OwedPtr entry;
    if (shouldStopWaiting (thread) || ! send (request, &thread, &entry) || entry == nullptr)
        return {};

    // Not answered, whatever ended the wait, its answer stays owed until it
    // comes or can no longer come. The tail of a dump without its part 1
    // ends the wait, but is nobody's answer: it may be the end of one the
    // device sent unasked.
    auto ended = [this, &entry, tailsBefore] { return entry->state.load() != Owed::owed || owedAnswers.countDumpTails() != tailsBefore; };
    if (! awaitAnswer (entry, {}, ended, thread) || shouldStopWaiting (thread) || entry->state.load() != Owed::answered)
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

    // Each part waits for its turn as any request does; the wait sends
    // nothing, so nothing comes between the parts of one store.
    for (const auto& part : parts)
        if (! awaitTurn (Reply::ack, thread) || ! sendAcknowledged (buildStoreMessage (descriptor, part, slot), thread, mayHaveStored))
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

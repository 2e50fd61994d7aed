#include "core/MidiDevice.h"

#include "core/FunctionThread.h"
#include "core/PresetFile.h"
#include "core/Sysex.h"

namespace
{
constexpr int waitSliceMs = 250;
constexpr int waitLimitMs = 3000;
constexpr int maxSends = 3;
constexpr int jobStopTimeoutMs = 3000;
// A dump larger than a preset file may be is no preset.
constexpr size_t maxDumpBytes = static_cast<size_t> (maxPresetFileSize);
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

// Counts run on past 2^32; what matters is which one is ahead.
bool isBehind (juce::uint32 count, juce::uint32 target)
{
    return static_cast<juce::int32> (count - target) < 0;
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
        // Before the answer itself is counted: whoever sees it counted sees whether it was a success.
        if (((data[6] << 7) | data[7]) == 0)
            ++acksTaken;
        ++acksHeard;
        ackEvent.signal();
        return;
    }

    handleSysex (data[4], data, size);

    // Whatever its length: it answers a request all the same.
    if (data[4] == Sysex::Command::info)
    {
        ++infoRepliesHeard;
        infoEvent.signal();
    }
}

void MidiDevice::wakeAllWaits()
{
    ackEvent.signal();
    dumpEvent.signal();
    infoEvent.signal();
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
        if (dumpParts.size() < static_cast<size_t> (Sysex::maxDumpParts) && bytes <= maxDumpBytes - dumpBytes)
        {
            dumpParts.emplace_back (data, data + size);
            dumpBytes += bytes;
        }
        // Only a dump whose part 1 was heard can be a reply to a request sent
        // since: a tail alone belongs to a dump that began before.
        if (number == count && ! dumpParts.empty() && dumpParts.front()[7] == 1)
            ++wholeDumpsHeard;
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

    // A reply the device sent while the ports were closed is lost: counting
    // on it would hold up every later request. What the jobs still owe stays
    // owed, as its answer may yet come; the next request asks behind it.
    infoRequestsSent.store (infoRepliesHeard.load());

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

bool MidiDevice::send (const juce::MidiMessage& message, juce::Thread* jobThread, juce::uint32* infoRequestNumber)
{
    auto target = getOpenOutput();
    if (target == nullptr)
        return false;

    // A driver may never finish a send, and a job stopped in one is killed
    // where the platform does that, leaving its send never ended: the window
    // gives up soon rather than wait for it. A job's message is the request
    // itself, so the job waits as long as the port is busy, but no longer
    // than its exit flag and the ports allow.
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (sendWaitLimitMs);
        std::unique_lock<std::mutex> lock (target->mutex);
        while (target->sending && ! target->closed)
        {
            int waitMs = waitSliceMs;
            if (jobThread == nullptr)
                waitMs = static_cast<juce::int32> (giveUpAt - juce::Time::getMillisecondCounter());
            else if (shouldStopWaiting (*jobThread))
                return false;
            if (waitMs <= 0)
                return false;
            target->sendEnded.wait_for (lock, std::chrono::milliseconds (waitMs));
        }
        if (target->closed)
            return false;
        target->sending = true;

        // Numbered while the port is ours, so the numbers follow the order on the wire.
        const auto* data = message.getRawData();
        if (message.getRawDataSize() > 4 && data[0] == Sysex::start && data[4] == Sysex::Command::requestInfo)
        {
            const auto number = noteInfoRequestSent();
            if (infoRequestNumber != nullptr)
                *infoRequestNumber = number;
        }
    }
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

juce::uint32 MidiDevice::noteInfoRequestSent()
{
    // More replies than requests: the device spoke unasked, or a reply came
    // late from before the ports reopened. Either way nothing sent so far is
    // unanswered.
    auto sent = infoRequestsSent.load();
    const auto heard = infoRepliesHeard.load();
    if (isBehind (sent, heard))
        sent = heard;
    infoRequestsSent.store (sent + 1);
    return sent + 1;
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

MidiDevice::WaitEnd MidiDevice::waitUntil (juce::WaitableEvent& event, const std::function<bool()>& met, juce::Thread& thread)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitLimitMs);
    for (;;)
    {
        if (met())
            return WaitEnd::met;
        const auto remaining = static_cast<juce::int32> (deadline - juce::Time::getMillisecondCounter());
        if (remaining <= 0)
            return WaitEnd::timedOut;
        event.wait (juce::jmin (waitSliceMs, static_cast<int> (remaining)));
        // What came with the stop still counts, as it did for the device.
        if (met())
            return WaitEnd::met;
        if (shouldStopWaiting (thread))
            return WaitEnd::stopped;
    }
}

bool MidiDevice::isAnythingOwed() const
{
    return isBehind (acksHeard.load(), acksOwedThrough.load()) || isBehind (wholeDumpsHeard.load(), wholeDumpsOwedThrough.load());
}

bool MidiDevice::settleOwedAnswers (juce::Thread& thread)
{
    if (! isAnythingOwed())
        return true;

    // An owed answer may come at any time, or never (its message was lost).
    // The device answers in order, so once it has answered this request,
    // asked after everything owed, nothing owed can come any more. Its answer
    // comes after those of the information requests sent before it, the
    // window's too, and none of those may pass for it.
    juce::uint32 answeredAt = 0;
    infoEvent.reset();
    if (shouldStopWaiting (thread) || ! send (buildRequest (descriptor, Sysex::Command::requestInfo, {}), &thread, &answeredAt))
        return false;

    if (waitUntil (infoEvent, [this, answeredAt] { return ! isBehind (infoRepliesHeard.load(), answeredAt); }, thread) != WaitEnd::met)
        return false; // all still owed, and this answer too

    acksOwedThrough.store (acksHeard.load());
    wholeDumpsOwedThrough.store (wholeDumpsHeard.load());
    discardDumpParts();
    return true;
}

bool MidiDevice::sendWithAck (const juce::MidiMessage& message, juce::Thread& thread)
{
    if (! settleOwedAnswers (thread))
        return false;

    // From here on every answer is to a send of this message, whichever; one
    // with status 0 means the device took it. Counted, not flagged: two
    // answers may come between two looks.
    const auto acksBefore = acksHeard.load();
    const auto takenBefore = acksTaken.load();
    auto taken = [this, takenBefore] { return acksTaken.load() != takenBefore; };
    juce::uint32 sends = 0;
    for (int attempt = 0; attempt < maxSends && ! taken(); ++attempt)
    {
        // Reset before the test, so that a wake the reset swallowed is still
        // seen through the flag it announces.
        ackEvent.reset();
        if (shouldStopWaiting (thread) || ! send (message, &thread))
            break;
        ++sends;

        // A refusal of every send so far is resent at once; silence after one wait.
        const auto answeredAt = acksBefore + sends;
        const auto end = waitUntil (ackEvent, [this, &taken, answeredAt]
                                    {
                                        const bool allAnswered = ! isBehind (acksHeard.load(), answeredAt);
                                        return taken() || allAnswered;
                                    },
                                    thread);
        if (end == WaitEnd::stopped)
            break;
    }

    // Whatever is still unanswered will be answered first; the next request waits for it.
    acksOwedThrough.store (acksBefore + sends);
    return taken();
}

MidiDevice::Dump MidiDevice::requestPresetDump (int slot, juce::Thread& thread)
{
    const auto request = buildRequest (descriptor, Sysex::Command::requestDump, slotPayload (slot));
    if (shouldStopWaiting (thread) || ! settleOwedAnswers (thread))
        return {};

    // Whatever was collected before the request cannot be its reply.
    discardDumpParts();
    const auto wholeDumpsBeforeSend = wholeDumpsHeard.load();
    dumpEvent.reset();
    // Tested after the reset: a wake the reset swallowed is still seen through the flag it announces.
    if (shouldStopWaiting (thread) || ! send (request, &thread))
        return {}; // not asked, so nothing is owed

    Dump parts;
    if (waitForEvent (dumpEvent, thread) && ! shouldStopWaiting (thread))
        parts = takeDumpParts();
    if (isValidPresetDump (descriptor, parts))
        return parts;

    // Not answered, whatever ended the wait (time, exit flag, closed or
    // reopened ports, the tail of a dump sent unasked): the device may still
    // send this dump, and it must not pass for the reply to the next request.
    // A whole dump heard since the send was the answer, even if invalid.
    wholeDumpsOwedThrough.store (wholeDumpsBeforeSend + 1);
    return {};
}

bool MidiDevice::storePresetDump (const Dump& parts, int slot, juce::Thread& thread)
{
    if (! isValidPresetDump (descriptor, parts))
        return false;

    for (const auto& part : parts)
        if (! sendWithAck (buildStoreMessage (descriptor, part, slot), thread))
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

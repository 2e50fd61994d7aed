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
        ackOk.store (((data[6] << 7) | data[7]) == 0);
        ++acksHeard;
        ackEvent.signal();
        return;
    }

    handleSysex (data[4], data, size);
}

void MidiDevice::wakeAllWaits()
{
    ackEvent.signal();
    dumpEvent.signal();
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
bool MidiDevice::sendMessage (const juce::MidiMessage& message)
{
    std::shared_ptr<OpenOutput> target;
    {
        const juce::ScopedLock sl (portLock);
        target = output;
    }
    if (target == nullptr)
        return false;

    // A driver may never finish a send, and a job stopped in one is killed
    // where the platform does that, leaving its send never ended: whoever
    // comes next gives up soon, and the window never waits for it.
    {
        std::unique_lock<std::mutex> lock (target->mutex);
        if (! target->sendEnded.wait_for (lock, std::chrono::milliseconds (sendWaitLimitMs), [&] { return ! target->sending; }))
            return false;
        target->sending = true;
    }
    // Ends the send also when a cancelled thread unwinds through it.
    const juce::ScopeGuard endSend { [&target]
                                     {
                                         {
                                             const std::lock_guard<std::mutex> lock (target->mutex);
                                             target->sending = false;
                                         }
                                         target->sendEnded.notify_one();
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

bool MidiDevice::sendWithAck (const juce::MidiMessage& message, juce::Thread& thread)
{
    settleOwedAcks (thread);

    // The device answers each send once, in order, and an answer says nothing
    // of what it answers: the answer to this message's n-th send is the n-th
    // heard after acksBefore. An answer to an earlier send of it does not
    // answer a later one, so a request that was resent succeeds only once
    // every send is answered, and the last answer decides.
    const auto acksBefore = acksHeard.load();
    juce::uint32 sends = 0;
    bool acknowledged = false;
    for (int attempt = 0; attempt < maxSends; ++attempt)
    {
        // Reset before the test, so that a wake the reset swallowed is still
        // seen through the flag it announces.
        ackEvent.reset();
        if (shouldStopWaiting (thread) || ! sendMessage (message))
            break;
        ++sends;

        if (waitForAcks (acksBefore + sends, thread) && ackOk.load())
        {
            acknowledged = true;
            break;
        }
    }

    noteOwedAcks (acksBefore, sends);
    return acknowledged;
}

bool MidiDevice::waitForAcks (juce::uint32 count, juce::Thread& thread)
{
    auto heard = [this, count] { return static_cast<juce::int32> (acksHeard.load() - count) >= 0; };
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitLimitMs);
    for (;;)
    {
        const auto remaining = static_cast<juce::int32> (deadline - juce::Time::getMillisecondCounter());
        if (heard())
            return true;
        if (remaining <= 0)
            return false;
        ackEvent.wait (juce::jmin (waitSliceMs, static_cast<int> (remaining)));
        // An answer that came with the stop still counts, as it did for the device.
        if (heard())
            return true;
        if (shouldStopWaiting (thread))
            return false;
    }
}

void MidiDevice::noteOwedAcks (juce::uint32 acksBeforeFirstSend, juce::uint32 sends)
{
    // A send whose wait ran out or was abandoned may still be answered, and
    // that answer must not pass for the answer to the next message.
    if (acksHeard.load() - acksBeforeFirstSend >= sends)
        return;
    acksHeardWhenSettled.store (acksBeforeFirstSend + sends);
    ackOwedUntil.store (juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitLimitMs));
    ackOwed.store (true);
}

void MidiDevice::settleOwedAcks (juce::Thread& thread)
{
    settleOwedReply (ackOwed, ackOwedUntil, ackEvent, thread,
                     [this] { return static_cast<juce::int32> (acksHeard.load() - acksHeardWhenSettled.load()) < 0; });
}

void MidiDevice::settleOwedReply (std::atomic<bool>& owed, const std::atomic<juce::uint32>& owedUntil,
                                  juce::WaitableEvent& event, juce::Thread& thread, const std::function<bool()>& stillOwed)
{
    if (! owed.load())
        return;

    while (stillOwed())
    {
        const auto remaining = static_cast<int> (owedUntil.load() - juce::Time::getMillisecondCounter());
        if (remaining <= 0)
            break;
        if (shouldStopWaiting (thread))
            return; // still owed; the next request waits out the rest
        event.wait (juce::jmin (waitSliceMs, remaining));
    }
    owed.store (false);
}

MidiDevice::Dump MidiDevice::requestPresetDump (int slot, juce::Thread& thread)
{
    const auto request = buildRequest (descriptor, Sysex::Command::requestDump, slotPayload (slot));
    if (shouldStopWaiting (thread))
        return {};

    settleOwedDump (thread);

    // Whatever was collected before the request cannot be its reply.
    {
        const juce::ScopedLock sl (dumpLock);
        dumpParts.clear();
    }
    const auto wholeDumpsBeforeSend = wholeDumpsHeard.load();
    dumpEvent.reset();
    // Tested after the reset: a wake the reset swallowed is still seen through the flag it announces.
    if (shouldStopWaiting (thread))
        return {};
    sendMessage (request);

    Dump parts;
    if (waitForEvent (dumpEvent, thread) && ! shouldStopWaiting (thread))
        parts = takeDumpParts();
    if (isValidPresetDump (descriptor, parts))
        return parts;

    // Not answered, whatever ended the wait (time, exit flag, closed or
    // reopened ports, the tail of a dump sent unasked): the device may still
    // send this dump, and it must not pass for the reply to the next request.
    // A whole dump heard since the send was the answer, even if invalid.
    noteOwedDump (wholeDumpsBeforeSend);
    return {};
}

void MidiDevice::noteOwedDump (juce::uint32 wholeDumpsBeforeSend)
{
    if (wholeDumpsHeard.load() != wholeDumpsBeforeSend)
        return;
    wholeDumpsWhenOwed.store (wholeDumpsBeforeSend);
    dumpOwedUntil.store (juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (waitLimitMs));
    dumpOwed.store (true);
}

void MidiDevice::settleOwedDump (juce::Thread& thread)
{
    settleOwedReply (dumpOwed, dumpOwedUntil, dumpEvent, thread,
                     [this] { return wholeDumpsHeard.load() == wholeDumpsWhenOwed.load(); });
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

/*
 * Emulates a synthesizer on the far end of a MIDI link for tests: it keeps one dump per preset
 * slot, checks every SysEx message the program sends, answers from those slots, and records what
 * it received, sent, stored and deleted. Messages enter through receive into an inbox that a
 * worker thread drains through perform, respond and performSteps, ending in deliver, which calls
 * the program's callbacks. A second thread sends information messages out of turn when armed.
 * Tests shape answers with per-command fault queues, held or delayed answers, switched-off
 * periods, question bursts and turn hooks. stateMutex guards the slots, records and settings;
 * queueMutex guards the inbox, arrivals and releases; linkMutex guards the connection.
 */
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"

#include <algorithm>
#include <chrono>

using namespace SynthProtocol;

namespace
{
// Each name-list entry is 32 bytes: name bytes from its start, and one byte at
// entryCategoryOffset.
constexpr int nameListEntrySize = 32;
constexpr int entryCategoryOffset = 24;
// The information text always takes 12 bytes: a longer text is cut, a shorter one is padded with
// zeros.
constexpr int infoTextLength = 12;
// Whole message sizes of the requests: header of 6, payload, checksum, F7.
constexpr size_t slotRequestSize = 6 + 2 + 2;
// The two first-slot bytes must both be zero (refusalOf calls that slot 1), and the last slot
// follows them: 6 + 4 + 2 = 12 bytes.
constexpr size_t nameListRequestSize = 6 + 4 + 2;
// Data bytes come on top of this minimum, so a store part of exactly 12 bytes carries no data.
constexpr size_t shortestStore = 6 + 2 + 2 + 2; // slot, part count, part number

// Zero-padded on the left: hex (0x499, 4) gives "0499".
juce::String hex (int value, int digits)
{
    return juce::String::toHexString (value).paddedLeft ('0', digits);
}

// The whole message, F0 through F7, goes into one JUCE MidiMessage; the size narrows to int.
juce::MidiMessage toMidiMessage (const SynthProtocol::Message& bytes)
{
    return juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size()));
}
} // namespace

EmulatedSynth::EmulatedSynth (const ModelDescriptor& descriptor, int unitNumber)
    : model (descriptor), unit (unitNumber)
{
    // Unit 1 (or lower) keeps the bare model name; unit 3 shows as "3- " before it, so several
    // units of one model get distinct port names.
    portName = unit <= 1 ? model.modelName : juce::String (unit) + "- " + model.modelName;
    usbInstance = unit;
    // Slot n lives at index n - 1; a negative slot count gives no slots at all.
    presets.resize (static_cast<size_t> (juce::jmax (0, model.slotCount)));
    for (auto& p : presets)
        p = { makeEmptyDumpPart() };
    // The threads capture this and run until the destructor sets stopping; every member they touch
    // is built before this point.
    worker = std::thread ([this] { runWorker(); });
    outOfTurnWorker = std::thread ([this] { runOutOfTurn(); });
}

EmulatedSynth::~EmulatedSynth()
{
    std::function<void()> unplugFromPorts;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        // The callback is copied under linkMutex and called outside it, so the unplug code can
        // take linkMutex itself, as disconnect does.
        unplugFromPorts = connection.unplug;
    }
    if (unplugFromPorts)
        unplugFromPorts();

    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Set under queueMutex so a thread cannot miss it between testing its predicate and
        // sleeping; each wait on queueChanged includes stopping.
        stopping = true;
    }
    queueChanged.notify_all();
    // A worker in the middle of a delay or a hold wakes at once, since those waits use the same
    // condition and end on stopping.
    worker.join();
    outOfTurnWorker.join();
}

//==============================================================================
juce::MidiDeviceInfo EmulatedSynth::getOutputPort() const
{
    // Windows names a USB MIDI port by the device's interface path; the two
    // directions differ only in their interface class.
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Both ids are printed in four hex digits and the instance, added to a fixed base, in eight;
    // setUsbInstance therefore changes only that part of the identifier.
    return { portName, "\\\\?\\usb#vid_" + hex (model.usbVendorId, 4) + "&pid_" + hex (model.usbProductId, 4) + "&mi_00#7&"
                           + hex (0x2c5e0000 + usbInstance, 8) + "&0&0000#{3f1b8a52-9c4e-4d07-a6b1-5e2d7c90f4a3}\\global" };
}

juce::MidiDeviceInfo EmulatedSynth::getInputPort() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // The same path as the output port but for the class identifier after the last hash.
    return { portName, "\\\\?\\usb#vid_" + hex (model.usbVendorId, 4) + "&pid_" + hex (model.usbProductId, 4) + "&mi_00#7&"
                           + hex (0x2c5e0000 + usbInstance, 8) + "&0&0000#{8d40c6e7-21fa-4b93-bc58-0a7e3f6d19c2}\\global" };
}

void EmulatedSynth::setPortName (const juce::String& name)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Under stateMutex because the port readers may run on another thread.
    portName = name;
}

void EmulatedSynth::setUsbInstance (int instance)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    usbInstance = instance;
}

ModelDescriptor EmulatedSynth::describe() const
{
    // A copy of the model carrying this unit's identifiers; the output identifier doubles as the
    // device key, so two units of one model differ through their USB instance.
    auto d = model;
    d.outputIdentifier = getOutputPort().identifier;
    d.inputIdentifier = getInputPort().identifier;
    d.deviceKey = d.outputIdentifier;
    return d;
}

bool EmulatedSynth::isPluggedIn() const
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    return pluggedIn;
}

void EmulatedSynth::connect (Connection newConnection)
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    connection = std::move (newConnection);
    // pluggedIn only reports; whether answers reach the program depends on the callbacks in
    // connection.
    pluggedIn = true;
}

void EmulatedSynth::disconnect()
{
    const std::lock_guard<std::mutex> lock (linkMutex);
    // With the callbacks cleared, deliver still records answers as sent but hands them to nobody.
    connection = {};
    pluggedIn = false;
}

//==============================================================================
Message EmulatedSynth::makeEmptyDumpPart() const
{
    // The first part of a dump built with an empty name; the other arguments go to makePresetDump
    // as they stand.
    return makePresetDump (model, {}, 1, 0, 16).front();
}

void EmulatedSynth::setPreset (int slot, Dump dump)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // A slot out of range is ignored and nothing is recorded.
    if (isSlotInRange (slot))
        presets[static_cast<size_t> (slot - 1)] = std::move (dump);
}

Dump EmulatedSynth::getPreset (int slot) const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Out of range gives an empty dump, which getPresetName turns into an empty name.
    return isSlotInRange (slot) ? presets[static_cast<size_t> (slot - 1)] : Dump {};
}

juce::String EmulatedSynth::getPresetName (int slot) const
{
    const auto dump = getPreset (slot);
    if (dump.empty())
        return {};
    return nameOf (model, dump.front());
}

bool EmulatedSynth::isSlotFree (int slot) const
{
    // Free means an empty name: so a slot out of range counts as free, as does a stored preset
    // whose name is blank.
    return getPresetName (slot).isEmpty();
}

void EmulatedSynth::clearAllSlots()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    for (auto& p : presets)
        p = { makeEmptyDumpPart() };
}

void EmulatedSynth::fillWithPresets()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Slot 7 becomes "Preset 007" with 1 + 7 % 3 = 2 as third argument and 7 modulo the category
    // count as fourth; jmax keeps the divisor at least 1 when the model lists no categories.
    for (int slot = 1; slot <= model.slotCount; ++slot)
        presets[static_cast<size_t> (slot - 1)] = makePresetDump (model, "Preset " + juce::String (slot).paddedLeft ('0', 3), 1 + slot % 3,
                                                                  slot % juce::jmax (1, model.categories.size()), 100, slot);
}

void EmulatedSynth::setInfoText (const juce::String& text)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    infoText = text;
}

void EmulatedSynth::setNameListEntriesPerPart (int entries)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // At least one entry per part; buildNameListParts may still raise it so a list fits in
    // maxParts parts.
    entriesPerPart = juce::jmax (1, entries);
}

void EmulatedSynth::injectFault (juce::uint8 command, Fault fault)
{
    // A fault armed for zero times, or with a count below always, is dropped without being queued.
    if (fault.times == 0 || fault.times < always)
        return;
    const std::lock_guard<std::mutex> lock (stateMutex);
    if (fault.kind == Fault::Kind::held)
        fault.heldBy = ++heldFaultsInjected;
    // Appended: a command's faults are used front first, so this one waits behind those already
    // armed.
    faults[command].push_back (fault);
}

void EmulatedSynth::clearFaults()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    faults.clear();
    silentSlots.clear();
    messagesBeforeUnplug = -1;
    outOfTurnCommand = -1;
    outOfTurnCounting = false;
    switchedOff = false;
    offForMessages = 0;
}

void EmulatedSynth::releaseHeld (int afterMs, bool losingTheAnswers)
{
    int injected = 0;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // stateMutex is read and let go before queueMutex is taken; the two are not held together.
        injected = heldFaultsInjected;
    }
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Example: after three held faults this records a release up to 3, freeing any answer held
        // by 1, 2 or 3; calling again with no new held fault adds no release.
        if (injected > releasedUpTo)
            releases.push_back ({ injected, afterMs, losingTheAnswers });
        releasedUpTo = juce::jmax (releasedUpTo, injected);
    }
    queueChanged.notify_all();
}

void EmulatedSynth::silenceSlot (int slot)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Dump, store and delete requests naming this slot get no answer, though they are still
    // recorded as received.
    silentSlots.push_back (slot);
}

void EmulatedSynth::unplugAfterMessages (int count)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Counts well-formed messages still answered. Example: 2 answers two, and the third unplugs
    // instead of being answered; clearFaults sets -1, which never unplugs.
    messagesBeforeUnplug = juce::jmax (0, count);
}

void EmulatedSynth::setReceivedHook (std::function<void (const Message&)> hook)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Called in perform for each well-formed message from the program, before its answer is built,
    // on the thread that performs it.
    receivedHook = std::move (hook);
}

void EmulatedSynth::setAnswersHeld (bool shouldHold)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // While held, the worker takes nothing from the inbox; the notify lets it resume with the
        // oldest message.
        held = shouldHold;
    }
    queueChanged.notify_all();
}

void EmulatedSynth::setQuestionBursts (QuestionBursts how, int ms)
{
    // answerMs, at least 1, is how long takeBurst waits for further questions; eachAnswerMs is
    // added before every answer not timed by a fault, and only in answerEach mode.
    answerMs.store (juce::jmax (1, ms));
    eachAnswerMs.store (how == QuestionBursts::answerEach ? juce::jmax (0, ms) : 0);
    questionBursts.store (how);
}

void EmulatedSynth::setRepeatsInformation (bool shouldRepeat)
{
    // When set, each information request gets the same answer twice.
    repeatsInformation.store (shouldRepeat);
}

void EmulatedSynth::setTurns (std::function<Turn (const Message&)> decide)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Asked once per message in perform, after the answer is built, for an extra delay, a lost
    // answer, and hooks around the handing over.
    decideTurn = std::move (decide);
}

void EmulatedSynth::switchOff (int messages)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    switchedOff = true;
    // A positive count turns it back on by itself after losing that many messages; zero keeps it
    // off until switchOn.
    offForMessages = juce::jmax (0, messages);
}

void EmulatedSynth::switchOn()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    switchedOff = false;
    offForMessages = 0;
}

bool EmulatedSynth::isSwitchedOff() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return switchedOff;
}

int EmulatedSynth::countLostWhileOff() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return lostWhileOff;
}

std::vector<EmulatedSynth::Message> EmulatedSynth::getLostWhileOff() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return lostMessages;
}

bool EmulatedSynth::loseWhileOff (const Message& message)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Example: switchOff (2) loses the next two messages, counting and keeping each; the second
    // brings the countdown to zero and turns it on, so the third gets through.
    if (! switchedOff)
        return false;
    ++lostWhileOff;
    lostMessages.push_back (message);
    if (offForMessages > 0 && --offForMessages == 0)
        switchedOff = false;
    return true;
}

void EmulatedSynth::setAnswersInline (bool shouldAnswerInline)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Inline answers run perform on the caller's thread, past the inbox, arrival numbers, holding
    // and bursts.
    answersInline = shouldAnswerInline;
}

//==============================================================================
std::vector<EmulatedSynth::Received> EmulatedSynth::getReceived() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return received;
}

std::vector<Message> EmulatedSynth::getReceived (juce::uint8 command) const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    std::vector<Message> result;
    for (const auto& r : received)
        if (r.isWellFormed() && r.getCommand() == command)
            result.push_back (r.bytes);
    return result;
}

int EmulatedSynth::countReceived (juce::uint8 command) const
{
    return static_cast<int> (getReceived (command).size());
}

std::vector<EmulatedSynth::Received> EmulatedSynth::getMalformed() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    std::vector<Received> result;
    for (const auto& r : received)
        if (! r.isWellFormed())
            result.push_back (r);
    return result;
}

std::vector<EmulatedSynth::Received> EmulatedSynth::getRefused() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    std::vector<Received> result;
    for (const auto& r : received)
        if (r.isRefused())
            result.push_back (r);
    return result;
}

std::vector<Message> EmulatedSynth::getSent() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return sent;
}

std::vector<int> EmulatedSynth::getStoredSlots() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return storedSlots;
}

std::vector<int> EmulatedSynth::getDeletedSlots() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return deletedSlots;
}

int EmulatedSynth::countFaultsUsed() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return faultsUsed;
}

void EmulatedSynth::injectFaultFirst (juce::uint8 command, Fault fault)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    if (fault.kind == Fault::Kind::held)
        fault.heldBy = ++heldFaultsInjected;
    faults[command].push_front (fault);
}

int EmulatedSynth::countFaultsUsed (int tag) const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    const auto it = faultsUsedByTag.find (tag);
    return it == faultsUsedByTag.end() ? 0 : it->second;
}

int EmulatedSynth::countFaultsArmed (juce::uint8 command, int tag) const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    const auto it = faults.find (command);
    if (it == faults.end())
        return 0;
    // Counts only faults still queued for this command; used ones already left the queue.
    return static_cast<int> (std::count_if (it->second.begin(), it->second.end(), [tag] (const Fault& f) { return f.tag == tag; }));
}

int EmulatedSynth::withdrawFaults (int tag)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    int withdrawn = 0;
    for (auto& [command, queue] : faults)
    {
        // Removes tagged faults from every command's queue and returns how many went.
        const auto from = std::remove_if (queue.begin(), queue.end(), [tag] (const Fault& f) { return f.tag == tag; });
        withdrawn += static_cast<int> (std::distance (from, queue.end()));
        queue.erase (from, queue.end());
    }
    return withdrawn;
}

int EmulatedSynth::countFaultsArmed (juce::uint8 command) const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    const auto it = faults.find (command);
    return it == faults.end() ? 0 : static_cast<int> (it->second.size());
}

void EmulatedSynth::clearRecords()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    received.clear();
    sent.clear();
    storedSlots.clear();
    deletedSlots.clear();
    lostMessages.clear();
    faultsUsed = 0;
    faultsUsedByTag.clear();
}

bool EmulatedSynth::waitUntilIdle (int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (queueMutex);
    // Idle when nothing is queued and nothing is being performed, or while the worker sits on a
    // held answer not yet released, so a test can wait for it to reach the hold before calling
    // releaseHeld.
    return idle.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return (inbox.empty() && ! busy) || holdingFor > releasedUpTo; });
}

bool EmulatedSynth::waitForReceived (juce::uint8 command, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (stateMutex);
    // receivedChanged is signalled by perform and by recordUnanswered after each new record.
    return receivedChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&]
    {
        int n = 0;
        for (const auto& r : received)
            if (r.isWellFormed() && r.getCommand() == command)
                ++n;
        return n >= count;
    });
}

juce::uint64 EmulatedSynth::countArrived() const
{
    const std::lock_guard<std::mutex> lock (queueMutex);
    // Counts only messages queued by receive; inline answers and unsolicited messages do not add
    // to it.
    return arrivals;
}

bool EmulatedSynth::waitForArrived (juce::uint64 count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (queueMutex);
    return arrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return arrivals >= count; });
}

//==============================================================================
void EmulatedSynth::sendUnsolicited (Message message)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Queued behind anything already waiting, not from the program, so perform passes it on
        // unchanged; arrivals does not count it.
        inbox.push_back ({ false, std::move (message) });
    }
    queueChanged.notify_all();
}

void EmulatedSynth::sendUnsolicitedDump (int slot)
{
    // Parts go out in order as separate messages; a slot out of range sends nothing.
    for (auto& part : getPreset (slot))
        sendUnsolicited (std::move (part));
}

void EmulatedSynth::sendOutOfTurn (const Message& message)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        ++sentOutOfTurn;
    }
    // Delivered on the calling thread past the inbox, so it can overtake answers still queued;
    // deliver drops it while switched off.
    deliver (Step { 0, message, false });
}

Message EmulatedSynth::makeInfoMessage() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    // Locked because infoPayload reads infoText without locking.
    return makeMessage (Command::info, infoPayload());
}

std::vector<juce::uint8> EmulatedSynth::infoPayload() const
{
    std::vector<juce::uint8> text (infoTextLength, 0x00);
    for (int i = 0; i < juce::jmin (infoTextLength, infoText.length()); ++i)
        text[static_cast<size_t> (i)] = static_cast<juce::uint8> (infoText[i] & 0x7F);
    return text;
}

void EmulatedSynth::sendInfoOutOfTurnOnArrival (juce::uint8 command, int afterMessages)
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    outOfTurnCommand = command;
    outOfTurnCounting = false;
    // Example: afterMessages 2 sends nothing on the armed command's arrival or the next, and sends
    // information after the third; 0 sends on the armed arrival itself.
    outOfTurnAfter = juce::jmax (0, afterMessages);
}

void EmulatedSynth::disarmInfoOutOfTurn()
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    outOfTurnCommand = -1;
    outOfTurnCounting = false;
}

bool EmulatedSynth::isInfoOutOfTurnArmed() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return outOfTurnCommand >= 0;
}

int EmulatedSynth::countSentOutOfTurn() const
{
    const std::lock_guard<std::mutex> lock (stateMutex);
    return sentOutOfTurn;
}

void EmulatedSynth::noteArrivalForOutOfTurn (const Message& message)
{
    Message info;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        if (outOfTurnCommand < 0 || message.size() < shortestMessage)
            return;
        // Counting begins at the first arrival of the armed command (byte 4); after that every
        // arrival counts, whatever its command.
        if (! outOfTurnCounting && message[4] != outOfTurnCommand)
            return;
        outOfTurnCounting = true;
        if (outOfTurnAfter-- > 0)
            return;
        // Disarmed once it fires: one arming gives one out-of-turn message.
        outOfTurnCommand = -1;
        outOfTurnCounting = false;
        info = makeMessage (Command::info, infoPayload());
    }
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // The out-of-turn thread sends it, so the receiving thread returns at once and the
        // information can reach the program before the answer to the message that triggered it.
        outOfTurn.push_back (info);
    }
    queueChanged.notify_all();
}

void EmulatedSynth::runOutOfTurn()
{
    std::unique_lock<std::mutex> lock (queueMutex);
    for (;;)
    {
        queueChanged.wait (lock, [this] { return stopping || ! outOfTurn.empty(); });
        if (stopping)
            return;
        const auto message = std::move (outOfTurn.front());
        outOfTurn.pop_front();
        // Unlocked while sending so receive and the worker keep using the queues.
        lock.unlock();
        sendOutOfTurn (message);
        lock.lock();
    }
}

void EmulatedSynth::receive (const juce::uint8* data, int size)
{
    Task task { true, Message (data, data + size), 0 };
    // A lost message never reaches the inbox, the out-of-turn count or the received records.
    if (loseWhileOff (task.bytes))
        return;

    // Counted on arrival, before any answer is worked out.
    noteArrivalForOutOfTurn (task.bytes);

    bool inlineAnswer = false;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        inlineAnswer = answersInline;
    }
    if (inlineAnswer)
    {
        perform (task);
        return;
    }

    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Numbered from 1 in arrival order; heldBack steps count later arrivals from this number.
        task.arrival = ++arrivals;
        inbox.push_back (std::move (task));
    }
    queueChanged.notify_all();
    // queueChanged wakes the threads; arrived wakes tests in waitForArrived.
    arrived.notify_all();
}

void EmulatedSynth::runWorker()
{
    std::unique_lock<std::mutex> lock (queueMutex);
    for (;;)
    {
        // stopping wins over queued work, which is then dropped.
        queueChanged.wait (lock, [this] { return stopping || (! inbox.empty() && ! held); });
        if (stopping)
            return;

        auto task = std::move (inbox.front());
        inbox.pop_front();
        // Set before the lock is let go, so waitUntilIdle does not take an empty inbox for idle
        // while this message is still being answered.
        busy = true;
        // Only information requests merge into bursts; other messages are answered one by one.
        if (isQuestion (task))
            task = takeBurst (std::move (task), lock);
        lock.unlock();
        perform (task);
        lock.lock();
        busy = false;
        idle.notify_all();
    }
}

bool EmulatedSynth::isQuestion (const Task& task) const
{
    // A well-formed information request from the program; unsolicited messages and malformed ones
    // never count.
    return task.fromProgram && task.bytes.size() >= shortestMessage && task.bytes[4] == Command::requestInfo
           && check (task.bytes).isWellFormed();
}

EmulatedSynth::Task EmulatedSynth::takeBurst (Task question, std::unique_lock<std::mutex>& lock)
{
    const auto how = questionBursts.load();
    const auto ms = answerMs.load();
    // answerEach takes no followers: each question is answered, and perform adds eachAnswerMs to
    // each.
    if (how == QuestionBursts::answerEach)
        return question;

    // The questions that arrive while it answers, up to the first other
    // message; answering the last takes as long again.
    std::vector<Task> dropped;
    for (;;)
    {
        if (queueChanged.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; }))
            break;
        std::vector<Task> followers;
        // Stops at the first other message, which stays queued for after this answer.
        while (! inbox.empty() && isQuestion (inbox.front()))
        {
            followers.push_back (std::move (inbox.front()));
            inbox.pop_front();
        }
        if (followers.empty())
            break;
        // Example: A is answered while B and C arrive within ms. answerFirst drops B and C and
        // answers A; the other mode drops A and B, answers C, and waits another ms for more.
        if (how == QuestionBursts::answerFirst)
        {
            dropped.insert (dropped.end(), followers.begin(), followers.end());
            break;
        }
        dropped.push_back (std::move (question));
        question = std::move (followers.back());
        followers.pop_back();
        dropped.insert (dropped.end(), followers.begin(), followers.end());
    }

    // recordUnanswered takes stateMutex, so queueMutex is let go around it.
    lock.unlock();
    for (const auto& d : dropped)
        recordUnanswered (d);
    lock.lock();
    return question;
}

void EmulatedSynth::recordUnanswered (const Task& task)
{
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Dropped questions are only recorded: no refusal check, hook, fault or unplug countdown
        // applies to them.
        received.push_back (check (task.bytes));
    }
    receivedChanged.notify_all();
}

void EmulatedSynth::perform (const Task& task)
{
    // Taken in before it was switched off, and lost all the same.
    if (task.fromProgram && loseWhileOff (task.bytes))
        return;

    // Unsolicited messages go out unchanged: no check, hook or fault.
    if (! task.fromProgram)
    {
        deliver (Step { 0, task.bytes, false });
        return;
    }

    std::function<void (const Message&)> hook;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Copied under the lock and called outside it, so the hook may call back into this object.
        hook = receivedHook;
    }
    if (hook && check (task.bytes).isWellFormed())
        hook (task.bytes);

    std::vector<Step> steps;
    std::function<Turn (const Message&)> decide;
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // respond reads and changes slots, records and faults, hence stateMutex; a store or delete
        // takes effect here, even when the answer is later lost.
        steps = respond (task.bytes);
        decide = decideTurn;
    }
    receivedChanged.notify_all();

    // A slow synth spends its time on a message whether or not its answer
    // reaches the program; an answer whose time a fault sets (late, held
    // back or held) takes that time in all, as the fault's test planned it.
    auto turn = decide ? decide (task.bytes) : Turn {};
    const auto timedByFault = std::any_of (steps.begin(), steps.end(), [] (const Step& s)
                                           { return s.delayMs > 0 || s.heldBy > 0 || s.heldForMessages > 0; });
    if (! timedByFault)
        turn.delayMs += eachAnswerMs.load();
    // Example: eachAnswerMs 40 and a turn adding 10 wait 50 ms before an unfaulted answer; with a
    // fault's 200 ms on a step the turn keeps its 10 and the step's 200 runs in performSteps.
    if (turn.delayMs > 0 && ! sleepUnlessStopping (turn.delayMs))
        return;
    // The delay was spent and any store or delete already happened; only the answer goes missing.
    if (turn.lost)
        return;
    if (turn.handing)
        turn.handing();
    performSteps (steps, task.arrival);
    if (turn.handed)
        turn.handed();
}

void EmulatedSynth::performSteps (const std::vector<Step>& steps, juce::uint64 arrival)
{
    for (const auto& step : steps)
    {
        // Example: a message that arrived fifth, held back for 2, waits until arrivals reaches 7;
        // false only when stopping.
        if (step.heldForMessages > 0 && ! waitForArrivalsUnlessStopping (arrival + static_cast<juce::uint64> (step.heldForMessages)))
            return;
        if (step.heldBy > 0)
        {
            Release how;
            // Waits for a release covering this step's number, then its afterMs; a lost release
            // skips only this step and later steps still go out.
            if (! waitForReleaseUnlessStopping (step.heldBy, how) || (how.afterMs > 0 && ! sleepUnlessStopping (how.afterMs)))
                return;
            if (how.lost)
                continue;
        }
        if (step.delayMs > 0 && ! sleepUnlessStopping (step.delayMs))
            return;

        // An unplug step sends nothing; the callback is copied under linkMutex and called outside
        // it.
        if (step.unplug)
        {
            std::function<void()> unplugFromPorts;
            {
                const std::lock_guard<std::mutex> lock (linkMutex);
                unplugFromPorts = connection.unplug;
            }
            if (unplugFromPorts)
                unplugFromPorts();
        }
        else
        {
            deliver (step);
        }
    }
}

bool EmulatedSynth::sleepUnlessStopping (int ms)
{
    std::unique_lock<std::mutex> lock (queueMutex);
    // True when the whole time passed; false as soon as stopping is set.
    return ! queueChanged.wait_for (lock, std::chrono::milliseconds (ms), [this] { return stopping; });
}

// A held answer that nothing lets go within a test's patience goes out all
// the same: the synth's thread waits for nothing without end.
bool EmulatedSynth::waitForArrivalsUnlessStopping (juce::uint64 count)
{
    std::unique_lock<std::mutex> lock (queueMutex);
    queueChanged.wait_for (lock, std::chrono::milliseconds (patientWaitMs), [&] { return stopping || arrivals >= count; });
    return ! stopping;
}

bool EmulatedSynth::waitForReleaseUnlessStopping (int heldBy, Release& how)
{
    std::unique_lock<std::mutex> lock (queueMutex);
    // Announcing the hold and signalling idle wakes waitUntilIdle once the worker reaches it.
    holdingFor = heldBy;
    idle.notify_all();
    queueChanged.wait_for (lock, std::chrono::milliseconds (patientWaitMs), [this, heldBy] { return stopping || releasedUpTo >= heldBy; });
    holdingFor = 0;
    // The first release covering this number; after a timeout with none, how keeps what the caller
    // passed in.
    for (const auto& r : releases)
    {
        if (r.upTo >= heldBy)
        {
            how = r;
            break;
        }
    }
    return ! stopping;
}

void EmulatedSynth::deliver (const Step& step)
{
    Connection link;
    {
        const std::lock_guard<std::mutex> lock (linkMutex);
        // A copy, so a disconnect during a chunked delivery does not swap callbacks in the middle
        // of a message.
        link = connection;
    }
    {
        const std::lock_guard<std::mutex> lock (stateMutex);
        // Switched off, nothing goes out and nothing is recorded as sent.
        if (switchedOff)
            return;
        // Recorded even when no program is listening, so tests see what the synth tried to send.
        sent.push_back (step.message);
    }
    const auto& message = step.message;
    if (message.empty() || ! link.toProgram)
        return;

    // The input hands a long SysEx over as it comes in: its first bytes, more
    // of them, and only then the whole message.
    if (step.chunkBytes > 0 && link.partialToProgram)
    {
        // Example: a 100-byte message with chunkBytes 32 hands over 32, 64 and 96 bytes, then the
        // whole 100 through toProgram.
        for (size_t end = static_cast<size_t> (step.chunkBytes); end < message.size(); end += static_cast<size_t> (step.chunkBytes))
        {
            link.partialToProgram (message.data(), static_cast<int> (end));
            if (step.chunkDelayMs > 0 && ! sleepUnlessStopping (step.chunkDelayMs))
                return;
        }
    }
    link.toProgram (toMidiMessage (message));
}

//==============================================================================
EmulatedSynth::Received EmulatedSynth::check (const Message& m) const
{
    Received r;
    r.bytes = m;
    const auto size = m.size();
    // Too short to inspect: returned with only its bytes set.
    if (size < shortestMessage)
        return r;

    bool sevenBit = true;
    // Every byte between F0 and F7 must be a seven-bit data byte.
    for (size_t i = 1; i + 1 < size; ++i)
        sevenBit = sevenBit && m[i] < 0x80;

    r.frameOk = m.front() == sysexStart && m.back() == sysexEnd && sevenBit && m[1] == model.manufacturerId
                && m[2] == model.modelId && m[3] == model.deviceId;
    r.byte5Ok = m[5] == 0x00;
    // The checksum sits just before F7.
    r.checksumOk = m[size - 2] == checksumOf (m);
    return r;
}

juce::String EmulatedSynth::refusalOf (const Message& m) const
{
    auto slotAt = [&] (size_t index) -> std::optional<int>
    {
        const auto slot = slotFromBytes (m[index], m[index + 1]);
        // A slot is accepted only when its two bytes decode and the slot exists on this model.
        return slot.has_value() && isSlotInRange (*slot) ? slot : std::nullopt;
    };

    // An empty string means the message is accepted.
    switch (m[4])
    {
        case Command::requestInfo:
            // An information request carries no payload at all.
            return m.size() == shortestMessage ? juce::String() : "a payload on an information request";
        case Command::requestDump:
        case Command::deleteSlot:
            if (m.size() != slotRequestSize)
                return "a slot request of " + juce::String (static_cast<int> (m.size())) + " bytes";
            return slotAt (6).has_value() ? juce::String() : "a slot out of range";
        case Command::requestNameList:
            if (m.size() != nameListRequestSize)
                return "a name-list request of " + juce::String (static_cast<int> (m.size())) + " bytes";
            if (m[6] != 0 || m[7] != 0)
                return "a name list that does not start at slot 1";
            return slotAt (8).has_value() ? juce::String() : "a last slot out of range";
        case Command::storePart:
            if (m.size() < shortestStore)
                return "a store part of " + juce::String (static_cast<int> (m.size())) + " bytes";
            if (! slotAt (6).has_value())
                return "a slot out of range";
            // Count must be 1 to maxParts and number 1 to count: count 3 with number 4 is refused
            // as "a store part numbered 4 of 3".
            if (m[8] == 0 || m[8] > maxParts || m[9] == 0 || m[9] > m[8])
                return "a store part numbered " + juce::String (m[9]) + " of " + juce::String (m[8]);
            return {};
        default:
            // Any other command from the program is refused and gets no answer.
            return "an unknown command";
    }
}

bool EmulatedSynth::takeFault (juce::uint8 command, Fault& fault)
{
    auto it = faults.find (command);
    if (it == faults.end() || it->second.empty())
        return false;

    auto& front = it->second.front();
    // Copied before the count drops, so the caller sees the fault as armed.
    fault = front;
    ++faultsUsed;
    ++faultsUsedByTag[front.tag];
    // always never counts down; times 2 serves two messages and then leaves the queue.
    if (front.times != always && --front.times <= 0)
        it->second.pop_front();
    return true;
}

std::vector<EmulatedSynth::Step> EmulatedSynth::respond (const Message& message)
{
    // Every message reaching respond is recorded first, whatever becomes of it.
    received.push_back (check (message));
    if (! received.back().isWellFormed())
        return {}; // a real device drops what it cannot trust

    // The countdown sees well-formed messages only, refused ones included; the message that finds
    // zero unplugs and gets no answer.
    if (messagesBeforeUnplug == 0)
    {
        messagesBeforeUnplug = -1;
        ++faultsUsed;
        return { Step { 0, {}, true } };
    }
    if (messagesBeforeUnplug > 0)
        --messagesBeforeUnplug;

    const auto command = message[4];
    received.back().refusal = refusalOf (message);
    if (received.back().isRefused())
    {
        if (command == Command::storePart || command == Command::deleteSlot)
            return { Step { 0, makeAck (2), false } };
        return {};
    }
    const bool namesSlot = command == Command::requestDump || command == Command::storePart || command == Command::deleteSlot;
    // Checked before faults are taken, so a fault armed for the command stays queued.
    if (namesSlot && std::find (silentSlots.begin(), silentSlots.end(), slotFromBytes (message[6], message[7]).value_or (0)) != silentSlots.end())
        return {};

    Fault fault;
    // At most one fault per message: the front of that command's queue.
    const bool faulty = takeFault (command, fault);
    const Fault* f = faulty ? &fault : nullptr;

    std::vector<Step> steps;
    if (f != nullptr)
    {
        if (f->kind == Fault::Kind::silent)
            return {};
        if (f->kind == Fault::Kind::unplug)
            return { Step { 0, {}, true } };
        if (f->kind == Fault::Kind::unsolicitedDump && isSlotInRange (f->slot))
        {
            const auto& dump = presets[static_cast<size_t> (f->slot - 1)];
            // The unsolicited dump goes out ahead of the answer, from part fromPart (1-based, at
            // least 1).
            for (size_t i = static_cast<size_t> (juce::jmax (1, f->fromPart) - 1); i < dump.size(); ++i)
                steps.push_back ({ 0, dump[i], false });
        }
    }
    // Steps from here on are the answer proper.
    const auto answerStart = steps.size();

    switch (command)
    {
        case Command::requestInfo:
        {
            auto text = infoPayload();
            if (f != nullptr && f->kind == Fault::Kind::shortInfo)
                text.resize (infoTextLength - 3); // 17 bytes in all
            steps.push_back ({ 0, makeMessage (Command::info, text), false });
            if (repeatsInformation.load())
                steps.push_back (steps.back());
            break;
        }
        case Command::requestNameList:
            answerNameList (message, f, steps);
            break;
        case Command::requestDump:
            answerDumpRequest (message, f, steps);
            break;
        case Command::storePart:
            answerStore (message, f, steps);
            break;
        case Command::deleteSlot:
            answerDelete (message, f, steps);
            break;
        default:
            break;
    }

    if (f != nullptr && ! steps.empty())
    {
        if (f->kind == Fault::Kind::delay || f->kind == Fault::Kind::refuse)
            steps.front().delayMs = f->delayMs;
        if (f->kind == Fault::Kind::heldBack)
            steps[answerStart < steps.size() ? answerStart : 0].heldForMessages = f->messages;
        if (f->kind == Fault::Kind::held)
            steps.front().heldBy = f->heldBy;
        if (f->kind == Fault::Kind::slowParts)
            for (auto& step : steps)
                step.delayMs = f->delayMs;
        if (f->kind == Fault::Kind::unsolicitedDump && answerStart < steps.size())
            steps[answerStart].delayMs = f->delayMs;
        if (f->kind == Fault::Kind::splitReplies)
            for (auto& step : steps)
            {
                step.chunkBytes = f->chunkBytes;
                step.chunkDelayMs = f->delayMs;
            }
        if (f->kind == Fault::Kind::lostAnswer)
        {
            const auto lostFrom = answerStart + static_cast<size_t> (juce::jmax (0, f->fromPart - 1));
            // Example: fromPart 2 removes only the second answer step; fromPart 0 removes the
            // whole answer and keeps any unsolicited dump before it; a fromPart past the end
            // removes nothing.
            const auto lostTo = f->fromPart > 0 ? juce::jmin (steps.size(), lostFrom + 1) : steps.size();
            if (lostFrom < lostTo)
                steps.erase (steps.begin() + static_cast<std::ptrdiff_t> (lostFrom), steps.begin() + static_cast<std::ptrdiff_t> (lostTo));
        }
    }
    return steps;
}

void EmulatedSynth::answerNameList (const Message& request, const Fault* fault, std::vector<Step>& steps) const
{
    // Checked when it arrived: it starts at slot 1 and names a last slot in range.
    auto parts = buildNameListParts (1, slotFromBytes (request[8], request[9]).value_or (0));
    if (parts.empty())
        return;

    // No fault is treated as silent, which neither special case below matches.
    const auto kind = fault != nullptr ? fault->kind : Fault::Kind::silent;
    if (kind == Fault::Kind::restartedNameList)
        for (size_t i = 0; i < juce::jmax<size_t> (1, parts.size() - 1); ++i)
            steps.push_back ({ 0, parts[i], false });

    // A partial list leaves out its last part; a one-part list then sends nothing.
    const size_t count = kind == Fault::Kind::partialNameList ? parts.size() - 1 : parts.size();
    for (size_t i = 0; i < count; ++i)
        steps.push_back ({ 0, parts[i], false });
}

std::vector<Message> EmulatedSynth::buildNameListParts (int firstSlot, int lastSlot) const
{
    std::vector<Message> parts;
    if (firstSlot < 1 || lastSlot < firstSlot)
        return parts;

    const int total = lastSlot - firstSlot + 1;
    // A list has at most 127 parts; a tiny part size grows to fit.
    const int perPart = juce::jmax (entriesPerPart, (total + maxParts - 1) / maxParts);
    const int partCount = (total + perPart - 1) / perPart;

    for (int p = 0; p < partCount; ++p)
    {
        const int start = firstSlot + p * perPart;
        // The last part may hold fewer entries.
        const int entries = juce::jmin (perPart, lastSlot - start + 1);
        const auto s = slotBytes (start);
        // Each part opens with the part count, its own number, and the two bytes of its first
        // slot.
        std::vector<juce::uint8> payload { static_cast<juce::uint8> (partCount), static_cast<juce::uint8> (p + 1), s[0], s[1] };
        for (int e = 0; e < entries; ++e)
        {
            std::vector<juce::uint8> entry (nameListEntrySize, 0x00);
            // Each slot's entry comes from the first part of its dump.
            const auto& part = presets[static_cast<size_t> (start + e - 1)].front();
            for (int i = 0; i < model.nameLength && i < entryCategoryOffset; ++i)
            {
                const auto at = static_cast<size_t> (model.nameOffset + i);
                // Name bytes start at the model's name offset and stop at its name length or
                // entryCategoryOffset; a position at or past the checksum reads as zero.
                entry[static_cast<size_t> (i)] = at < part.size() - 2 ? part[at] : 0;
            }
            // Byte 9 of the slot's first part goes at entryCategoryOffset; a part too short for it
            // gives zero.
            entry[entryCategoryOffset] = part.size() > 9 ? part[9] : 0;
            payload.insert (payload.end(), entry.begin(), entry.end());
        }
        parts.push_back (makeMessage (Command::nameListPart, payload));
    }
    return parts;
}

void EmulatedSynth::answerDumpRequest (const Message& request, const Fault* fault, std::vector<Step>& steps) const
{
    const int slot = slotFromBytes (request[6], request[7]).value_or (0); // in range: checked when it arrived
    auto dump = presets[static_cast<size_t> (slot - 1)];
    const auto kind = fault != nullptr ? fault->kind : Fault::Kind::silent;
    if (kind == Fault::Kind::invalidDump)
    {
        if (dump.size() >= 2)
        {
            // A dump of two or more parts loses its second part.
            dump.erase (dump.begin() + 1);
        }
        else
        {
            // A one-part dump instead claims part 2 of 2 (count at byte 6, number at 7, as
            // answerStore builds parts), with a fresh checksum.
            dump.front()[6] = 2;
            dump.front()[7] = 2;
            setChecksum (dump.front());
        }
    }
    else if (kind == Fault::Kind::truncatedDump)
    {
        auto& first = dump.front();
        // The name loses its last byte and everything after it; a checksum placeholder and F7
        // close the part, then the checksum is set.
        first.resize (static_cast<size_t> (model.nameOffset + model.nameLength - 1));
        first.push_back (0);
        first.push_back (sysexEnd);
        setChecksum (first);
    }
    else if (kind == Fault::Kind::unfinishedDump)
    {
        // The last part is left out, so the dump never completes.
        dump.pop_back();
    }
    else if (kind == Fault::Kind::badChecksumDump)
    {
        for (auto& part : dump)
            part[part.size() - 2] = static_cast<juce::uint8> ((checksumOf (part) + 1) & 0x7F);
    }
    else if (kind == Fault::Kind::wrongPartCount)
    {
        for (auto& part : dump)
        {
            // Each part claims one part more than are sent: three parts claim four.
            part[6] = static_cast<juce::uint8> (dump.size() + 1);
            setChecksum (part);
        }
    }

    for (auto& part : dump)
        steps.push_back ({ 0, std::move (part), false });
}

void EmulatedSynth::answerStore (const Message& request, const Fault* fault, std::vector<Step>& steps)
{
    // A refuse fault acknowledges with its own status and leaves the slot unchanged.
    if (fault != nullptr && fault->kind == Fault::Kind::refuse)
    {
        steps.push_back ({ 0, makeAck (fault->status), false });
        return;
    }

    // Slot, part count and part number were checked when it arrived.
    const int slot = slotFromBytes (request[6], request[7]).value_or (0);
    const int count = request[8];
    const int number = request[9];

    // The part taken last, sent again because its answer came late: taking it
    // again changes nothing. (A part 1 again starts the store over, which
    // changes nothing either.)
    if (number > 1 && request == lastStorePart)
    {
        if (number == count)
            presets[static_cast<size_t> (slot - 1)] = lastStoredDump;
        steps.push_back ({ 0, makeAck (0), false });
        return;
    }

    if (number == 1)
    {
        // A part 1 always starts afresh, dropping any store left unfinished.
        pendingStore.clear();
        pendingStoreSlot = slot;
        pendingStoreCount = count;
    }
    else if (slot != pendingStoreSlot || static_cast<size_t> (number) != pendingStore.size() + 1)
    {
        // Marked on the existing record, so getRefused lists it too.
        received.back().refusal = "a store part out of sequence";
        steps.push_back ({ 0, makeAck (3), false });
        return;
    }
    else if (count != pendingStoreCount)
    {
        received.back().refusal = "a part count that changed within one store";
        steps.push_back ({ 0, makeAck (3), false });
        return;
    }

    Message part { sysexStart, model.manufacturerId, model.modelId, model.deviceId, Command::dumpPart, 0x00 };
    // Copies count, number and data from byte 8 and leaves out the request's checksum and F7, so
    // the stored part carries its count at byte 6 and number at byte 7.
    for (size_t i = 8; i + 2 < request.size(); ++i) // part count, part number, data
        part.push_back (request[i]);
    part.push_back (0);
    part.push_back (sysexEnd);
    setChecksum (part);
    pendingStore.push_back (std::move (part));
    // Kept whole so an exact resend is recognised above.
    lastStorePart = request;

    if (number == count)
    {
        // A copy, so a resent final part can put the same dump back.
        lastStoredDump = pendingStore;
        presets[static_cast<size_t> (slot - 1)] = std::move (pendingStore);
        // A slot is listed as stored only once its last part arrives.
        storedSlots.push_back (slot);
        pendingStore.clear();
        pendingStoreSlot = 0;
        pendingStoreCount = 0;
    }
    steps.push_back ({ 0, makeAck (0), false });
}

void EmulatedSynth::answerDelete (const Message& request, const Fault* fault, std::vector<Step>& steps)
{
    if (fault != nullptr && fault->kind == Fault::Kind::refuse)
    {
        steps.push_back ({ 0, makeAck (fault->status), false });
        return;
    }

    const int slot = slotFromBytes (request[6], request[7]).value_or (0); // in range: checked when it arrived
    // Deleting leaves the same one-part content a fresh slot starts with.
    presets[static_cast<size_t> (slot - 1)] = { makeEmptyDumpPart() };
    deletedSlots.push_back (slot);
    steps.push_back ({ 0, makeAck (0), false });
}

Message EmulatedSynth::makeMessage (juce::uint8 command, const std::vector<juce::uint8>& payload) const
{
    return frame (model, command, payload);
}

Message EmulatedSynth::makeAck (int status) const
{
    // The status is split into two seven-bit bytes, high first: 130 becomes 0x01, 0x02.
    return makeMessage (Command::ack, { static_cast<juce::uint8> ((status >> 7) & 0x7F), static_cast<juce::uint8> (status & 0x7F) });
}

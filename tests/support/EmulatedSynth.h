#pragma once

#include "core/ModelDescriptor.h"
#include "support/Patience.h"
#include "support/SynthProtocol.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// A synthesizer of one model, in memory, behind a pair of virtual USB MIDI
// ports (VirtualMidiPorts). It holds every slot as a preset dump and answers
// the program's requests on a thread of its own, one request after the other,
// as a real device would. It speaks the protocol through SynthProtocol, its
// own code written from the protocol table, never through the program's.
//
// It checks and records every message it receives. A malformed message (frame,
// byte 5, checksum) is dropped; a well-formed one that a real device would not
// accept is refused and the reason kept in its record: a request with bytes
// missing or left over, a slot encoded out of range, a name-list request that
// does not start at slot 1, a store part out of sequence or whose part count
// changes within one store. Refused stores and deletes are acknowledged with a
// status other than 0; other refused requests get no answer. A store part sent
// again right after it was taken, or a delete sent again, is taken again and
// changes nothing, as a program resends a message whose answer came late.
// Every message is answered in the order it arrived.
//
//     VirtualMidiPorts ports;
//     MidiPorts::ScopedInstall install (ports);
//     EmulatedSynth synth (getSupportedModels()[0].descriptor);
//     synth.fillWithPresets();
//     ports.plugIn (synth);
//     auto device = createTolvaneDevice (synth.describe());   // then connectPorts()
//     synth.injectFault (Sysex::Command::storePart, EmulatedSynth::Fault::refuse (2));
//     ...
//     EXPECT_TRUE (synth.getMalformed().empty());
//     EXPECT_TRUE (synth.getRefused().empty());
//
// Faults shape the answers to the requests of one command, as a real USB
// device may: late (delay, slowParts; heldBack, late by the program's own
// pace rather than the clock, until it has sent more; held until the test
// calls releaseHeld, for a test that must act while an answer is awaited
// however slow the machine), broken (invalidDump, truncatedDump,
// unfinishedDump, partialNameList, restartedNameList, shortInfo), refused, missing
// (silent: the request itself lost; lostAnswer: taken, its answer or one
// message of it lost), mixed with a dump sent unasked (unsolicitedDump, whole or only
// its tail), or handed to the program in pieces (splitReplies: JUCE's partial
// SysEx callbacks first, then the whole message). Fault::answer lets the
// requests before the one a fault is meant for pass, so that the second
// store part can be refused three times:
//     synth.injectFault (0x13, Fault::answer (1));
//     synth.injectFault (0x13, Fault::refuse (3));
// A dump can also come with bad checksums (badChecksumDump, which the program
// does not examine) or counting a part more than are sent (wrongPartCount).
// Beside the per-command faults: silenceSlot (no answer about one slot),
// unplugAfterMessages (an unplug in the middle of a transfer) and device
// information nobody asked for, out of turn (sendOutOfTurn, or armed with
// sendInfoOutOfTurnOnArrival to come as a request arrives). It can also be a
// device that answers only one question of a burst (setQuestionBursts), or
// one switched off for a while behind its interface (switchOff).
//
// Unplugging, by the test or by Fault::unplug, only changes the port lists and
// silences the ports, as a real unplug does; the program notices it in the
// lists. VirtualMidiPorts::setPortsChangedCallback lets a test react at once.
class EmulatedSynth
{
public:
    static constexpr int always = -1;

    struct Fault
    {
        enum class Kind
        {
            silent,            // no answer, no effect
            delay,             // the answer after delayMs; later answers wait behind it
            slowParts,         // delayMs before each message of the answer
            refuse,            // 0x13, 0x14: acknowledged with status (after delayMs), no effect
            partialNameList,   // 0x20: every part but the last
            restartedNameList, // 0x20: all parts but the last, then the whole list again
            invalidDump,       // 0x12: a part left out (a one-part dump says it is part 2 of 2)
            truncatedDump,     // 0x12: the first part cut one byte short of holding the name
            unfinishedDump,    // 0x12: the last part withheld
            unsolicitedDump,   // the dump of slot from fromPart on goes out first, then after
                               // delayMs the normal answer (a whole dump on a 0x12 cannot be
                               // told from the answer: send only its tail there)
            splitReplies,      // each message of the answer in chunks of chunkBytes, delayMs
                               // apart, as partial SysEx callbacks, then whole
            unplug,            // the synth unplugs itself instead of answering
            shortInfo,         // 0x40: a 0x41 reply of 17 bytes, too short to hold the text
            answer,            // answers as usual: lets a later fault hit a later request
            badChecksumDump,   // 0x12: every part with a checksum one off
            wrongPartCount,    // 0x12: every part counts one part more than are sent
            heldBack,          // the answer only once the program has sent `messages` more
                               // messages (or after a test's patience); later answers wait behind it
            held,              // the answer waits for releaseHeld() (or a test's patience);
                               // later answers wait behind it
            lostAnswer         // the request takes effect, but its answer (or only its
                               // fromPart-th message) is lost on the way to the program
        };

        Kind kind = Kind::silent;
        int times = 1; // requests of the command it applies to; always for every one
        int delayMs = 0;
        int status = 1;
        int slot = 1;
        int fromPart = 1;
        int chunkBytes = 0;
        int messages = 0;
        int heldBy = 0; // held: set as it is injected, counting the held faults
        int tag = 0;    // whose fault it is, for countFaultsUsed and withdrawFaults

        Fault taggedAs (int owner) const
        {
            auto f = *this;
            f.tag = owner;
            return f;
        }

        static Fault silent (int times = always) { return { Kind::silent, times }; }
        static Fault delay (int ms, int times = always) { return { Kind::delay, times, ms }; }
        static Fault slowParts (int msBetweenParts, int times = always) { return { Kind::slowParts, times, msBetweenParts }; }
        static Fault refuse (int times, int status = 1, int delayMs = 0) { return { Kind::refuse, times, delayMs, status }; }
        static Fault partialNameList (int times = 1) { return { Kind::partialNameList, times }; }
        static Fault restartedNameList (int times = 1) { return { Kind::restartedNameList, times }; }
        static Fault invalidDump (int times = 1) { return { Kind::invalidDump, times }; }
        static Fault truncatedDump (int times = 1) { return { Kind::truncatedDump, times }; }
        static Fault unfinishedDump (int times = 1) { return { Kind::unfinishedDump, times }; }
        static Fault unsolicitedDump (int slot, int times = 1, int fromPart = 1, int msBeforeAnswer = 0)
        {
            return { Kind::unsolicitedDump, times, msBeforeAnswer, 1, slot, fromPart };
        }
        static Fault splitReplies (int chunkBytes, int msBetweenChunks = 0, int times = always)
        {
            return { Kind::splitReplies, times, msBetweenChunks, 1, 1, 1, juce::jmax (1, chunkBytes) };
        }
        static Fault unplug() { return { Kind::unplug, 1 }; }
        static Fault shortInfo (int times = 1) { return { Kind::shortInfo, times }; }
        static Fault answer (int times) { return { Kind::answer, times }; }
        static Fault badChecksumDump (int times = 1) { return { Kind::badChecksumDump, times }; }
        static Fault wrongPartCount (int times = 1) { return { Kind::wrongPartCount, times }; }
        static Fault heldBack (int messages = 1, int times = 1) { return { Kind::heldBack, times, 0, 1, 1, 1, 0, juce::jmax (1, messages) }; }
        static Fault held (int times = 1) { return { Kind::held, times }; }
        // message 0: the whole answer; n: only its n-th message (a dump or name-list part).
        static Fault lostAnswer (int times = 1, int message = 0) { return { Kind::lostAnswer, times, 0, 1, 1, message }; }
    };

    using Message = SynthProtocol::Message;
    using Dump = SynthProtocol::Dump;

    // One message the synth received, with the outcome of its checks.
    struct Received
    {
        Message bytes;
        bool frameOk = false;    // F0 ... F7, at least 8 bytes, 7-bit data, this synth's ids
        bool byte5Ok = false;    // byte 5 is 0x00
        bool checksumOk = false;
        juce::String refusal;    // why a well-formed message was refused; empty when accepted

        bool isWellFormed() const noexcept { return frameOk && byte5Ok && checksumOk; }
        bool isRefused() const noexcept { return refusal.isNotEmpty(); }
        int getCommand() const noexcept { return bytes.size() > 4 ? bytes[4] : -1; }
    };

    // unit tells several synths of one model apart: their ports get other
    // identifiers, and units above 1 other names ("2- Tolvane").
    explicit EmulatedSynth (const ModelDescriptor& model, int unit = 1);
    ~EmulatedSynth();

    const ModelDescriptor& getModel() const noexcept { return model; }
    // The port the program sends to, and the one it hears the synth on.
    juce::MidiDeviceInfo getOutputPort() const;
    juce::MidiDeviceInfo getInputPort() const;
    // Before plugging in: both ports get this name.
    void setPortName (const juce::String& name);
    // Before plugging in: other port identifiers, as a device plugged into
    // another USB socket gets. The unit number is the first instance.
    void setUsbInstance (int instance);
    // The model with this synth's port identifiers, as port discovery finds
    // it; deviceKey is the output identifier.
    ModelDescriptor describe() const;
    bool isPluggedIn() const;

    // Slots hold a dump each; a free slot holds a one-part dump with an empty name.
    void setPreset (int slot, Dump dump);
    Dump getPreset (int slot) const;
    juce::String getPresetName (int slot) const;
    bool isSlotFree (int slot) const;
    void clearAllSlots();
    // Every slot a named preset of 1 to 3 parts: "Preset 001" ...
    void fillWithPresets();

    void setInfoText (const juce::String& text);
    void setNameListEntriesPerPart (int entries);

    // Faults of one command are used up in the order they were injected.
    void injectFault (juce::uint8 command, Fault fault);
    // Also ends silenceSlot, unplugAfterMessages, information armed to go out
    // of turn and a spell switched off.
    void clearFaults();
    // Lets go the answers of every held fault injected so far, those held
    // now and those still to come; held faults injected later still hold.
    // They go out afterMs later, or are lost on the way.
    void releaseHeld (int afterMs = 0, bool losingTheAnswers = false);

    // Sent from the synth's thread, in turn with its answers.
    void sendUnsolicited (Message message);
    void sendUnsolicitedDump (int slot);
    // Handed to the program at once, on the calling thread, ahead of any
    // answer still to come: what another program on a shared port was
    // answered, or what the device says on its own.
    void sendOutOfTurn (const Message& message);
    // The synth's device information (0x41), as it answers a request.
    Message makeInfoMessage() const;
    // Device information sent out of turn, from a thread of the synth's own,
    // as the next message of the command arrives from the program, before
    // it is answered; with `afterMessages`, as the message that many after
    // it of any command arrives.
    void sendInfoOutOfTurnOnArrival (juce::uint8 command, int afterMessages = 0);
    // Armed and not sent yet.
    bool isInfoOutOfTurnArmed() const;
    void disarmInfoOutOfTurn();
    int countSentOutOfTurn() const;

    std::vector<Received> getReceived() const;
    // The well-formed messages of one command, in order.
    std::vector<Message> getReceived (juce::uint8 command) const;
    int countReceived (juce::uint8 command) const;
    std::vector<Received> getMalformed() const;
    // The well-formed messages a real device would not have accepted.
    std::vector<Received> getRefused() const;
    std::vector<Message> getSent() const;
    // Slots whose store took its last part, and slots emptied by a delete, in
    // the order the synth did it: what it really changed.
    std::vector<int> getStoredSlots() const;
    std::vector<int> getDeletedSlots() const;
    // How many faults shaped an answer (or an unplug came instead of one).
    int countFaultsUsed() const;
    // Faults injected for one command and not used up yet.
    int countFaultsArmed (juce::uint8 command) const;
    // Ahead of the faults of its command injected so far: the next to be used.
    void injectFaultFirst (juce::uint8 command, Fault fault);
    // The uses of the faults of one tag since the records were cleared, and
    // those still armed; withdrawing takes the armed ones out and counts them.
    int countFaultsUsed (int tag) const;
    int countFaultsArmed (juce::uint8 command, int tag) const;
    int withdrawFaults (int tag);
    void clearRecords();

    // Until everything received or queued so far has been answered and
    // delivered, or waits behind a held answer.
    bool waitUntilIdle (int timeoutMs = patientWaitMs) const;
    // Until count well-formed messages of the command have arrived.
    bool waitForReceived (juce::uint8 command, int count, int timeoutMs = patientWaitMs) const;
    // Messages that came from the program since the synth was made, whether
    // or not it has taken them in yet: an answer held back keeps the ones
    // behind it waiting, out of the records above.
    juce::uint64 countArrived() const;
    bool waitForArrived (juce::uint64 count, int timeoutMs = patientWaitMs) const;

    // No answer to any request that names the slot (0x12, 0x13, 0x14), however
    // often it is asked; other slots are answered as usual.
    void silenceSlot (int slot);
    // Answers that many more well-formed messages, then unplugs itself
    // instead of answering the next one.
    void unplugAfterMessages (int count);
    // Called on the synth's thread with each well-formed message before it is
    // answered, so that a test can act at exactly that moment.
    void setReceivedHook (std::function<void (const Message&)> hook);

    // How the synth takes device information questions (0x40) sent back to
    // back. Answering one takes it answerMs; a question arriving meanwhile
    // is taken for a repeat of it and dropped (answerFirst), or replaces it
    // (answerLast): a burst gets one answer. Dropped questions are received
    // and recorded, not answered. answerEach makes a slow synth that answers
    // every message, each taking it answerMs in turn (0: at once, as a synth
    // that was never told otherwise), or as long as a fault that times its
    // answer says. A device's nature, not a fault: clearFaults leaves it as
    // it is.
    enum class QuestionBursts { answerEach, answerFirst, answerLast };
    void setQuestionBursts (QuestionBursts how, int answerMs = 50);
    // A slow synth's time over every message; 0 for the other kinds.
    int getTimePerMessageMs() const noexcept { return eachAnswerMs.load(); }

    // Every device information reply sent twice, as a MIDI merge that echoes
    // or a firmware that repeats itself would. Also the device's nature.
    void setRepeatsInformation (bool shouldRepeat);

    // How the synth takes each message from the program in turn, decided as
    // it starts on it: the answer goes out `delayMs` after that, or is lost on
    // the way once that time is spent (the request still takes effect). For a
    // test that shapes every answer of a random scenario; called on the
    // synth's thread, beside the faults, and slowing every message as a slow
    // synth's answerMs does. None (the default): every answer as the faults say.
    struct Turn
    {
        int delayMs = 0;
        bool lost = false;
        // On the synth's thread, unless the answer is lost: as it starts to
        // hand the answer over, and once the program's input has taken it.
        std::function<void()> handing, handed;
    };
    void setTurns (std::function<Turn (const Message&)> decide);

    // Switched off behind its USB interface: the ports stay in the lists and
    // take messages, but the synth loses them, unrecorded and without effect,
    // and what it still had to send, until it is switched on: by switchOn,
    // by clearFaults, or by itself once it has lost `messages` messages
    // (0: only by those two).
    void switchOff (int messages = 0);
    void switchOn();
    bool isSwitchedOff() const;
    // Messages from the program lost while switched off, since the synth was made.
    int countLostWhileOff() const;
    // Those messages themselves, since the records were cleared.
    std::vector<Message> getLostWhileOff() const;

    // While held, the synth takes messages in but answers nothing; once let
    // go it answers them in turn. A scenario that drives the program's timer
    // by hand holds the answers during a tick, so that they land between two
    // ticks whatever the machine's speed.
    void setAnswersHeld (bool shouldHold);

    // Benchmarks only: answer on the sender's thread, inside its send, so that
    // a round trip measures the program and not two thread hand-overs.
    void setAnswersInline (bool shouldAnswerInline);

private:
    friend class VirtualMidiPorts;

    struct Connection
    {
        std::function<void (const juce::MidiMessage&)> toProgram;
        std::function<void (const juce::uint8*, int)> partialToProgram; // the first bytes of a SysEx on its way
        std::function<void()> unplug;
    };

    struct Step
    {
        int delayMs = 0;
        Message message;
        bool unplug = false;
        int chunkBytes = 0; // above 0: handed over in pieces first
        int chunkDelayMs = 0;
        int heldForMessages = 0; // above 0: goes out once that many more messages came from the program
        int heldBy = 0;          // above 0: waits until releaseHeld() lets that held fault go
    };

    struct Task
    {
        bool fromProgram = false;
        Message bytes;
        juce::uint64 arrival = 0; // messages from the program so far, this one included
    };

    // Called by VirtualMidiPorts.
    void connect (Connection connection);
    void disconnect();
    void receive (const juce::uint8* data, int size);

    void runWorker();
    // Under queueMutex, with a question just taken: the question of its burst
    // that gets the answer, the others recorded as dropped.
    Task takeBurst (Task question, std::unique_lock<std::mutex>& lock);
    bool isQuestion (const Task& task) const;
    void recordUnanswered (const Task& task);
    // Loses a message that arrives while switched off; true when it was.
    bool loseWhileOff (const Message& message);
    void perform (const Task& task);
    void performSteps (const std::vector<Step>& steps, juce::uint64 arrival);
    void deliver (const Step& step);
    bool sleepUnlessStopping (int ms);
    bool waitForArrivalsUnlessStopping (juce::uint64 arrivals);
    struct Release
    {
        int upTo = 0; // the held faults it lets go
        int afterMs = 0;
        bool lost = false;
    };
    bool waitForReleaseUnlessStopping (int heldBy, Release& how);
    void runOutOfTurn();
    // Called as a message arrives from the program.
    void noteArrivalForOutOfTurn (const Message& message);

    // Under stateMutex.
    std::vector<Step> respond (const Message& message);
    Received check (const Message& message) const;
    juce::String refusalOf (const Message& message) const;
    bool takeFault (juce::uint8 command, Fault& fault);
    void answerNameList (const Message& request, const Fault* fault, std::vector<Step>& steps) const;
    void answerDumpRequest (const Message& request, const Fault* fault, std::vector<Step>& steps) const;
    void answerStore (const Message& request, const Fault* fault, std::vector<Step>& steps);
    void answerDelete (const Message& request, const Fault* fault, std::vector<Step>& steps);
    Message makeMessage (juce::uint8 command, const std::vector<juce::uint8>& payload) const;
    Message makeAck (int status) const;
    std::vector<juce::uint8> infoPayload() const;
    Message makeEmptyDumpPart() const;
    std::vector<Message> buildNameListParts (int firstSlot, int lastSlot) const;
    bool isSlotInRange (int slot) const noexcept { return slot >= 1 && slot <= model.slotCount; }

    const ModelDescriptor model;
    const int unit;

    mutable std::mutex stateMutex;
    mutable std::condition_variable receivedChanged;
    juce::String portName;
    int usbInstance = 0;
    std::vector<Dump> presets;
    juce::String infoText { "TV 2.04 R117" };
    int entriesPerPart = 120;
    std::map<juce::uint8, std::deque<Fault>> faults;
    std::vector<Received> received;
    std::vector<Message> sent;
    std::vector<int> storedSlots;
    std::vector<int> deletedSlots;
    int faultsUsed = 0;
    std::map<int, int> faultsUsedByTag;
    int pendingStoreSlot = 0;
    int pendingStoreCount = 0;
    Dump pendingStore;
    Message lastStorePart; // the last store part taken
    Dump lastStoredDump;
    bool answersInline = false;
    std::vector<int> silentSlots;
    int messagesBeforeUnplug = -1;
    int heldFaultsInjected = 0;
    std::function<void (const Message&)> receivedHook;
    int outOfTurnCommand = -1; // armed: the command whose arrival starts the count
    bool outOfTurnCounting = false;
    int outOfTurnAfter = 0;    // then this many more arrivals
    int sentOutOfTurn = 0;
    // Read by the worker while it holds queueMutex, so not under stateMutex.
    std::atomic<QuestionBursts> questionBursts { QuestionBursts::answerEach };
    std::atomic<int> answerMs { 1 };
    std::atomic<int> eachAnswerMs { 0 }; // a slow synth's time for every message
    std::atomic<bool> repeatsInformation { false };
    std::function<Turn (const Message&)> decideTurn; // under stateMutex
    bool switchedOff = false;
    int offForMessages = 0; // above 0: switches on once that many more are lost
    int lostWhileOff = 0;
    std::vector<Message> lostMessages;

    mutable std::mutex linkMutex;
    Connection connection;
    bool pluggedIn = false;

    mutable std::mutex queueMutex;
    std::condition_variable queueChanged;
    mutable std::condition_variable idle;
    mutable std::condition_variable arrived;
    std::deque<Task> inbox;
    juce::uint64 arrivals = 0;
    bool busy = false;
    bool held = false;
    bool stopping = false;
    int holdingFor = 0; // the held fault the worker waits on; once released it is busy again
    int releasedUpTo = 0;
    std::vector<Release> releases;
    std::deque<Message> outOfTurn;
    std::thread worker;
    std::thread outOfTurnWorker;

    JUCE_DECLARE_NON_COPYABLE (EmulatedSynth)
};

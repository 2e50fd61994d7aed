#pragma once

#include "core/DeviceSlotTable.h"
#include "core/MidiPorts.h"
#include "core/ModelDescriptor.h"
#include "core/OwedAnswers.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FunctionThread;

// One synthesizer as the rest of the program sees it: its two MIDI ports,
// every request it can be sent, the waits for its replies and the worker
// thread that runs transfer jobs.
//
// Threads: the message thread opens and closes the ports, sends the requests
// that are not waited for and controls jobs; the job thread runs the waiting
// operations; the MIDI input thread delivers replies. No path holds two of
// the device's locks at once.
class MidiDevice : public juce::MidiInputCallback
{
public:
    using Dump = std::vector<std::vector<juce::uint8>>;
    using JobFunction = std::function<void (juce::Thread&)>;

    explicit MidiDevice (ModelDescriptor model);
    ~MidiDevice() override;

    // MIDI input thread: drops everything but the device's own SysEx.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    virtual void handleSysex (juce::uint8 command, const juce::uint8* data, int size) = 0;
    // Ends any wait in progress at once.
    virtual void wakeAllWaits();

    // How long the waits last: a wait for an answer (waitMs), the time a
    // device may take over an answer (toleranceMs), and the slices in which a
    // wait tests its thread's exit flag and the ports. Tests that run many
    // random scenarios shrink them all alike; set before the first job.
    struct Timing
    {
        int sliceMs = 250;
        int waitMs = 3000;
        int toleranceMs = 5000;
    };
    void setTiming (Timing newTiming) noexcept
    {
        timing = newTiming;
        owedAnswers.setToleranceMs (timing.toleranceMs);
    }

    const ModelDescriptor& getDescriptor() const noexcept { return descriptor; }
    DeviceSlotTable& getSlotTable() noexcept { return slots; }
    const DeviceSlotTable& getSlotTable() const noexcept { return slots; }

    // Ports (message thread). connectPorts opens the descriptor's two ports
    // when both are in the current lists; it always starts from closed ports.
    bool connectPorts();
    void disconnectPorts();
    bool ensureConnected();
    void ensureDisconnected();
    bool isConnected() const noexcept { return connected.load(); }

    // Sending, for the message thread: a send while the ports are closed is
    // dropped, and so is one that would have to wait long for another send
    // still in the driver. True when the message went out. (A job's requests
    // wait for the port instead.)
    bool sendMessage (const juce::MidiMessage& message);
    void sendRequest (juce::uint8 command, const std::vector<juce::uint8>& payload);
    void requestNameList (int lastSlot);
    void requestDeviceInfo();

    // Waiting operations: the job thread only, passing itself. A wait for an
    // answer lasts 3000 ms from when the device is done with what was sent
    // before, never past the latest the device could still answer, and ends
    // at once on the thread's exit flag or closed ports; failure says nothing
    // about why.
    //
    // Every message sent is noted with the answer it is owed, and an answer
    // heard is matched to the message it answers (OwedAnswers tells how). A
    // request goes out only once nothing of its kind is owed before it: once
    // that answer has come, or the device can no longer send it, because it
    // answered something sent later or because its tolerance has run out
    // since. Device information, which a device may send at any time, proves
    // nothing. So a request takes no answer but its own, a lost answer costs
    // the request of its kind after it one tolerance at most, and nothing
    // else is sent to find out.
    bool waitForEvent (juce::WaitableEvent& event, juce::Thread& thread);
    bool sendWithAck (const juce::MidiMessage& message, juce::Thread& thread);
    Dump requestPresetDump (int slot, juce::Thread& thread);
    // `mayHaveStored`, when given, tells whether the slot may have changed:
    // false only when the store failed before a part went out, or when the
    // device answered every copy of the first part with a refusal. Nothing
    // else is sent between the parts of one store: a device may drop a
    // half-received one.
    bool storePresetDump (const Dump& parts, int slot, juce::Thread& thread, bool* mayHaveStored = nullptr);
    bool deleteDeviceSlot (int slot, juce::Thread& thread);

    // Replies, for the job and the message thread.
    Dump takeDumpParts();
    bool takeInfoChanged();
    bool takeSlotsChanged();
    juce::String getDeviceInfo() const;

    // Job control (message thread). startJob stops the previous job first.
    void startJob (JobFunction jobFunction);
    void signalJobExit();
    void stopJob();
    bool isJobRunning() const;

protected:
    void collectDumpPart (const juce::uint8* data, int size);
    void setDeviceInfo (const juce::String& text);
    void markSlotsChanged() noexcept { slotsChanged.store (true); }

    // Stops the job and closes the ports. Each class's destructor calls it
    // before its own members go, so no callback or job outlives them.
    void shutDown();

private:
    struct OpenOutput;
    using Reply = OwedAnswers::Reply;
    using Owed = OwedAnswers::Owed;
    using OwedPtr = OwedAnswers::OwedPtr;

    // A job's send waits for the port as long as another send is in it, in
    // slices that test its exit flag and the ports; the message thread's
    // (no jobThread) gives up after a moment. What a message that went out
    // is owed is noted in order and handed back in `owedOut`.
    bool send (const juce::MidiMessage& message, juce::Thread* jobThread, OwedPtr* owedOut = nullptr);
    std::shared_ptr<OpenOutput> getOpenOutput() const;
    // Input thread: an answer of this kind heard; wakes the waits when it was matched.
    void noteAnswer (Reply reply, bool ok, Dump dump);
    // Before a request of this kind goes out: true once nothing of its kind
    // sent before can still be answered; false on the exit flag or closed ports.
    bool awaitTurn (Reply reply, juce::Thread& thread);
    // Until ended() holds (true), or entry's own wait is over, the thread's
    // exit flag is set or the ports close (false, unless ended() holds by
    // then). `copies`: earlier sends of the same message, whose answers
    // count as its own.
    bool awaitAnswer (const OwedPtr& entry, const std::vector<OwedPtr>& copies, const std::function<bool()>& ended, juce::Thread& thread);
    // The sends of one message until one is taken, once it is its turn.
    // `mayHaveTaken`, when given, is set when a send went out that the device
    // may have taken: one not answered with a refusal.
    bool sendAcknowledged (const juce::MidiMessage& message, juce::Thread& thread, bool* mayHaveTaken);
    void discardDumpParts();
    bool shouldStopWaiting (juce::Thread& thread) const { return thread.threadShouldExit() || ! connected.load(); }

    juce::WaitableEvent ackEvent;
    juce::WaitableEvent dumpEvent;
    // Signalled when an answer was matched to what it answers.
    juce::WaitableEvent answerEvent;
    std::atomic<bool> slotsChanged { false };
    std::atomic<bool> infoChanged { false };
    juce::String deviceInfo;
    // Guards deviceInfo alone: a 0x41 reply may replace it while the message thread reads it.
    juce::CriticalSection infoLock;
    // An open output, and whether a send is in it: one at a time keeps
    // each message whole. Shared with the sends under way, so that closing
    // the ports never waits for a send stuck in the driver: the port closes
    // when its last send has returned. No lock is held during a send.
    struct OpenOutput
    {
        explicit OpenOutput (std::unique_ptr<MidiPorts::Output> p) : port (std::move (p)) {}
        // Ends the waits for the port, which test what they wait for again.
        void wakeSenders();

        std::unique_ptr<MidiPorts::Output> port;
        std::mutex mutex;
        std::condition_variable sendEnded;
        bool sending = false;
        bool closed = false;
    };

    const ModelDescriptor descriptor;
    Timing timing;
    DeviceSlotTable slots;
    // Guards output, input and connected, and is never held across a call
    // that can block: a job thread killed inside a send must not leave it taken.
    juce::CriticalSection portLock;
    std::shared_ptr<OpenOutput> output;
    std::unique_ptr<MidiPorts::Input> input;
    std::atomic<bool> connected { false };
    juce::CriticalSection dumpLock;
    Dump dumpParts;
    size_t dumpBytes = 0; // of dumpParts
    std::unique_ptr<FunctionThread> job;
    // What the device still owes, and the answers heard.
    OwedAnswers owedAnswers;

    JUCE_DECLARE_NON_COPYABLE (MidiDevice)
};

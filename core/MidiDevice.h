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
    // answer ends after 3000 ms in which the device said nothing (5000 ms, the
    // device's tolerance, while it settles or still answers earlier copies of
    // a part), and at once on the thread's exit flag or closed ports; failure
    // says nothing about why.
    //
    // Every message sent is noted with the answer it is owed, and an answer heard
    // is matched to the message it answers (OwedAnswers tells how). A request's
    // own answer is the one that finds no message of its kind owed before it.
    // Before a request goes out while an acknowledgement or a dump is still owed,
    // the device is asked for its information, three times back to back (more
    // while earlier questions are still owed); once two answers have come for
    // them, one at least is the device's own answer, not information sent
    // unasked, and everything sent before has been answered or never will be.
    // Some devices answer only one question of a burst: each question answered
    // that leaves it unsettled is followed at once by one more. Asked again once
    // if the device stays silent for a wait. However it ends, its questions not
    // answered by then are given up, as the device may have dropped them, so that
    // none takes a later answer; should the answer to one still come, it tells
    // the wait of the request after the settle that the device is still busy. As
    // a slow device may still answer them, the next settle within the device's
    // tolerance wants one answer more for each, so that such late answers and one
    // sent unasked never pass for the device's own. A lost message or answer thus
    // costs at most one wait; only within a store of several parts, where nothing
    // may come between the parts, each later part of that store may wait once
    // more. A part's wait begins only once the device has answered the copies of
    // the part before, sent again because it was slower than the wait.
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
    enum class WaitEnd { met, timedOut, stopped };
    using Reply = OwedAnswers::Reply;
    using Owed = OwedAnswers::Owed;
    using OwedPtr = OwedAnswers::OwedPtr;
    using SettleEnd = OwedAnswers::SettleEnd;

    // A job's send waits for the port as long as another send is in it, in
    // slices that test its exit flag and the ports; the message thread's
    // (no jobThread) gives up after a moment. What a message that went out
    // is owed is noted in order and handed back in `owedOut`.
    bool send (const juce::MidiMessage& message, juce::Thread* jobThread, OwedPtr* owedOut = nullptr);
    std::shared_ptr<OpenOutput> getOpenOutput() const;
    // Input thread: an answer of this kind heard; wakes the waits when it was matched.
    void noteAnswer (Reply reply, bool ok, Dump dump);
    // Until met() holds, or until quietMs have passed with no answer heard
    // since the later of `since` and the last answer, woken by answerEvent.
    // A device still answering what was sent before is not silent.
    WaitEnd waitForAnswers (const std::function<bool()>& met, juce::uint32 since, int quietMs, juce::Thread& thread);
    // Before a waiting request sends: true once no acknowledgement or dump
    // sent before can still arrive; false, with nothing but the device
    // information question sent, when the device stays silent.
    bool settleOwedAnswers (juce::Thread& thread);
    // The sends of one message until one is taken, without settling first.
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

#pragma once

#include "core/DeviceSlotTable.h"
#include "core/MidiPorts.h"
#include "core/ModelDescriptor.h"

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

    // Waiting operations: the job thread only, passing itself. Each wait lasts
    // at most 3000 ms in 250 ms slices and ends early on the thread's exit
    // flag or closed ports; failure says nothing about why.
    //
    // Replies say nothing of the request they answer, but the device answers
    // every message once, in order. So while an answer is still owed to an
    // earlier request, the next one first asks for the device information and
    // sends nothing until that reply is in: everything sent before it has then
    // been answered, or never will be. Unanswered, the request fails unsent.
    // After that every answer heard is the request's own, and a resend is the
    // same message again, so any status-0 answer to any of its sends means
    // the device took it.
    bool waitForEvent (juce::WaitableEvent& event, juce::Thread& thread);
    bool sendWithAck (const juce::MidiMessage& message, juce::Thread& thread);
    Dump requestPresetDump (int slot, juce::Thread& thread);
    bool storePresetDump (const Dump& parts, int slot, juce::Thread& thread);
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

    // A job's send waits for the port as long as another send is in it, in
    // slices that test its exit flag and the ports; the message thread's
    // (no jobThread) gives up after a moment. A device information request
    // that goes out gets its place among those sent (infoRequestNumber).
    bool send (const juce::MidiMessage& message, juce::Thread* jobThread, juce::uint32* infoRequestNumber = nullptr);
    juce::uint32 noteInfoRequestSent();
    std::shared_ptr<OpenOutput> getOpenOutput() const;
    // Until met() holds, for at most 3000 ms, woken by the event.
    WaitEnd waitUntil (juce::WaitableEvent& event, const std::function<bool()>& met, juce::Thread& thread);
    // Before a waiting request sends: true once no answer to an earlier
    // request can still arrive; false, with nothing but the device
    // information request sent, when that could not be made sure of.
    bool settleOwedAnswers (juce::Thread& thread);
    bool isAnythingOwed() const;
    void discardDumpParts();
    bool shouldStopWaiting (juce::Thread& thread) const { return thread.threadShouldExit() || ! connected.load(); }

    juce::WaitableEvent ackEvent;
    juce::WaitableEvent dumpEvent;
    // Signalled when device information arrives.
    juce::WaitableEvent infoEvent;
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

    // Answers heard so far (input thread): acknowledgements, those of them
    // with status 0, whole dumps (part 1 to the last) and device information.
    std::atomic<juce::uint32> acksHeard { 0 };
    std::atomic<juce::uint32> acksTaken { 0 };
    std::atomic<juce::uint32> wholeDumpsHeard { 0 };
    std::atomic<juce::uint32> infoRepliesHeard { 0 };
    // The counts each will have reached once every job's send so far has been
    // answered (job threads, one after the other).
    std::atomic<juce::uint32> acksOwedThrough { 0 };
    std::atomic<juce::uint32> wholeDumpsOwedThrough { 0 };
    // Device information requests sent, the window's and the jobs' alike, in
    // the order they went out: infoRepliesHeard reaches it once all are answered.
    std::atomic<juce::uint32> infoRequestsSent { 0 };

    JUCE_DECLARE_NON_COPYABLE (MidiDevice)
};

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

    // Sending (any thread); a send while the ports are closed is dropped, and
    // so is one that would have to wait long for another send still in the
    // driver. True when the message went out.
    bool sendMessage (const juce::MidiMessage& message);
    void sendRequest (juce::uint8 command, const std::vector<juce::uint8>& payload);
    void requestNameList (int lastSlot);
    void requestDeviceInfo();

    // Waiting operations: the job thread only, passing itself. Each wait lasts
    // at most 3000 ms in 250 ms slices and ends early on the thread's exit
    // flag or closed ports; failure says nothing about why. A reply still owed
    // to an earlier, failed request is first given up to 3000 ms to arrive, so
    // that it is never taken for the reply to the next one; and a request
    // succeeds only once every one of its own sends has been answered.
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
    // Part of a waiting dump request: lets a dump still owed to an earlier,
    // unanswered request arrive before the next request goes out.
    void noteOwedDump (juce::uint32 wholeDumpsBeforeSend);
    void settleOwedDump (juce::Thread& thread);
    // The same for acknowledgements: sendWithAck notes the ones its sends are
    // still owed, and the next sendWithAck lets them arrive before it sends.
    void noteOwedAcks (juce::uint32 acksBeforeFirstSend, juce::uint32 sends);
    void settleOwedAcks (juce::Thread& thread);
    // Until `count` acknowledgements have been heard in all, for at most
    // 3000 ms; false on time-out, the exit flag or closed ports.
    bool waitForAcks (juce::uint32 count, juce::Thread& thread);
    // Waits, in slices and until the deadline, while stillOwed() holds; an
    // exit flag or closed ports leave the reply owed to the next request.
    void settleOwedReply (std::atomic<bool>& owed, const std::atomic<juce::uint32>& owedUntil, juce::WaitableEvent& event,
                          juce::Thread& thread, const std::function<bool()>& stillOwed);
    bool shouldStopWaiting (juce::Thread& thread) const { return thread.threadShouldExit() || ! connected.load(); }

    juce::WaitableEvent ackEvent;
    juce::WaitableEvent dumpEvent;
    std::atomic<bool> ackOk { false };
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
        std::unique_ptr<MidiPorts::Output> port;
        std::mutex mutex;
        std::condition_variable sendEnded;
        bool sending = false;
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

    // Whole dumps heard so far, part 1 to the last (input thread), and what
    // an unanswered dump request may still be sent (job threads, one after the other).
    std::atomic<juce::uint32> wholeDumpsHeard { 0 };
    std::atomic<bool> dumpOwed { false };
    std::atomic<juce::uint32> wholeDumpsWhenOwed { 0 };
    std::atomic<juce::uint32> dumpOwedUntil { 0 };

    // Acknowledgements heard so far (input thread), and the count at which
    // every earlier send will have been answered (job threads, one after the other).
    std::atomic<juce::uint32> acksHeard { 0 };
    std::atomic<bool> ackOwed { false };
    std::atomic<juce::uint32> acksHeardWhenSettled { 0 };
    std::atomic<juce::uint32> ackOwedUntil { 0 };

    JUCE_DECLARE_NON_COPYABLE (MidiDevice)
};

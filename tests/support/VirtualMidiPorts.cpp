/*
 * Serves MIDI ports from memory as shared Port objects, listed in two vectors under a registry
 * mutex. Each opened handle holds its Port and a shared open counter, so a handle works after its
 * port leaves the lists. Removal marks a Port dead, which drops sends and deliveries, rather than
 * freeing it. Program sends go to the output's synth or into its kept list. Input traffic comes
 * from the synth's callbacks or deliver() and reaches every started handle under the port's own
 * mutex. Where both locks are held, the registry mutex is taken first.
 */
#include "support/VirtualMidiPorts.h"

#include "support/EmulatedSynth.h"

#include <algorithm>
#include <atomic>
#include <chrono>

// One listed port, shared by the lists and by every handle opened on it, so
// that a handle stays safe after its port was unplugged.
struct VirtualMidiPorts::Port
{
    // Declared here so that started can hold its pointers and the delivery methods below can call
    // it.
    class OpenInput;

    explicit Port (const juce::MidiDeviceInfo& portInfo) : info (portInfo) {}

    const juce::MidiDeviceInfo info;
    std::mutex mutex;
    bool present = true;
    EmulatedSynth* synth = nullptr;            // an output's listener
    std::vector<OpenInput*> started;            // an input's started handles
    std::vector<std::vector<juce::uint8>> sent; // what reached an output with no synth
    int handlesOpened = 0;                      // an output's handles, numbered from 1
    int stalledThrough = 0;                     // sends through handles up to this one do not return
    // Sends now blocked on stallChanged; waitForStalledSends watches this number.
    int stalledSends = 0;
    // Signalled when a send begins to wait and when stalledThrough changes, so stalled senders and
    // waitForStalledSends both recheck.
    std::condition_variable stallChanged;

    // Counted under the port's mutex because handles may open on several threads; the first handle
    // gets 1, so a stalledThrough of 0 stalls none.
    int takeHandleNumber()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ++handlesOpened;
    }

    void receiveFromProgram (const juce::MidiMessage& message, int handle)
    {
        std::unique_lock<std::mutex> lock (mutex);
        // With two handles open, stalling sets stalledThrough to 2: sends through handles 1 and 2
        // wait here, and handle 3, opened later, passes.
        if (handle <= stalledThrough)
        {
            ++stalledSends;
            stallChanged.notify_all();
            // The wait releases the mutex, so other handles' sends and deliveries go on while this
            // one is blocked.
            stallChanged.wait (lock, [&] { return handle > stalledThrough; });
            --stalledSends;
        }
        // Checked after any stall, so a message held up while the port went dead is dropped.
        if (! present)
            return;
        const auto* data = message.getRawData();
        // The synth gets the bytes while the port's mutex is held; otherwise they are copied for
        // getMessagesSentTo.
        if (synth != nullptr)
            synth->receive (data, message.getRawDataSize());
        else
            sent.emplace_back (data, data + message.getRawDataSize());
    }

    void deliverToProgram (const juce::MidiMessage& message);
    void deliverPartialToProgram (const juce::uint8* data, int size);
};

class VirtualMidiPorts::Port::OpenInput final : public MidiPorts::Input
{
public:
    // The counter is shared, so it stays valid when the handle outlives the VirtualMidiPorts that
    // opened it.
    OpenInput (std::shared_ptr<Port> p, juce::MidiInputCallback& cb, std::shared_ptr<std::atomic<int>> counter)
        : port (std::move (p)), callback (cb), openCount (std::move (counter))
    {
        ++*openCount;
    }

    ~OpenInput() override
    {
        // Stopping first means no delivery can reach the callback once the handle is gone.
        stop();
        --*openCount;
    }

    void start() override
    {
        const std::lock_guard<std::mutex> lock (port->mutex);
        // A dead port ignores start, and a second start adds no duplicate, so each message arrives
        // once per handle.
        if (port->present && std::find (port->started.begin(), port->started.end(), this) == port->started.end())
            port->started.push_back (this);
    }

    // Waits for a delivery in progress: the port's mutex is held while one runs.
    void stop() override
    {
        const std::lock_guard<std::mutex> lock (port->mutex);
        port->started.erase (std::remove (port->started.begin(), port->started.end(), this), port->started.end());
    }

    // The callback gets a null source; partial SysEx passes a timestamp of 0.
    void handle (const juce::MidiMessage& message) { callback.handleIncomingMidiMessage (nullptr, message); }
    void handlePartial (const juce::uint8* data, int size) { callback.handlePartialSysexMessage (nullptr, data, size, 0.0); }

private:
    std::shared_ptr<Port> port;
    juce::MidiInputCallback& callback;
    std::shared_ptr<std::atomic<int>> openCount;
};

// Callbacks run on the caller's thread with the mutex held, which is what lets stop() wait for a
// delivery in progress.
void VirtualMidiPorts::Port::deliverToProgram (const juce::MidiMessage& message)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! present)
        return;
    for (auto* input : started)
        input->handle (message);
}

void VirtualMidiPorts::Port::deliverPartialToProgram (const juce::uint8* data, int size)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! present)
        return;
    for (auto* input : started)
        input->handlePartial (data, size);
}

namespace
{
// The port member is declared before handle, so it is set by the time takeHandleNumber is called
// on it.
class OpenOutput final : public MidiPorts::Output
{
public:
    OpenOutput (std::shared_ptr<VirtualMidiPorts::Port> p, std::shared_ptr<std::atomic<int>> counter)
        : port (std::move (p)), handle (port->takeHandleNumber()), openCount (std::move (counter))
    {
        ++*openCount;
    }
    ~OpenOutput() override { --*openCount; }

    void sendMessageNow (const juce::MidiMessage& message) override { port->receiveFromProgram (message, handle); }

private:
    std::shared_ptr<VirtualMidiPorts::Port> port;
    const int handle;
    std::shared_ptr<std::atomic<int>> openCount;
};

// Returns the first port with that identifier, or an empty pointer when none has it.
std::shared_ptr<VirtualMidiPorts::Port> findPort (const std::vector<std::shared_ptr<VirtualMidiPorts::Port>>& ports,
                                                  const juce::String& identifier)
{
    for (const auto& p : ports)
        if (p->info.identifier == identifier)
            return p;
    return {};
}

// Keeps the vector's order, so ports pushed later, such as a newly plugged synth's, come last.
juce::Array<juce::MidiDeviceInfo> listOf (const std::vector<std::shared_ptr<VirtualMidiPorts::Port>>& ports)
{
    juce::Array<juce::MidiDeviceInfo> list;
    for (const auto& p : ports)
        list.add (p->info);
    return list;
}

// Cuts the port off from its synth and its started handles; open handles keep the Port object
// itself.
void goDead (VirtualMidiPorts::Port& port)
{
    {
        const std::lock_guard<std::mutex> lock (port.mutex);
        port.present = false;
        port.synth = nullptr;
        port.started.clear();
        port.stalledThrough = 0; // a send stuck in a port that is gone returns
    }
    // Notified after the lock is released; woken stalled sends see stalledThrough 0, stop waiting,
    // find the port absent and return.
    port.stallChanged.notify_all();
}
} // namespace

VirtualMidiPorts::VirtualMidiPorts() = default;

// Every port goes dead under the lock first, so nothing reaches a synth while each is disconnected
// after the lock is released. No change callback is called here.
VirtualMidiPorts::~VirtualMidiPorts()
{
    std::map<EmulatedSynth*, std::pair<juce::String, juce::String>> synths;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        synths.swap (pluggedSynths);
        for (auto& p : outputs)
            goDead (*p);
        for (auto& p : inputs)
            goDead (*p);
    }
    for (auto& s : synths)
        s.first->disconnect();
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPorts::getAvailableOutputs()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return listOf (outputs);
}

juce::Array<juce::MidiDeviceInfo> VirtualMidiPorts::getAvailableInputs()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return listOf (inputs);
}

std::unique_ptr<MidiPorts::Output> VirtualMidiPorts::openOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto port = findPort (outputs, identifier);
    // The checks short-circuit, so counted failures are used up only by opens of a listed port not
    // already set to fail. After failNextOpens ("x", 2), the first two opens of x fail and the
    // third succeeds.
    if (port == nullptr || failingOpens.count (identifier) != 0 || takeFailingOpen (identifier))
        return {};
    return std::make_unique<OpenOutput> (std::move (port), openOutputs);
}

std::unique_ptr<MidiPorts::Input> VirtualMidiPorts::openInput (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto port = findPort (inputs, identifier);
    if (port == nullptr || failingOpens.count (identifier) != 0 || takeFailingOpen (identifier))
        return {};
    return std::make_unique<Port::OpenInput> (std::move (port), callback, openInputs);
}

// The ports are built before the lock is taken; plugging the same synth twice returns early and
// discards them.
void VirtualMidiPorts::plugIn (EmulatedSynth& synth)
{
    const auto outputInfo = synth.getOutputPort();
    const auto inputInfo = synth.getInputPort();
    auto output = std::make_shared<Port> (outputInfo);
    auto input = std::make_shared<Port> (inputInfo);
    output->synth = &synth;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (pluggedSynths.count (&synth) != 0)
            return;
        outputs.push_back (output);
        inputs.push_back (input);
        pluggedSynths[&synth] = { outputInfo.identifier, inputInfo.identifier };
    }

    // The synth's callbacks hold the input only weakly, so once it leaves the lists and every
    // handle lets go, its traffic is dropped rather than keeping the Port alive.
    std::weak_ptr<Port> weakInput = input;
    synth.connect ({ [weakInput] (const juce::MidiMessage& m)
                     {
                         if (auto in = weakInput.lock())
                             in->deliverToProgram (m);
                     },
                     [weakInput] (const juce::uint8* data, int size)
                     {
                         if (auto in = weakInput.lock())
                             in->deliverPartialToProgram (data, size);
                     },
                     [this, &synth] { unplug (synth); } });
    notifyPortsChanged();
}

void VirtualMidiPorts::unplug (EmulatedSynth& synth)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto it = pluggedSynths.find (&synth);
        if (it == pluggedSynths.end())
            return;
        // Removal goes by identifier through both lists, so any other port sharing one of these
        // identifiers goes too.
        removeFromLists (it->second.first);
        removeFromLists (it->second.second);
        pluggedSynths.erase (it);
    }
    // Reached once per plug-in: a second unplug, or the synth's own call after one, finds no entry
    // and returns above.
    synth.disconnect();
    notifyPortsChanged();
}

void VirtualMidiPorts::addOutput (const juce::MidiDeviceInfo& port)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        outputs.push_back (std::make_shared<Port> (port));
    }
    notifyPortsChanged();
}

void VirtualMidiPorts::addInput (const juce::MidiDeviceInfo& port)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        inputs.push_back (std::make_shared<Port> (port));
    }
    notifyPortsChanged();
}

void VirtualMidiPorts::removePort (const juce::String& identifier)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        removeFromLists (identifier);
    }
    notifyPortsChanged();
}

// Needs the registry mutex held by the caller. Each matching Port goes dead before it leaves the
// list, so handles still open on it go quiet.
void VirtualMidiPorts::removeFromLists (const juce::String& identifier)
{
    for (auto* list : { &outputs, &inputs })
    {
        for (auto& p : *list)
            if (p->info.identifier == identifier)
                goDead (*p);
        list->erase (std::remove_if (list->begin(), list->end(), [&] (const auto& p) { return p->info.identifier == identifier; }),
                     list->end());
    }
}

void VirtualMidiPorts::setOpenFails (const juce::String& identifier, bool shouldFail)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (shouldFail)
        failingOpens.insert (identifier);
    else
        failingOpens.erase (identifier);
}

void VirtualMidiPorts::failNextOpens (const juce::String& identifier, int times)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // A count replaces any remaining one rather than adding to it; zero or less clears it.
    if (times > 0)
        opensToFail[identifier] = times;
    else
        opensToFail.erase (identifier);
}

bool VirtualMidiPorts::takeFailingOpen (const juce::String& identifier)
{
    auto it = opensToFail.find (identifier);
    if (it == opensToFail.end())
        return false;
    // At zero the entry is erased, so the next open succeeds.
    if (--it->second <= 0)
        opensToFail.erase (it);
    return true;
}

void VirtualMidiPorts::setSendsStall (const juce::String& outputIdentifier, bool shouldStall)
{
    std::shared_ptr<Port> port;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        port = findPort (outputs, outputIdentifier);
    }
    if (port == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock (port->mutex);
        // Only handles numbered up to the current count stall; lifting sets 0, which releases
        // every waiting send.
        port->stalledThrough = shouldStall ? port->handlesOpened : 0;
    }
    port->stallChanged.notify_all();
}

// Returns true once count sends are stuck, including any stuck before the call; false on timeout
// or an unknown output.
bool VirtualMidiPorts::waitForStalledSends (const juce::String& outputIdentifier, int count, int timeoutMs) const
{
    std::shared_ptr<Port> port;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        port = findPort (outputs, outputIdentifier);
    }
    if (port == nullptr)
        return false;
    std::unique_lock<std::mutex> lock (port->mutex);
    return port->stallChanged.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return port->stalledSends >= count; });
}

void VirtualMidiPorts::deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message)
{
    std::shared_ptr<Port> port;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // An unknown identifier, or one already removed, delivers nothing.
        port = findPort (inputs, inputIdentifier);
    }
    if (port != nullptr)
        port->deliverToProgram (message);
}

// Returns a copy; an output with a synth behind it keeps nothing, so its list stays empty.
std::vector<std::vector<juce::uint8>> VirtualMidiPorts::getMessagesSentTo (const juce::String& outputIdentifier) const
{
    std::shared_ptr<Port> port;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        port = findPort (outputs, outputIdentifier);
    }
    if (port == nullptr)
        return {};
    const std::lock_guard<std::mutex> lock (port->mutex);
    return port->sent;
}

int VirtualMidiPorts::getOpenOutputCount() const
{
    return openOutputs->load();
}

int VirtualMidiPorts::getOpenInputCount() const
{
    return openInputs->load();
}

void VirtualMidiPorts::setPortsChangedCallback (std::function<void()> callback)
{
    const std::lock_guard<std::mutex> lock (mutex);
    portsChanged = std::move (callback);
}

// The callback is copied under the lock and called without it, so it may call back into the lists
// without deadlocking.
void VirtualMidiPorts::notifyPortsChanged()
{
    std::function<void()> callback;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        callback = portsChanged;
    }
    if (callback)
        callback();
}

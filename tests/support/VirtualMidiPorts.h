#pragma once

#include "core/MidiPorts.h"
#include "support/Patience.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class EmulatedSynth;

// MIDI ports made in memory. Emulated synthesizers plug in and out while the
// program runs; ports with nothing behind them fill the lists as other
// devices would. Install with MidiPorts::ScopedInstall. An input delivers as
// JUCE's do: whole messages, and for a synth's split replies the first bytes
// of a SysEx through handlePartialSysexMessage before the whole of it.
class VirtualMidiPorts : public MidiPorts
{
public:
    VirtualMidiPorts();
    ~VirtualMidiPorts() override;

    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override;

    // The synthesizer's output and input port appear at the end of the lists.
    void plugIn (EmulatedSynth& synth);
    // Its ports vanish from the lists and the open ones go dead: sends are
    // dropped and nothing more arrives. Safe from any thread, the synth's own included.
    void unplug (EmulatedSynth& synth);

    // Ports with nothing behind them: what is sent to such an output is kept
    // (getMessagesSentTo), and deliver() feeds such an input.
    void addOutput (const juce::MidiDeviceInfo& port);
    void addInput (const juce::MidiDeviceInfo& port);
    void removePort (const juce::String& identifier);

    // While set, opening that port fails although it is listed.
    void setOpenFails (const juce::String& identifier, bool shouldFail);
    // The next `times` opens of that port fail, then they succeed again. The
    // program opens a device's output first, so its output identifier makes
    // that many connections fail.
    void failNextOpens (const juce::String& identifier, int times);

    // While set, a send through the handles now open on that output does not
    // return, as with a driver that never finishes a SysEx; a handle opened
    // later sends as usual. Once the stall is lifted the waiting sends go out.
    void setSendsStall (const juce::String& outputIdentifier, bool shouldStall);
    // Until that many sends are stuck in that output.
    bool waitForStalledSends (const juce::String& outputIdentifier, int count, int timeoutMs = patientWaitMs) const;

    // Hands the message to every started input of that identifier, on the calling thread.
    void deliver (const juce::String& inputIdentifier, const juce::MidiMessage& message);

    std::vector<std::vector<juce::uint8>> getMessagesSentTo (const juce::String& outputIdentifier) const;
    int getOpenOutputCount() const;
    int getOpenInputCount() const;

    // Called after the lists changed, on the thread that changed them, with no
    // lock held; a test can stand in here for the editor's port supervision.
    void setPortsChangedCallback (std::function<void()> callback);

    struct Port;

private:
    void removeFromLists (const juce::String& identifier);
    void notifyPortsChanged();
    // Under mutex: uses up one of the port's failing opens.
    bool takeFailingOpen (const juce::String& identifier);

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Port>> outputs;
    std::vector<std::shared_ptr<Port>> inputs;
    std::set<juce::String> failingOpens;
    std::map<juce::String, int> opensToFail;
    std::map<EmulatedSynth*, std::pair<juce::String, juce::String>> pluggedSynths;
    std::function<void()> portsChanged;
    // Shared with the handles, which may outlive their ports and these lists.
    std::shared_ptr<std::atomic<int>> openOutputs = std::make_shared<std::atomic<int>> (0);
    std::shared_ptr<std::atomic<int>> openInputs = std::make_shared<std::atomic<int>> (0);

    JUCE_DECLARE_NON_COPYABLE (VirtualMidiPorts)
};

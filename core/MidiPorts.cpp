/*
 * Gives MidiPorts its system implementation and decides which instance is current. JUCE's
 * MidiOutput and MidiInput are wrapped in small Output and Input adapters that own the JUCE port.
 * An atomic pointer picks the current instance: getCurrent returns whatever a ScopedInstall has
 * put there, or else a single system instance. On Windows an output open goes through
 * OutputOpenAttempt, with a driver that looks up the port's WinMM number and test-opens it. That
 * test tells a port held by another program apart from one that is refused.
 */
#include "core/MidiPorts.h"

#include "core/OutputOpenAttempt.h"

#include <atomic>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <mmsystem.h>
#endif

namespace
{
class SystemOutput final : public MidiPorts::Output
{
public:
    explicit SystemOutput (std::unique_ptr<juce::MidiOutput> port) : output (std::move (port)) {}

    void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

private:
    std::unique_ptr<juce::MidiOutput> output;
};

class SystemInput final : public MidiPorts::Input
{
public:
    explicit SystemInput (std::unique_ptr<juce::MidiInput> port) : input (std::move (port)) {}
    // Stops the port here, before the member that owns it is destroyed.
    ~SystemInput() override { input->stop(); }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

std::unique_ptr<MidiPorts::Output> openJuceOutput (const juce::String& identifier)
{
    // JUCE returns null for an absent or unopenable port, and that becomes the empty result.
    if (auto port = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutput> (std::move (port));
    return {};
}

#if JUCE_WINDOWS
// WinMM numbers the outputs in the order JUCE lists them. The ports of the
// USB class driver are exclusive: while another program has one, every open
// answers MMSYSERR_ALLOCATED, and JUCE's open sleeps between its retries.
class WinMMOutputs final : public OutputOpenAttempt::Driver
{
public:
    int findPort (const juce::String& identifier) override
    {
        const auto outputs = juce::MidiOutput::getAvailableDevices();
        for (int i = 0; i < outputs.size(); ++i)
            if (outputs.getReference (i).identifier == identifier)
                return i;
        // -1 when the identifier is no longer listed.
        return -1;
    }

    OutputOpenAttempt::Answer tryOpen (int port) override
    {
        HMIDIOUT handle = nullptr;
        // A test open with no callback, made only to learn whether the port is free now.
        const auto result = midiOutOpen (&handle, static_cast<UINT> (port), 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR)
        {
            // Closed at once, so that the real open through JUCE can take the port.
            midiOutClose (handle);
            return OutputOpenAttempt::Answer::opened;
        }
        // Only MMSYSERR_ALLOCATED means another program has the port; every other error is a plain
        // refusal.
        return result == MMSYSERR_ALLOCATED ? OutputOpenAttempt::Answer::held : OutputOpenAttempt::Answer::refused;
    }

    std::unique_ptr<MidiPorts::Output> open (const juce::String& identifier) override { return openJuceOutput (identifier); }
};
#endif

// The operating system's ports, as JUCE lists and opens them.
class SystemMidiPorts final : public MidiPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return juce::MidiOutput::getAvailableDevices(); }
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return juce::MidiInput::getAvailableDevices(); }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
       #if JUCE_WINDOWS
        WinMMOutputs driver;
        return OutputOpenAttempt::open (driver, identifier);
       #else
        return openJuceOutput (identifier);
       #endif
    }

    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        // JUCE keeps the callback's address, so the callback must outlive the returned Input.
        if (auto port = juce::MidiInput::openDevice (identifier, &callback))
            return std::make_unique<SystemInput> (std::move (port));
        return {};
    }
};

MidiPorts& getSystemPorts()
{
    // Built on first use, and never replaced; installed ports only take precedence over it.
    static SystemMidiPorts ports;
    return ports;
}

// Null while no ScopedInstall is alive.
std::atomic<MidiPorts*> installedPorts { nullptr };
} // namespace

MidiPorts& MidiPorts::getCurrent()
{
    // Loaded once, so the test and the returned reference use the same pointer.
    if (auto* ports = installedPorts.load())
        return *ports;
    return getSystemPorts();
}

// The exchange returns the pointer it replaced, which may be null, so nested scopes restore in
// reverse order.
MidiPorts::ScopedInstall::ScopedInstall (MidiPorts& ports) : previous (installedPorts.exchange (&ports)) {}

MidiPorts::ScopedInstall::~ScopedInstall()
{
    installedPorts.store (previous);
}

#include "core/MidiPorts.h"

#include <atomic>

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
    ~SystemInput() override { input->stop(); }

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

// The operating system's ports, as JUCE lists and opens them.
class SystemMidiPorts final : public MidiPorts
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override { return juce::MidiOutput::getAvailableDevices(); }
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override { return juce::MidiInput::getAvailableDevices(); }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        if (auto port = juce::MidiOutput::openDevice (identifier))
            return std::make_unique<SystemOutput> (std::move (port));
        return {};
    }

    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        if (auto port = juce::MidiInput::openDevice (identifier, &callback))
            return std::make_unique<SystemInput> (std::move (port));
        return {};
    }
};

MidiPorts& getSystemPorts()
{
    static SystemMidiPorts ports;
    return ports;
}

std::atomic<MidiPorts*> installedPorts { nullptr };
} // namespace

MidiPorts& MidiPorts::getCurrent()
{
    if (auto* ports = installedPorts.load())
        return *ports;
    return getSystemPorts();
}

MidiPorts::ScopedInstall::ScopedInstall (MidiPorts& ports) : previous (installedPorts.exchange (&ports)) {}

MidiPorts::ScopedInstall::~ScopedInstall()
{
    installedPorts.store (previous);
}

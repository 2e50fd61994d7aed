#pragma once

#include <JuceHeader.h>

#include <memory>

// The seam between the program and the system's MIDI ports. Everything that
// lists, opens or talks to a port goes through the current instance: the
// system's own ports unless a test has installed others.
class MidiPorts
{
public:
    // An open output port: every message goes out at once, as one whole message.
    class Output
    {
    public:
        virtual ~Output() = default;
        virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
    };

    // An open input port. Between start and stop it delivers every message to
    // the callback it was opened with, on a thread of its own. Once stop (or
    // the destructor) has returned, no callback is running and none follows.
    class Input
    {
    public:
        virtual ~Input() = default;
        virtual void start() = 0;
        virtual void stop() = 0;
    };

    virtual ~MidiPorts() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableInputs() = 0;

    // Empty when the port is absent or cannot be opened.
    virtual std::unique_ptr<Output> openOutput (const juce::String& identifier) = 0;
    virtual std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;

    // The ports the program uses now.
    static MidiPorts& getCurrent();

    // Makes other ports current for its lifetime, then restores the previous
    // ones. Install before any device opens a port, remove after they closed.
    class ScopedInstall
    {
    public:
        explicit ScopedInstall (MidiPorts& ports);
        ~ScopedInstall();

    private:
        MidiPorts* previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedInstall)
    };
};

#pragma once

#include "core/MidiPorts.h"

#include <memory>

// Opens an output port with a single question to its driver. A port that
// another program holds is refused at once: the framework's own open asks
// again and again with pauses in between, and the caller (the message
// thread) must never wait on a driver.
class OutputOpenAttempt
{
public:
    enum class Answer
    {
        opened,  // the port was free; the attempt has closed it again
        held,    // another program has it
        refused, // any other error
    };

    class Driver
    {
    public:
        virtual ~Driver() = default;
        // The driver's number of the port with this identifier, -1 when it is not listed.
        virtual int findPort (const juce::String& identifier) = 0;
        // One attempt to open the port, closed again at once when it opened.
        virtual Answer tryOpen (int port) = 0;
        // The framework's open, for a port just found free.
        virtual std::unique_ptr<MidiPorts::Output> open (const juce::String& identifier) = 0;
    };

    // Empty unless the port is listed and was free when asked.
    static std::unique_ptr<MidiPorts::Output> open (Driver& driver, const juce::String& identifier);
};

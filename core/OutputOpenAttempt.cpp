#include "core/OutputOpenAttempt.h"

std::unique_ptr<MidiPorts::Output> OutputOpenAttempt::open (Driver& driver, const juce::String& identifier)
{
    // An unlisted port is not opened at all: the framework would take the
    // system's software synthesizer in its place.
    const auto port = driver.findPort (identifier);
    if (port < 0 || driver.tryOpen (port) != Answer::opened)
        return {};
    return driver.open (identifier);
}

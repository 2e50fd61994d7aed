/*
 * Checks that OutputOpenAttempt::open asks the driver about a port at most once, and asks the
 * framework to open it only after the driver reports it opened. ScriptedDriver finds ports by
 * their index in its listed identifiers. Its tryOpen returns a preset answer and records each
 * attempt and the port tried. Its framework open is counted and returns a NullOutput or null as
 * told. Each row of the table sets the answer and whether the framework opens, then compares the
 * result and both counts.
 */
#include "core/OutputOpenAttempt.h"

#include <gtest/gtest.h>

namespace
{
// Drops every message, so a successful framework open has a non-null output to hand back.
class NullOutput final : public MidiPorts::Output
{
public:
    void sendMessageNow (const juce::MidiMessage&) override {}
};

// A driver that answers as told and counts what was asked of it: every
// question to a held port is one more wait for the window.
class ScriptedDriver final : public OutputOpenAttempt::Driver
{
public:
    juce::StringArray listed;
    OutputOpenAttempt::Answer answer = OutputOpenAttempt::Answer::opened;
    bool frameworkOpens = true;
    int attempts = 0;
    int frameworkCalls = 0;
    int triedPort = -1;

    // StringArray::indexOf returns -1 for an identifier not in listed, which the "no longer
    // listed" row relies on to expect no attempt at all.
    int findPort (const juce::String& identifier) override { return listed.indexOf (identifier); }

    OutputOpenAttempt::Answer tryOpen (int port) override
    {
        ++attempts;
        triedPort = port;
        return answer;
    }

    std::unique_ptr<MidiPorts::Output> open (const juce::String&) override
    {
        ++frameworkCalls;
        return frameworkOpens ? std::make_unique<NullOutput>() : nullptr;
    }
};
} // namespace

TEST (OutputOpenAttempt, AsksTheDriverOnceAndLeavesAHeldPortAtOnce)
{
    using Answer = OutputOpenAttempt::Answer;
    struct Case
    {
        const char* what;
        const char* identifier;
        Answer answer;
        bool frameworkOpens;
        bool opened;
        int attempts;
        int frameworkCalls;
    };
    // A held or refused answer must end the attempt with no framework call. The row where the
    // framework fails after the driver said opened expects one framework call and a null output.
    const Case cases[] = {
        { "a free port", "usb-b", Answer::opened, true, true, 1, 1 },
        { "a port another program holds", "usb-b", Answer::held, true, false, 1, 0 },
        { "a port the driver refuses", "usb-b", Answer::refused, true, false, 1, 0 },
        { "a port taken between the two opens", "usb-b", Answer::opened, false, false, 1, 1 },
        { "a port no longer listed", "usb-gone", Answer::opened, true, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScriptedDriver driver;
        driver.listed = { "usb-a", "usb-b" };
        driver.answer = c.answer;
        driver.frameworkOpens = c.frameworkOpens;

        const auto output = OutputOpenAttempt::open (driver, c.identifier);
        EXPECT_EQ (output != nullptr, c.opened);
        EXPECT_EQ (driver.attempts, c.attempts);
        EXPECT_EQ (driver.frameworkCalls, c.frameworkCalls);
        if (c.attempts > 0)
        {
            // "usb-b" sits at index 1 of listed, so this checks that the port index findPort gave
            // is the one tried.
            EXPECT_EQ (driver.triedPort, 1) << "the port of that identifier";
        }
    }
}

#pragma once

#include "core/SupportedModels.h"
#include "core/TolvaneDevice.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

inline double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// "At once" for the device's waits: well within one of their 250 ms slices,
// whose end is what stops a wait that nobody woke, and still room for a
// loaded machine or a sanitizer build to schedule the threads.
constexpr double atOnceMs = 200.0;

// Polls for what the synth cannot announce by itself, such as a part on its way.
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = patientWaitMs)
{
    const auto end = nowMs() + timeoutMs;
    while (! condition())
    {
        if (nowMs() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

inline std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// The commands the synth received, in order.
inline std::vector<int> commandsReceived (const EmulatedSynth& synth)
{
    std::vector<int> commands;
    for (const auto& r : synth.getReceived())
        commands.push_back (r.getCommand());
    return commands;
}

// Virtual ports installed for the program, one synthesizer plugged in and a
// device connected to it.
class ConnectedDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ports.plugIn (synth);
        device = std::make_unique<TolvaneDevice> (synth.describe());
        ASSERT_TRUE (device->connectPorts());
    }

    void TearDown() override
    {
        device.reset();
        for (const auto& m : synth.getMalformed())
            ADD_FAILURE() << "the synth received a malformed message of " << m.bytes.size() << " bytes";
        for (const auto& m : synth.getRefused())
            ADD_FAILURE() << "the synth refused " << m.refusal;
    }

    // Starts fn as the device's job; the future holds what it returned.
    template <typename Fn>
    auto startJob (Fn fn) -> std::future<decltype (fn (std::declval<juce::Thread&>()))>
    {
        using Result = decltype (fn (std::declval<juce::Thread&>()));
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        device->startJob ([promise, fn] (juce::Thread& thread) { promise->set_value (fn (thread)); });
        return future;
    }

    // Runs fn as the device's job and waits for its result.
    template <typename Fn>
    auto runJob (Fn fn) -> decltype (fn (std::declval<juce::Thread&>()))
    {
        auto future = startJob (fn);
        if (future.wait_for (std::chrono::milliseconds (patientWaitMs)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the job did not end";
            device->signalJobExit();
            device->stopJob();
        }
        return future.get();
    }

    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
    EmulatedSynth synth { model };
    std::unique_ptr<TolvaneDevice> device;
};

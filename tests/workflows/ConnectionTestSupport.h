#pragma once

#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include "core/SupportedModels.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

// Helpers for the connection scenarios: more synthesizers beside the bench's
// own, the states the window shows, and ticks of the connection timer driven
// by hand where a scenario counts them.

inline const ModelDescriptor& tolvaneModel()
{
    static const auto model = getSupportedModels()[0].descriptor;
    return model;
}

inline const ModelDescriptor& luskoModel()
{
    static const auto model = getSupportedModels()[1].descriptor;
    return model;
}

// Synthesizers a scenario plugs in beside the bench's own; each unplugs itself when it goes.
struct ExtraSynths
{
    explicit ExtraSynths (EditorBench& b) : bench (b) {}
    // Not plugged in yet.
    EmulatedSynth& add (const ModelDescriptor& model, int unit)
    {
        synths.push_back (std::make_unique<EmulatedSynth> (model, unit));
        synths.back()->fillWithPresets();
        return *synths.back();
    }

    // Plugged in; a port name other than the model's makes a port no model matches.
    EmulatedSynth& plugIn (const ModelDescriptor& model, int unit, const juce::String& portName = {})
    {
        auto& synth = add (model, unit);
        if (portName.isNotEmpty())
            synth.setPortName (portName);
        bench.ports.plugIn (synth);
        return synth;
    }

    EditorBench& bench;
    std::vector<std::unique_ptr<EmulatedSynth>> synths;
};

inline ConnectionState stateOf (EditorBench& bench)
{
    return EditorTestAccess::connectionState (bench.getEditor());
}

inline bool portsClosed (EditorBench& bench)
{
    return bench.ports.getOpenOutputCount() == 0 && bench.ports.getOpenInputCount() == 0;
}

// Connected, names shown, ports closed: the steady state of a connection.
inline bool settledWithNames (EditorBench& bench)
{
    auto& pane = bench.devicePane();
    return stateOf (bench) == 1 && pane.allSlots.size() == 360 && ! pane.loading && portsClosed (bench);
}

inline bool waitForSettled (EditorBench& bench, const juce::String& what = "the device connected, named and idle")
{
    return bench.waitUntil ([&] { return settledWithNames (bench); }, what);
}

inline bool waitForStatus (EditorBench& bench, const juce::String& text, int timeoutMs = patientWaitMs)
{
    return bench.waitUntil ([&] { return bench.getStatusText() == text; }, "the status \"" + text + "\"", timeoutMs);
}

// The program quits, the world is set up, the program starts again: a tick
// that comes early, while the window is still being built on a slow
// machine, meets the world as the scenario wants it.
inline void restartWith (EditorBench& bench, const std::function<void()>& setUp)
{
    bench.quit();
    setUp();
    bench.start();
}

// The timer stops; the scenario ticks it. The synths answer nothing during a
// tick and everything they were sent after it, so replies land between two
// ticks as they would within 250 ms, however fast or slow the machine.
struct HandTicks
{
    HandTicks (EditorBench& b, std::initializer_list<EmulatedSynth*> others = {}) : bench (b), synths (others)
    {
        synths.push_back (&bench.getSynth());
        bench.getEditor().stopTimer();
    }

    // A scenario that counts ticks from the very first: whatever a tick that
    // came before the timer stopped did is undone. The devices are unplugged
    // for one tick and plugged in again, their records cleared; the program
    // is back in state 0 with no device seen. Inject faults after this.
    void forgetEarlyTicks()
    {
        for (auto* s : synths)
            bench.ports.unplug (*s);
        (*this)();
        for (auto* s : synths)
        {
            s->clearFaults();
            s->clearRecords();
            bench.ports.plugIn (*s);
        }
    }

    void operator() (int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            for (auto* s : synths)
                s->setAnswersHeld (true);
            bench.getEditor().timerCallback();
            for (auto* s : synths)
                s->setAnswersHeld (false);
            for (auto* s : synths)
                s->waitUntilIdle();
        }
    }

    // Ticks until the condition holds, checking it before each tick and
    // after the last; at most maxTicks. A status that one tick sets and the
    // next replaces is seen, which a wait on the running timer may miss.
    bool until (const std::function<bool()>& condition, int maxTicks = 60)
    {
        for (int i = 0; i < maxTicks && ! condition(); ++i)
            (*this)();
        return condition();
    }

    EditorBench& bench;
    std::vector<EmulatedSynth*> synths;
};

#pragma once

#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <functional>
#include <vector>

class ChaosWorld;
class ChaosUser;

// Runs the program after a step's action until it is idle, answering every
// prompt and file chooser it opens with the step's own numbers and driving
// the connection timer by hand.
//
// Idle, precisely: no prompt, menu or file chooser is open; no job runs on
// the editor's device; the connection waits for no reply and no port probe
// runs; every synth has answered all it was sent; a tick of the connection
// timer then changed nothing it supervises; and a message posted after that
// tick has run, so nothing posted before it is still pending.
//
// The timer is ticked only while every synth has answered what it was sent
// (or, while a job runs, every 100 ms): a tick then means what 250 ms of
// quiet means to the program, on a busy machine as on an idle one.
class ChaosSettler
{
public:
    enum class Moment
    {
        jobRunning,
        promptOpen
    };

    ChaosSettler (ChaosWorld& world, ChaosUser& user);

    // The longest a job may go without sending the synths anything: the
    // program waits at most 5 s for an answer before it asks again or gives up.
    static constexpr int jobQuietLimitMs = 25000;
    static constexpr int afterStopLimitMs = 30000;

    // Gives up after `limitMs` of real time, or once a job has gone quiet
    // for longer than the limit above: the program hangs. `during` is
    // offered each moment at which something may happen to the world, until
    // it says it acted.
    //
    // A job of hundreds of slots on a synth that takes 2 s over a message
    // needs many minutes. Where a slow synth took a quarter of the time or
    // more, a job still going at the limit is the device's doing, and the
    // user presses Stop, as one who has waited a minute would; the job then
    // has afterStopLimitMs to end.
    bool settle (const ChaosStep& step, ChaosLicence& licence, const std::function<bool (Moment)>& during,
                 int limitMs = 60000);
    // What keeps the program from being idle, empty when nothing does.
    juce::String whatIsBusy();

    void tick();
    // Ticks while the synths answer, until a tick changes nothing (at most `limit` ticks).
    void tickUntilQuiet (int limit = 40);
    bool synthsIdle();
    // Until a message posted now has run, and so everything posted before it.
    bool postedWorkDone();
    int getTicks() const noexcept { return ticks; }

private:
    void answerPrompt (juce::AlertWindow& prompt, const ChaosStep& step, ChaosLicence& licence);
    void answerChooser (ChaosLicence& licence);
    juce::String connectionSignature();
    juce::uint64 messagesArrived();
    // The time the slow synths take over the messages that reached them since `arrivedBefore` was counted.
    double slowSynthsTimeSince (const std::vector<juce::uint64>& arrivedBefore);
    bool stopAfterWaiting (double waitedMs, const std::vector<juce::uint64>& arrivedAtStart, ChaosLicence& licence);
    std::vector<juce::uint64> arrivedPerSynth();

    ChaosWorld& world;
    ChaosUser& user;
    int ticks = 0;
    int promptsAnswered = 0;
    double jobQuietFor = 0.0; // ms, when a job went past its bound
};

#pragma once

#include <JuceHeader.h>

#include <condition_variable>
#include <mutex>
#include <thread>

// Says which step of a walk the process was at when it ended badly, so that
// the walk's listing and scripts/chaos.sh name the step that did it: a fatal
// signal (a stack run out, an abort, a bad read) prints
//     CRASH (SIGSEGV) at step #12 (rename in library, during: odd entry) of seed 7
// and the process then ends as it would have; a program that does not close
// within its time once the walk is over is reported and ended.
class ChaosCrashReport
{
public:
    explicit ChaosCrashReport (juce::uint64 seed);
    ~ChaosCrashReport();

    // The step under way (-1 before the first) and its kinds, as static texts.
    void at (int step, const char* kind, const char* during);
    // Ends the process with a HANG line that names the step.
    [[noreturn]] static void hang (const char* why);
    // The walk is over and the program closes: a close that takes longer
    // than `limitMs` ends the process with a HANG line.
    void closing (int limitMs);

private:
    static void onSignal (int signal);

    std::mutex lock;
    std::condition_variable wake;
    bool closed = false;
    std::thread watcher;
};

#pragma once

#include <JuceHeader.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// Measures how long the message thread goes without running its loop: a
// timer on the message thread beats every few milliseconds, and the gap
// between two beats is a stall. Time the thread spent ready to run but
// waiting for a processor (a busy machine, not the program) is taken out
// where the system reports it (Linux). The harness's own bookkeeping is not
// the program's time: it runs inside a Pause.
//
// A thread of its own watches the beats too: a message thread that does not
// beat for the hang limit is reported and the process ends, so that a walk
// that hangs still says where.
class StallWatchdog : private juce::Timer
{
public:
    StallWatchdog (int hangLimitMs, std::function<void()> onHang);
    ~StallWatchdog() override;

    // The stalls from now on count for this kind of step.
    void setKind (const juce::String& kind);
    // The longest stall of each kind so far, in milliseconds.
    std::map<juce::String, int> getLongestStalls() const;
    // The longest stall since the last call.
    int takeLongestRecentStall();

    class Pause
    {
    public:
        explicit Pause (StallWatchdog& w) : watchdog (w) { ++watchdog.pauses; }
        ~Pause();

    private:
        StallWatchdog& watchdog;
    };

private:
    void timerCallback() override;
    void beat();
    void watch();
    static juce::int64 nowMs();
    // Nanoseconds this thread has waited, ready to run, for a processor.
    static juce::int64 readyWaitNs();

    std::atomic<juce::int64> lastBeatMs { 0 };
    juce::int64 lastReadyWaitNs = 0;
    std::atomic<int> pauses { 0 };

    mutable std::mutex lock;
    juce::String kind { "start" };
    std::map<juce::String, int> longest;
    int recent = 0;

    const int hangLimitMs;
    std::function<void()> onHang;
    std::atomic<bool> stopping { false };
    std::thread watcher;
};

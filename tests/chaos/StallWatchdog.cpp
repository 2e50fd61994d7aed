/*
 * Measures message-thread stalls and catches hangs with two cooperating clocks. A 5 ms juce::Timer
 * calls beat() on the message thread, which takes the time since the previous beat, subtracts the
 * time the thread spent ready but not scheduled, and records the result under the current kind. A
 * separate watcher thread polls every 50 ms and fires onHang once no beat has happened for
 * hangLimitMs. Both paths are suppressed while any Pause is alive, and the last Pause to end
 * resets the baselines. The mutex guards only kind, longest and recent, while the beat times are
 * atomics.
 */
#include "StallWatchdog.h"

#include <chrono>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/syscall.h>
 #include <unistd.h>
#endif

StallWatchdog::StallWatchdog (int limitMs, std::function<void()> hang)
    : hangLimitMs (limitMs), onHang (std::move (hang))
{
    // Seed both baselines before the timer starts, so the first beat measures from construction
    // instead of from zero.
    lastBeatMs = nowMs();
    lastReadyWaitNs = readyWaitNs();
    startTimer (5);
    // Started last, because the watcher reads lastBeatMs, pauses and hangLimitMs as soon as it
    // runs.
    watcher = std::thread ([this] { watch(); });
}

StallWatchdog::~StallWatchdog()
{
    // Stop the timer first so no beat runs while the watcher is being joined; the join waits up to
    // one 50 ms sleep.
    stopTimer();
    stopping = true;
    watcher.join();
}

StallWatchdog::Pause::~Pause()
{
    // The next gap counts from here.
    if (--watchdog.pauses == 0)
    {
        watchdog.lastBeatMs = nowMs();
        watchdog.lastReadyWaitNs = readyWaitNs();
    }
}

void StallWatchdog::setKind (const juce::String& newKind)
{
    const std::scoped_lock held (lock);
    kind = newKind;
}

std::map<juce::String, int> StallWatchdog::getLongestStalls() const
{
    const std::scoped_lock held (lock);
    return longest;
}

int StallWatchdog::takeLongestRecentStall()
{
    const std::scoped_lock held (lock);
    return std::exchange (recent, 0);
}

void StallWatchdog::timerCallback()
{
    beat();
}

void StallWatchdog::beat()
{
    const auto now = nowMs();
    const auto ready = readyWaitNs();
    // The beat baseline advances even while paused, so a paused stretch is never counted as part
    // of the next gap.
    const auto gap = now - lastBeatMs.exchange (now);
    // Converts the nanosecond growth of the ready wait to milliseconds: with a 30 ms gap and a
    // wait that grew by 12,000,000 ns, waited is 12 and the stall recorded is 18.
    const auto waited = (ready - std::exchange (lastReadyWaitNs, ready)) / 1000000;

    if (pauses > 0)
        return;

    // Clamped at zero, because the millisecond truncations of gap and waited can make the
    // difference slightly negative.
    const auto stall = static_cast<int> (juce::jmax<juce::int64> (0, gap - waited));
    const std::scoped_lock held (lock);
    auto& worst = longest[kind];
    worst = juce::jmax (worst, stall);
    recent = juce::jmax (recent, stall);
}

void StallWatchdog::watch()
{
    while (! stopping)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        // The watcher stops after one report, so onHang runs at most once.
        if (pauses == 0 && nowMs() - lastBeatMs > hangLimitMs)
        {
            if (onHang)
                onHang();
            return;
        }
    }
}

juce::int64 StallWatchdog::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

juce::int64 StallWatchdog::readyWaitNs()
{
#if JUCE_LINUX
    // schedstat: time on a processor, time waiting for one, time slices.
    char path[64];
    // Reads the scheduler statistics of the calling thread's own task, not of the whole process.
    std::snprintf (path, sizeof (path), "/proc/self/task/%ld/schedstat", static_cast<long> (syscall (SYS_gettid)));
    const int fd = ::open (path, O_RDONLY);
    // Any failure to open, read or parse yields 0, and elsewhere than Linux the value is always 0.
    if (fd < 0)
        return 0;
    char text[128] {};
    const auto n = ::read (fd, text, sizeof (text) - 1);
    ::close (fd);
    if (n <= 0)
        return 0;
    long long running = 0, waiting = 0;
    if (std::sscanf (text, "%lld %lld", &running, &waiting) != 2)
        return 0;
    return waiting;
#else
    return 0;
#endif
}

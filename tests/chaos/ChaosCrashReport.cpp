/*
 * Lets a fatal signal or a stalled close name the step a chaos walk was at. The walk calls at()
 * for each step, which stores the step number, kind and phase in atomics; the signal handler reads
 * these and writes one line with no allocation and no stdio, off Windows. The constructor sets the
 * seed and installs the handlers once per process, saving earlier handlers so each signal goes on
 * to them afterwards. closing() starts a watcher thread that waits on the condition variable until
 * the destructor sets `closed`; if time runs out first, hang() prints and ends the process.
 */
#include "ChaosCrashReport.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

namespace
{
// Atomics because the handler reads them on whatever thread faulted, at any moment; -1 stands for
// "no step begun yet".
std::atomic<int> stepUnderWay { -1 };
std::atomic<const char*> kindUnderWay { "" };
std::atomic<const char*> duringUnderWay { "" };
// Set by closing() and cleared by the destructor; it only changes the wording describeStep picks.
std::atomic<bool> programClosing { false };
std::atomic<juce::uint64> seedUnderWay { 0 };

constexpr int watchedSignals[] = { SIGSEGV, SIGABRT, SIGFPE, SIGILL
#if ! JUCE_WINDOWS
                                   , SIGBUS
#endif
};

#if ! JUCE_WINDOWS
// Indexed by signal number, so onSignal can put back exactly what each watched signal had before.
struct sigaction previous[64];
// A handler must still run when the stack has run out.
alignas (16) char alternateStack[1 << 16];
#endif

// Only what a signal handler may call: no allocation, no stdio.
void append (char*& out, const char* end, const char* text)
{
    // Stops at the text's end or the buffer's end, whichever is first; a long text is cut off, and
    // nothing terminates the buffer.
    while (*text != 0 && out < end)
        *out++ = *text++;
}

// Digits are gathered lowest first, then written in reverse: 305 collects '5', '0', '3' and writes
// "305". The do-while makes 0 come out as "0"; 24 places hold any 64-bit value.
void append (char*& out, const char* end, juce::uint64 n)
{
    char digits[24];
    int count = 0;
    do
    {
        digits[count++] = static_cast<char> ('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0 && out < end)
        *out++ = digits[--count];
}

const char* nameOf (int signal)
{
    switch (signal)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
#if ! JUCE_WINDOWS
        case SIGBUS: return "SIGBUS";
#endif
        default: return "a signal";
    }
}

// "... at step #12 of seed 7" or "... while the program closed after step #12 of seed 7".
void describeStep (char*& out, const char* end)
{
    const auto step = stepUnderWay.load();
    if (step < 0)
    {
        // With no step begun, only the seed follows, e.g. " before the first step of seed 7".
        append (out, end, programClosing ? " while the program closed before the first step" : " before the first step");
    }
    else
    {
        append (out, end, programClosing ? " while the program closed after step #" : " at step #");
        append (out, end, static_cast<juce::uint64> (step));
        append (out, end, " (");
        append (out, end, kindUnderWay.load());
        // An empty `during` text leaves out the ", during: ..." part.
        if (*duringUnderWay.load() != 0)
        {
            append (out, end, ", during: ");
            append (out, end, duringUnderWay.load());
        }
        append (out, end, ")");
    }
    append (out, end, " of seed ");
    append (out, end, seedUnderWay.load());
    append (out, end, "\n");
}
} // namespace

void ChaosCrashReport::onSignal (int signal)
{
    // The whole report is built on the stack in 200 bytes; anything longer is cut off.
    char line[200];
    auto* out = line;
    const auto* end = line + sizeof (line);
    append (out, end, "\nCRASH (");
    append (out, end, nameOf (signal));
    append (out, end, ")");
    describeStep (out, end);
#if JUCE_WINDOWS
    std::fwrite (line, 1, static_cast<size_t> (out - line), stdout);
    std::fflush (stdout);
    // On Windows the default action is restored and the signal raised again, so the process ends
    // with that signal.
    std::signal (signal, SIG_DFL);
    std::raise (signal);
#else
    [[maybe_unused]] const auto written = ::write (STDOUT_FILENO, line, static_cast<size_t> (out - line));
    // Whatever handled it before (the default, or a sanitizer's report) takes
    // it from here: a fault comes again once the handler returns, and abort()
    // raises its signal again itself.
    sigaction (signal, &previous[signal], nullptr);
    // The three signals named here come back by themselves once the handler returns; the others
    // are raised again so that the restored handler sees them.
    if (signal != SIGSEGV && signal != SIGBUS && signal != SIGABRT)
        std::raise (signal);
#endif
}

ChaosCrashReport::ChaosCrashReport (juce::uint64 seed)
{
    // Each walk resets the shared state, but the handlers stay installed from the first report
    // made.
    seedUnderWay = seed;
    stepUnderWay = -1;
    programClosing = false;

    static std::once_flag installed;
    std::call_once (installed, []
                    {
#if JUCE_WINDOWS
                        for (const auto s : watchedSignals)
                            std::signal (s, &ChaosCrashReport::onSignal);
#else
                        // The alternate stack is registered here, and SA_ONSTACK makes the handler
                        // run on it.
                        stack_t stack {};
                        stack.ss_sp = alternateStack;
                        stack.ss_size = sizeof (alternateStack);
                        sigaltstack (&stack, nullptr);
                        struct sigaction action {};
                        action.sa_handler = &ChaosCrashReport::onSignal;
                        action.sa_flags = SA_ONSTACK;
                        sigemptyset (&action.sa_mask);
                        for (const auto s : watchedSignals)
                            sigaction (s, &action, &previous[s]);
#endif
                    });
}

ChaosCrashReport::~ChaosCrashReport()
{
    {
        // `closed` is set under the lock so that the watcher's predicate cannot miss it between
        // its check and its wait.
        const std::scoped_lock held (lock);
        closed = true;
    }
    wake.notify_all();
    if (watcher.joinable())
        watcher.join();
    programClosing = false;
}

// The texts are kept as pointers only, so they must outlive the step, as static strings do.
void ChaosCrashReport::at (int step, const char* kind, const char* during)
{
    kindUnderWay = kind;
    duringUnderWay = during;
    stepUnderWay = step;
}

// Its own 300-byte buffer; _Exit skips destructors and atexit work and gives exit status 3.
void ChaosCrashReport::hang (const char* why)
{
    char line[300];
    auto* out = line;
    const auto* end = line + sizeof (line);
    append (out, end, "\nHANG");
    describeStep (out, end);
    // Steps back over describeStep's newline, so the reason lands on the same line, e.g. "HANG ...
    // of seed 7: the program did not close".
    --out; // before the line's end
    append (out, end, ": ");
    append (out, end, why);
    append (out, end, "\n");
    // Buffered walk output is flushed first, so it comes before the HANG line.
    std::fflush (stdout);
    std::fwrite (line, 1, static_cast<size_t> (out - line), stdout);
    std::fflush (stdout);
    std::_Exit (3);
}

void ChaosCrashReport::closing (int limitMs)
{
    programClosing = true;
    // Only the first call starts a watcher; later calls just set the flag.
    if (watcher.joinable())
        return;
    watcher = std::thread ([this, limitMs]
                           {
                               std::unique_lock held (lock);
                               // wait_for with a predicate returns false only when the time ran
                               // out with `closed` still false.
                               if (! wake.wait_for (held, std::chrono::milliseconds (limitMs), [this] { return closed; }))
                                   hang ("the program did not close");
                           });
}

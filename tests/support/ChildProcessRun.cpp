/*
 * Runs a test body in a forked child process and reports how it ended, either as the same user or,
 * when the tests run as root, as "nobody" with no groups. runForked forks and lets the child run a
 * prepare step and then the body, leaving through std::_Exit with 1 if any gtest check failed and
 * 0 otherwise; the parent polls waitpid until the child ends or the deadline passes. dropRoot is
 * the prepare step for the unprivileged run. On Windows the body runs in place.
 */
#include "support/ChildProcessRun.h"

#include <gtest/gtest.h>

#include <cstdio>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <grp.h>
 #include <pwd.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#if ! JUCE_WINDOWS
namespace
{
// Exit code of a child that could not give up root, distinct from the body's 0 and 1.
constexpr int cannotDropRoot = 3;

// Forks, runs `body` in the child and waits for it, at most `timeoutMs`.
int runForked (const std::function<void()>& prepare, const std::function<void()>& body, int timeoutMs)
{
    // Buffered output is flushed before fork, else both processes would print it.
    std::fflush (stdout);
    std::fflush (stderr);
    const auto child = fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        // Nothing of the test process may run on here: no exit handlers, no
        // second report of this test.
        prepare();
        body();
        std::fflush (stdout);
        std::fflush (stderr);
        // std::_Exit skips exit handlers and static destructors; HasFailure sees the checks made
        // in the child.
        std::_Exit (::testing::Test::HasFailure() ? 1 : 0);
    }

    int status = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    for (;;)
    {
        // With WNOHANG, waitpid returns 0 while the child runs, so the loop can check the
        // deadline.
        const auto ended = waitpid (child, &status, WNOHANG);
        if (ended == child)
            break;
        // A waitpid error or a passed deadline kills the child and reaps it, so no zombie is left.
        if (ended < 0 || juce::Time::getMillisecondCounter() > deadline)
        {
            kill (child, SIGKILL);
            waitpid (child, &status, 0);
            ADD_FAILURE() << "the child process did not end within " << timeoutMs << " ms";
            return -1;
        }
        juce::Thread::sleep (5);
    }
    // A child ended by a signal yields -1.
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

void dropRoot()
{
    const auto* nobody = getpwnam ("nobody");
    // 65534 is used when there is no "nobody" entry.
    const auto uid = nobody != nullptr ? nobody->pw_uid : static_cast<uid_t> (65534);
    const auto gid = nobody != nullptr ? nobody->pw_gid : static_cast<gid_t> (65534);
    // Groups and group id are dropped before the user id, since after setuid a non-root process
    // can no longer change them; if setuid (0) then succeeds, root was not given up.
    if (setgroups (0, nullptr) != 0 || setgid (gid) != 0 || setuid (uid) != 0 || setuid (0) == 0)
    {
        std::fprintf (stderr, "could not give up root\n");
        std::_Exit (cannotDropRoot);
    }
}
} // namespace

int runInChildProcess (const std::function<void()>& body, int timeoutMs)
{
    return runForked ([] {}, body, timeoutMs);
}

void runAsUnprivilegedUser (const std::function<void()>& body)
{
    // A user other than root runs the body in place.
    if (geteuid() != 0)
    {
        body();
        return;
    }
    const auto result = runForked (dropRoot, body, 60000);
    EXPECT_NE (result, cannotDropRoot) << "the test could not run without root";
    EXPECT_EQ (result, 0) << "the test's checks as a user without privileges (printed above)";
}
#else
void runAsUnprivilegedUser (const std::function<void()>& body)
{
    body();
}
#endif

#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>
#endif

// Makes writes fail for the object's lifetime, the way a full disk or a
// locked file does, to show what a failed write leaves behind.
#if JUCE_WINDOWS
// Windows has no file-size limit; a read-only file cannot be replaced,
// the other way a rewrite fails after the new file is written.
class FailingWrites
{
public:
    explicit FailingWrites (const juce::File& target) : file (target) { EXPECT_TRUE (file.setReadOnly (true)); }
    ~FailingWrites() { file.setReadOnly (false); }

private:
    juce::File file;
};
#else
// Writes of this process stop at 512 bytes (or the limit given), as on a
// full disk; the target is not used.
class FailingWrites
{
public:
    explicit FailingWrites (const juce::File&, rlim_t limitBytes = 512)
    {
        EXPECT_EQ (getrlimit (RLIMIT_FSIZE, &old), 0);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = limitBytes;
        EXPECT_EQ (setrlimit (RLIMIT_FSIZE, &limited), 0);
    }

    ~FailingWrites()
    {
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, oldHandler);
    }

private:
    rlimit old {};
    void (*oldHandler) (int) = nullptr;
};
#endif

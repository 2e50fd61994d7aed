#pragma once

#include <JuceHeader.h>

#if ! JUCE_WINDOWS
 #include <csignal>
 #include <sys/resource.h>
#endif

#if JUCE_WINDOWS
// Windows has no file-size limit; a read-only preset cannot be replaced,
// the other way a rewrite fails after the new file is written.
class FailingWrites
{
public:
    explicit FailingWrites (const juce::File& target) : file (target) { jassert (file.existsAsFile()); file.setReadOnly (true); }
    ~FailingWrites() { file.setReadOnly (false); }

private:
    juce::File file;
};
#else
// Writes stop at 512 bytes, as on a full disk. The limit is the process's:
// it holds for every thread while the object lives.
class FailingWrites
{
public:
    explicit FailingWrites (const juce::File& = {})
    {
        getrlimit (RLIMIT_FSIZE, &old);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = 512;
        setrlimit (RLIMIT_FSIZE, &limited);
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

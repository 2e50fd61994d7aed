#pragma once

#include <JuceHeader.h>

#if JUCE_LINUX
 #include "core/OpenFileLimit.h"

 #include <cerrno>
 #include <fcntl.h>
 #include <sys/resource.h>

// The process's open-file limit lowered so that the holds a question keeps
// (NameHolder::ofLeavingReserve) have room for a given number of files, and
// the reserve beyond them is left as the program would leave it. The limit
// is the whole process's: it is lowered only for the object's lifetime,
// which a test keeps to the holds and the work it shows done beside them,
// and put back at its end, so that nothing else in the test process starves.
namespace OpenFileRoom
{
inline bool isFree (int descriptor)
{
    return fcntl (descriptor, F_GETFD) == -1 && errno == EBADF;
}

// The descriptors now free below `limit`.
inline juce::int64 countFreeBelow (juce::int64 limit)
{
    juce::int64 free = 0;
    for (juce::int64 fd = 0; fd < limit; ++fd)
        if (isFree (static_cast<int> (fd)))
            ++free;
    return free;
}

// The open descriptors below `limit`.
inline juce::int64 countOpenBelow (juce::int64 limit)
{
    return limit - countFreeBelow (limit);
}

// The soft limit under which question holds, taking the lowest free numbers
// up to the limit less its reserve, find room for exactly `room` files as
// the descriptors are now; 0 when the present limit is lower than that.
inline juce::int64 limitForQuestionRoom (juce::int64 room)
{
    rlimit now {};
    if (getrlimit (RLIMIT_NOFILE, &now) != 0)
        return 0;
    // Less the reserve, a higher limit never leaves fewer numbers to hold.
    for (juce::int64 limit = 1; limit < static_cast<juce::int64> (now.rlim_cur); ++limit)
        if (countFreeBelow (limit - getOpenFileReserve (limit)) >= room)
            return limit;
    return 0;
}

class Lowered
{
public:
    explicit Lowered (juce::int64 limit)
    {
        if (getrlimit (RLIMIT_NOFILE, &before) != 0)
            return;
        auto low = before;
        low.rlim_cur = static_cast<rlim_t> (limit);
        lowered = setrlimit (RLIMIT_NOFILE, &low) == 0;
    }

    ~Lowered() { restore(); }

    bool isLowered() const noexcept { return lowered; }

    void restore()
    {
        if (lowered)
            setrlimit (RLIMIT_NOFILE, &before);
        lowered = false;
    }

private:
    rlimit before {};
    bool lowered = false;

    JUCE_DECLARE_NON_COPYABLE (Lowered)
};
} // namespace OpenFileRoom
#endif

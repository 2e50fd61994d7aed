#include "core/OpenFileLimit.h"

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

void raiseOpenFileLimit()
{
   #if ! JUCE_WINDOWS
    rlimit limit {};
    if (getrlimit (RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    // Refused, the program runs under the limit it had: a file it cannot
    // hold open while it asks about it is left, never taken unasked.
    limit.rlim_cur = limit.rlim_max;
    setrlimit (RLIMIT_NOFILE, &limit);
   #endif
}

juce::int64 getOpenFileReserve (juce::int64 limit)
{
    if (limit <= 0)
        return 0;
    if (limit < 512)
        return limit / 2;
    return juce::jlimit<juce::int64> (256, 4096, limit / 16);
}

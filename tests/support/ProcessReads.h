#pragma once

#include <JuceHeader.h>

// Bytes this process, all its threads, has had read() hand it so far, from
// the disk and the page cache alike: evidence that a file was not read that
// does not depend on how fast anything ran. -1 where the system does not say.
inline juce::int64 countBytesReadByThisProcess()
{
   #if JUCE_LINUX
    const auto io = juce::File ("/proc/self/io").loadFileAsString();
    const auto count = io.fromFirstOccurrenceOf ("rchar:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    if (count.containsOnly ("0123456789") && count.isNotEmpty())
        return count.getLargeIntValue();
   #endif
    return -1;
}

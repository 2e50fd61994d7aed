#pragma once

#include <JuceHeader.h>

// Lets the program hold open as many files as the system lets it: a delete
// holds each file it asks about open until the answer has been compared
// with it, and a user may bin a few thousand presets at once, where the soft
// limit is often 1024 while the hard one is far higher. Called once at
// start-up. Windows has no such limit worth raising.
void raiseOpenFileLimit();

// How many descriptors the holds kept through a question leave free under a
// soft limit of `limit`, for the program's own work meanwhile: a download's
// file, the Bin's own records, the window's fonts, the moves that answer the
// question. Half of a limit below 512; above, a sixteenth of it, 256 at least
// and 4096 at most: the usual limits (1024 unraised, 4096, and 524288 or more
// raised) leave a question 768, 3840 and 520192 files, less those the program
// has open anyway.
juce::int64 getOpenFileReserve (juce::int64 limit);

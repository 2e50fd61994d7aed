#pragma once

#include <JuceHeader.h>

// Replaces the file with one `size` bytes long that begins with `head`; the
// rest is a hole that takes no disk space where the file system has holes
// (most do; where one cannot hold the size, the extension fails). False when
// the file could not be made that long.
bool writeSparseFile (const juce::File& file, const juce::MemoryBlock& head, juce::int64 size);

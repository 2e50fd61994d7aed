#pragma once

#include <JuceHeader.h>

// Two files in one folder whose names differ only in letter case, as a
// folder that tells case apart holds them (Linux folders; on Windows those
// made case-sensitive, as WSL makes its folders).
class LetterCaseTwins
{
public:
    // Writes `bytes` to a new file named `twinName` beside `existing`, whose
    // name differs from it only in letter case, without touching `existing`.
    // On Windows the folder is made case-sensitive first; under Wine, whose
    // own lookups ignore case, the file is put there from the Linux side.
    // False where the folder cannot hold both.
    static bool write (const juce::File& existing, const juce::String& twinName, const juce::MemoryBlock& bytes);
};

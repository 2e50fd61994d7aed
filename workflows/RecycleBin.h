#pragma once

#include <JuceHeader.h>

// Where deleted library files go, so that the user can get them back. The
// real one is the platform's bin; tests install a folder of their own.
class RecycleBin
{
public:
    virtual ~RecycleBin() = default;

    // True when the bin took the file: it is no longer where it was and can
    // be restored from the bin. False when there was no file to take, or the
    // bin could not take it; such a file stays where it is: it is never
    // deleted instead.
    virtual bool moveToBin (const juce::File& file) = 0;

    // The installed bin, else the platform's.
    static RecycleBin& getCurrent();
    // Not owned; nullptr goes back to the platform's. Message thread only.
    static void install (RecycleBin* replacement);
};

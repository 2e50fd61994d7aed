#include "support/SparseFile.h"

bool writeSparseFile (const juce::File& file, const juce::MemoryBlock& head, juce::int64 size)
{
    if (! file.deleteFile())
        return false;

    // Extended by setting its end, not by writing: nothing of the hole is written.
    juce::FileOutputStream out (file);
    return out.openedOk() && out.write (head.getData(), head.getSize()) && out.setPosition (size)
           && out.truncate().wasOk() && file.getSize() == size;
}

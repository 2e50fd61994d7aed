#include "support/TemporaryBin.h"

TemporaryBin::TemporaryBin()
{
    RecycleBin::install (this);
}

TemporaryBin::~TemporaryBin()
{
    RecycleBin::install (nullptr);
}

bool TemporaryBin::moveToBin (const juce::File& file)
{
    // As the platform's bin: a file that is not there cannot be taken.
    if (! file.exists())
        return false;
    if (eachMove != nullptr)
        eachMove (file);
    if (refusing || locked.contains (file))
        return false;

    const auto target = folder.getFile().getNonexistentChildFile (file.getFileNameWithoutExtension(), file.getFileExtension());
    if (! file.moveFileTo (target))
        return false;

    binned.add (file);
    return true;
}

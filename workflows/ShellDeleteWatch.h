#pragma once

// Follows the shell while it deletes one file with "to the bin" asked for,
// and decides two things: whether the delete may go ahead, and whether the
// file reached the bin. The shell falls back to deleting for good, without a
// word, wherever it cannot recycle (a drive whose bin removes files at once,
// a folder that leads to a network share or a removable volume, a file
// larger than the bin takes); such a delete is refused, and only a file the
// shell put into the bin counts as moved.
class ShellDeleteWatch
{
public:
    // Before the delete; willRecycle: the shell will put the item into the bin.
    bool allowDelete (bool willRecycle);

    // After it: whether the shell's delete succeeded and whether it names
    // the item's new place in the bin (it names none for a delete for good).
    void deleted (bool succeeded, bool placedInBin);

    // Once the operation is over: the file is in the bin and no longer where it was.
    bool reachedBin (bool fileStillThere) const;

private:
    bool allowed = false;
    bool refused = false;
    bool inBin = false;
    bool otherOutcome = false;
};

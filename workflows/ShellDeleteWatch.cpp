#include "workflows/ShellDeleteWatch.h"

bool ShellDeleteWatch::allowDelete (bool willRecycle)
{
    // One refusal taints the whole operation: a retry must not slip past it.
    if (! willRecycle)
        refused = true;
    allowed = ! refused;
    return allowed;
}

void ShellDeleteWatch::deleted (bool succeeded, bool placedInBin)
{
    // Only a delete that was asked about and allowed can have put the file
    // into the bin; anything else it reports is some other outcome.
    if (allowed && succeeded && placedInBin)
        inBin = true;
    else
        otherOutcome = true;
}

bool ShellDeleteWatch::reachedBin (bool fileStillThere) const
{
    return inBin && ! otherOutcome && ! refused && ! fileStillThere;
}

#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosSettler.h"
#include "ChaosStep.h"

// The user's library work racing a download: while the synth holds back the
// dump of one of the download's items, the user puts a file under the very
// name that item will write, then the dump comes. Each step races one way:
// - on a name taken from the start: the download asked about that file, and
//   "Overwrite" answered then was for it, not for the user's new one (the
//   user's own rename or save over it is answered "Overwrite" too);
// - on a name free when the job began, which nobody was asked about;
// - on a taken name whose file, once the download's "Overwrite" covers it,
//   is renamed away or deleted before another preset takes the name: the
//   file system may give the new file the old one's number, and the answer
//   is still not for it.
// An answer kept for the job ("Don't ask me anymore") covers the files the
// download found, not the new one: the invariants catch a download that
// replaces it anyway.
class ChaosLibraryRace
{
public:
    explicit ChaosLibraryRace (ChaosContext& c) : ctx (c) {}

    // Before each step.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // Once the download's slots are chosen, before it starts: the synth
    // holds its next dump reply, and, for a race on a taken name where none
    // of their names holds a file, the user has one of them already.
    void beforeDownload (const ChaosStep& step, ChaosLicence& licence);
    // Once a held request has come: the library write, then the reply goes;
    // or, for an item whose name is not the kind the step races on while
    // later items may be, the reply goes and the next is held.
    bool during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence);
    // No reply stays held past its step, whether or not a download asked.
    void endOfStep();

private:
    enum class Race
    {
        takenFromStart,
        freeAtStart,
        takenThenMoved
    };

    // Drawn from the step alone: the download's set-up and the race are made apart.
    // A moved file's number comes back only when the file system hands it
    // out next, so that race comes most often.
    static Race raceOf (const ChaosStep& step)
    {
        const auto n = step.mix (7, 40) % 6;
        return n == 0 ? Race::takenFromStart : n < 3 ? Race::freeAtStart : Race::takenThenMoved;
    }
    // A moved file's number goes to whichever file the folder gets next, so
    // a step races several names that way: each is a new chance.
    static int racesOf (const ChaosStep& step) { return raceOf (step) == Race::takenThenMoved ? 3 : 1; }
    void answerTheDownload (const ChaosStep& step, ChaosLicence& licence);

    ChaosContext& ctx;
    size_t requestsPassed = 0; // the dump requests of the step let through unraced
    int racesRun = 0;
};

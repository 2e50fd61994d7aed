#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosLostMessages.h"
#include "ChaosStep.h"

// A synth switched off behind its USB interface for a while: its ports stay
// listed and take messages, and nothing answers. A spell begins at a step
// drawn from the seed and its stretch of the walk, on the current synth, and
// lasts until the synth has lost a few messages or a few steps have passed.
//
// Meanwhile the user's attempts on it fail, which is right, and are judged
// only for what they must never do: lose, change or write a preset. Once it
// answers again it may owe everything it lost, and its next job is judged as
// strictly as one after a lost answer: every request it answers completes.
class ChaosSilentSpell
{
public:
    ChaosSilentSpell (ChaosContext& c, ChaosLostMessages& l) : ctx (c), lost (l) {}

    // Before the step's faults are armed: a spell begins, or one that has
    // lasted its steps ends.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // After the faults' own end of the step: a spell that ended by itself
    // leaves its synth judged as one that may owe.
    void endOfStep (ChaosLicence& licence);

private:
    void ended (ChaosLicence& licence, const char* how);

    ChaosContext& ctx;
    ChaosLostMessages& lost;
    int synth = -1;
    int stepsLeft = 0;
    int lostBefore = 0;
};

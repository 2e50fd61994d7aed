#pragma once

#include "ChaosContext.h"
#include "ChaosLibraryRace.h"
#include "ChaosLicence.h"
#include "ChaosLostMessages.h"
#include "ChaosStep.h"

// The unlucky world of a chaos walk: synths that come and go, answer late,
// wrongly or not at all, library files changed under the program, a bin that
// refuses. Every change to files goes into the model here, since the harness
// made it.
class ChaosFaults
{
public:
    explicit ChaosFaults (ChaosContext& c) : ctx (c), lost (c), race (c) {}

    void perform (const ChaosStep& step, ChaosLicence& licence);
    // Before the step's action: a stop or an unplug meant to land in a job
    // needs a job that lasts, so the current synth answers slowly in the step.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // What the step's `during` does at this moment; false when not now.
    bool during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence);
    // Ends a refusing bin after its steps; the slow answers no job took are taken back.
    void endOfStep();
    ChaosLostMessages& lostMessages() { return lost; }

private:
    void plugIn (const ChaosStep& step, ChaosLicence& licence);
    void unplug (const ChaosStep& step, ChaosLicence& licence);
    void deviceFault (const ChaosStep& step, ChaosLicence& licence);
    void unsolicited (const ChaosStep& step, ChaosLicence& licence);
    void binRefuses (const ChaosStep& step, ChaosLicence& licence);
    void fileFaultStep (const ChaosStep& step, ChaosLicence& licence);
    // Changes one file of a library folder (the shown one, mostly).
    void fileFault (juce::uint32 r, ChaosLicence& licence);
    // Another program's save of the file the open prompt of a rename, save
    // as or export asks about: deleted and made anew, maybe with its number.
    bool remakeAskedAbout (const ChaosStep& step, ChaosLicence& licence);
    // The synth a fault hits: the current one mostly.
    int pickSynth (juce::uint32 r);

    ChaosContext& ctx;
    ChaosLostMessages lost;
    ChaosLibraryRace race;
    int binRefusingSteps = 0;
    int slowSynth = -1;
    double jobSeenAt = 0.0;
    int jobSeenStep = -1;
};

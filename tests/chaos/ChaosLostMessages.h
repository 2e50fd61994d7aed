#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <array>

// Messages lost, late or unasked in device jobs, and the judgement of the
// jobs they meet.
//
// A job of a step during a lost message, and a job of several stores or
// deletes during nothing (or a full disk, or a library write, which leave
// such a job alone), meets one of these: the answer to its first item's
// last message lost (the store or delete is sent again, the fetch fails);
// or, for several stores or deletes, that answer later than the program
// waits, the answer to its resend later still, and the next item's last
// message refused. So that it lands before a later item of the job, the
// job's first request is held at the synth until the harness has seen the
// job run and how many items it has. A job stopped by the user may lose the
// answer it waits for, which its device then owes for good.
//
// Every job step on the current synth may also lose one device information
// reply (what a job asks before a request while an answer is still owed, in
// this job or since an earlier one) and hear device information nobody asked
// for, out of turn, as its questions or requests arrive. Neither may cost a
// job anything.
//
// A job that met only these, with its synth present, must complete every
// item it reached (so must the next job of a synth that was switched off
// for a while, see ChaosSilentSpell), bar the fetch whose answer was lost (a
// fetch is not asked again) and the request the synth refused; a refused
// request is never reported done. Faults a step armed and its job never reached are taken
// back after the step, so each is judged in its own step.
class ChaosLostMessages
{
public:
    explicit ChaosLostMessages (ChaosContext& c) : ctx (c) {}

    // Before a step: what the current synth may lose or say unasked in it.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // Once the step's job runs: its first request goes on, with what meets it.
    // True when this step is one of those.
    bool jobRunning (const ChaosStep& step, ChaosLicence& licence);
    // After the step: what was reached, and whether anything else came.
    void endOfStep();
    // What the window says of a job that met only these.
    juce::StringArray judge (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status);
    // The synth may owe answers it never gave (it was silent for a while):
    // its next job is judged as one after a loss.
    void noteMayOwe (int i) { mayOwe[static_cast<size_t> (i)] = true; }

private:
    enum class Plan
    {
        none,
        loss,       // one answer lost
        lateAnswer  // an answer and its resend's later than the wait, then a refusal
    };

    int countItems (const ChaosStep& step, const ChaosLicence& licence) const;

    ChaosContext& ctx;
    int synth = -1;
    Plan plan = Plan::none;
    juce::uint8 command = 0;
    bool strict = false;     // the step's job is judged as one that met nothing else
    bool holding = false;    // the job's first request is held until the job is seen
    bool fetches = false;
    bool infoArmed = false;
    std::array<int, ChaosWorld::synthCount> usedBefore {};
    int lostWhileOffBefore = 0;
    bool sole = false;       // no fault but these shaped an answer in the step
    bool reached = false;    // the loss or the late answer came to pass
    bool infoLost = false;   // a device information reply was lost
    bool refused = false;    // the synth refused the request after the late answers
    int usesBeforeRefusal = 0;
    int afterLate = 1;       // the faults armed after the late answers
    int unasked = 0;         // device information sent out of turn in the step
    bool owedBefore = false; // an earlier loss may have left this synth's device owing
    std::array<bool, ChaosWorld::synthCount> mayOwe {};
    juce::String what;
};

#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <array>

// One message or answer lost on the way, at some moment of a device job:
// a store part or its acknowledgement, a delete or its acknowledgement, a
// fetch or a part of its dump. A loss costs the request it hits a wait and
// never fails a later one, so while the synth stays and answers, with no
// other fault armed, every item completes (bar the fetch a lost dump hits,
// which is not asked again) and the status line says so; so do the jobs of
// the steps after it, until another fault comes.
class ChaosLostMessages
{
public:
    explicit ChaosLostMessages (ChaosContext& c) : ctx (c) {}

    // Before a job step: the current synth loses one message or answer.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // After the step: whether the loss was reached, and alone.
    void endOfStep();
    // What the window says of a job that met only this loss.
    juce::StringArray judge (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status);

private:
    ChaosContext& ctx;
    int synth = -1;
    juce::uint8 lostCommand = 0;
    int armed = 0;
    int armedBehind = 0; // faults of the unlucky world armed for the same command       // the faults armed for it, each counted once used
    std::array<int, ChaosWorld::synthCount> usedBefore {};
    bool sole = false;   // no other fault shaped an answer in the step
    bool hit = false;    // the job reached it
    bool dumpLost = false;
    bool infoToo = false;   // the information reply the loss makes the job ask for is lost as well
    int armedBehindInfo = 0;
    int after = -1;      // the synth of a loss judged, while no other fault came since
    juce::String what;
};

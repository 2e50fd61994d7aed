#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <array>

// What kind of device each synth of a walk is: one that answers at once,
// a slow one that takes up to 2.5 s over every message, and ones that answer
// only the first or the last of questions sent back to back; any of them may
// send its information twice. A synth keeps its kind for a stretch of the
// walk, so that the answers lost in its jobs meet it; the kind is drawn from
// the seed and the stretch alone, so that any subset of a walk's steps meets
// the same kinds.
//
// A kind is the device's nature, not a fault: whatever it is, the judges
// hold the program to the same invariants.
class ChaosSynthKinds
{
public:
    explicit ChaosSynthKinds (ChaosContext& c) : ctx (c) {}

    // Before a step: each synth is of the kind its stretch draws.
    void prepare (const ChaosStep& step, ChaosLicence& licence);

private:
    ChaosContext& ctx;
    std::array<juce::uint64, ChaosWorld::synthCount> drawn {}; // 0 until the first step
};

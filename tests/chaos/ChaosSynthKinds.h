#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

#include <array>

// How each synth of a walk takes device information questions sent back to
// back: some devices answer each, some only the first of a burst, some only
// the last. A synth keeps its kind for a stretch of the walk, so that the
// answers lost in its jobs meet it; the kind is drawn from the seed and the
// stretch alone, so that any subset of a walk's steps meets the same kinds.
//
// A kind is the device's nature, not a fault: whatever it is, the judges
// hold the program to the same invariants.
class ChaosSynthKinds
{
public:
    explicit ChaosSynthKinds (ChaosContext& c) : ctx (c) {}

    // Before a step: each synth takes bursts as its stretch draws it.
    void prepare (const ChaosStep& step, ChaosLicence& licence);

private:
    ChaosContext& ctx;
    std::array<juce::uint64, ChaosWorld::synthCount> drawn {}; // 0 until the first step
};

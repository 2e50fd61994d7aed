#pragma once

#include "ChaosConfig.h"

#include <map>

// One seeded walk through the program, as a user and an unlucky world would
// drive it: the world is set up from the seed, the program starts, and each
// step acts, waits until the program is idle and checks every invariant.
// The first broken invariant ends the walk with its step listed.
class ChaosWalk
{
public:
    ChaosWalk (juce::uint64 seed, const ChaosConfig& config);

    // True when every step kept every invariant.
    bool run();

    int getStepsRun() const noexcept { return stepsRun; }
    // The longest stall of the message thread per kind of step, in ms.
    const std::map<juce::String, int>& getStalls() const noexcept { return stalls; }

private:
    void print (const juce::String& line) const;

    const juce::uint64 seed;
    const ChaosConfig& config;
    int stepsRun = 0;
    std::map<juce::String, int> stalls;
};

#pragma once

#include <JuceHeader.h>

#include <vector>

// How a chaos walk is run, from the command line.
struct ChaosConfig
{
    std::vector<juce::uint64> seeds { 1 };
    int steps = 100;
    std::vector<int> only;     // run just these steps of the walk, in this order
    int stallLimitMs = 1000;   // the longest the message thread may stall
    int hangLimitMs = 30000;   // a step that keeps the message thread longer ends the process
    bool quiet = false;        // print only failures and the summary

    static ChaosConfig& get();
};

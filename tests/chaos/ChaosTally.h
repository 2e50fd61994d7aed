#pragma once

#include <JuceHeader.h>

#include <set>

// What one step was seen to do, counted by the judge of changes for the
// checks of what the window says.
struct ChaosTally
{
    int downloadWrites = 0;     // download files created or changed
    int downloadOverwrites = 0; // "Overwrite" answers, which may rewrite a file with the same bytes
    int imports = 0;            // files an import created
    int binned = 0;             // files that went to the bin
    std::set<juce::String> storedSlots;  // "synth:slot" of every completed store
    std::set<juce::String> deletedSlots; // "synth:slot" of every acknowledged delete
    bool deviceMayHaveGivenUp = false;   // faults, a stop or an unplug: the program may count less than was done
    bool severalJobs = false;            // a job taken up again in the step: the summary tells of the last one only
    bool worldChangedFiles = false;
};

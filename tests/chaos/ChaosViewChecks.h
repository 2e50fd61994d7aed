#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"
#include "ChaosTally.h"

// What the window shows once the program is idle, against the world: the
// device pane's rows against the synth's slots, the library pane's rows
// against the shown folder's presets of the current model, and the counts
// in the status line against what the step was seen to do.
class ChaosViewChecks
{
public:
    explicit ChaosViewChecks (ChaosContext& c) : ctx (c) {}

    juce::StringArray check (const ChaosStep& step, const ChaosLicence& licence, const ChaosTally& tally,
                             const juce::String& sentinel);

private:
    void checkDevicePane();
    // Whether the step's action read the shown folder again, as its status line tells.
    static bool readTheFolder (const ChaosStep& step, const juce::String& status);
    void checkLibraryPane (bool folderWasRead);
    void checkStatus (const juce::String& status, const ChaosLicence& licence, const ChaosTally& tally);
    // The slots of one synth stored or deleted this step.
    static int countFor (const std::set<juce::String>& slots);

    ChaosContext& ctx;
    juce::StringArray faults;
};

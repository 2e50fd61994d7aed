#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

// What a user who means to transfer presets sees to first: before most
// transfer steps, a synth is connected (the user's "Disconnect" taken back,
// a synth plugged in, or one picked from the device menu) and its names
// have loaded, and the pane the presets come from shows rows (a filter or a
// category that hides them all is cleared, a library folder with no presets
// left for one that has some) with one of them selected. Without this most
// transfer steps would find no synth or nothing to send, and the faults of
// the device would seldom meet a job. The other steps, and some transfer
// steps, meet the program as the walk left it.
class ChaosReadiness
{
public:
    explicit ChaosReadiness (ChaosContext& c) : ctx (c) {}

    // Before the step's synth is noted and its faults are armed.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // A filter or a category that hides every row of the pane cleared.
    void showRows (PresetPane& pane, ChaosLicence& licence);

private:
    void connect (const ChaosStep& step, ChaosLicence& licence);
    void showLibraryPresets (ChaosLicence& licence);

    ChaosContext& ctx;
};

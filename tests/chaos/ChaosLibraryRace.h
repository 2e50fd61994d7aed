#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosSettler.h"
#include "ChaosStep.h"

// The user's library work racing a download: while the synth holds back the
// dump of the download's first item, the user renames a preset, saves one as,
// or imports one under the very name that download will write, then the dump
// comes. Nobody was asked about that file: the invariants catch a download
// that replaces it anyway.
class ChaosLibraryRace
{
public:
    explicit ChaosLibraryRace (ChaosContext& c) : ctx (c) {}

    // Before a download step: the current synth holds its next dump reply.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // Once the held request has come: the library write, then the reply goes.
    bool during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence);
    // No reply stays held past its step, whether or not a download asked.
    void endOfStep();

private:
    bool rename (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence);
    bool saveAs (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    bool import (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    bool isShown (const juce::File& folder);
    // Until the target is there (the chooser's answer is delivered later).
    bool waitForFile (const juce::File& target);

    ChaosContext& ctx;
};

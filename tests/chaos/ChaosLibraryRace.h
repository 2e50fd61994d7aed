#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosSettler.h"
#include "ChaosStep.h"

// The user's library work racing a download: while the synth holds back the
// dump of one of the download's items, the user renames a preset, saves one
// as, or imports one under the very name that item will write, then the dump
// comes. An item whose name holds a file already is chosen where there is
// one: the download asked about that file, and "Overwrite" answered then was
// for it, not for the user's new one (the user's own rename or save over it
// is answered "Overwrite" too). Nobody was asked about the new file, and an
// answer kept for the job ("Don't ask me anymore") covers the files the
// download found, not this one: the invariants catch a download that
// replaces it anyway.
class ChaosLibraryRace
{
public:
    explicit ChaosLibraryRace (ChaosContext& c) : ctx (c) {}

    // Before each step.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // Once the download's slots are chosen, before it starts: the synth
    // holds its next dump reply, and where none of their names holds a
    // file, the user has one of them already.
    void beforeDownload (const ChaosStep& step, ChaosLicence& licence);
    // Once a held request has come: the library write, then the reply goes;
    // or, for an item of a free name while later items may find one taken,
    // the reply goes and the next is held.
    bool during (const ChaosStep& step, ChaosSettler::Moment moment, ChaosLicence& licence);
    // No reply stays held past its step, whether or not a download asked.
    void endOfStep();

private:
    bool rename (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence);
    bool saveAs (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    bool import (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    bool isShown (const juce::File& folder);
    void answerTheDownload (const ChaosStep& step, ChaosLicence& licence);
    // Answers the prompt about the name taken, as the user who wants the write.
    void answerOverwrite (ChaosLicence& licence);
    // Until the target holds a file other than `was` (the chooser's answer is delivered later).
    bool waitForChange (const juce::File& target, const juce::MemoryBlock& was);
    // Until the target holds the renamed preset, `expected`.
    bool waitForRename (const juce::File& source, const juce::File& target, const juce::MemoryBlock& expected);
    // Closes a rename left open, unchanged; false when it stays open.
    bool closeRename (PresetPane& pane);

    ChaosContext& ctx;
    size_t requestsPassed = 0; // the dump requests of the step let through unraced
    juce::MemoryBlock taken;   // what the target held before the race, empty when it was free
};

#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"

// The user's own library writes under one name while a download awaits the
// dump it will write there: a rename, a save as or an import onto the name,
// and, before them, the file that held it renamed away or deleted by another
// program. Each says whether it took place, and licenses what it did.
class ChaosRaceWrites
{
public:
    // `was`: what the name held as the race began, empty when it was free.
    ChaosRaceWrites (ChaosContext& c, const juce::MemoryBlock& was) : ctx (c), taken (was) {}

    // One of the ways, the step's choice first, until one puts a file under
    // the name; an import never takes a name that is there.
    bool placeOnto (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence);
    // Frees the name of the file there, the one a download's answer was for:
    // renamed in the window, or deleted by another program right before the
    // user's write hands the program its answer (placeOnto). The file system
    // may give its number to the next file made in the folder.
    bool moveAway (const juce::File& target, bool inWindow, ChaosLicence& licence);

    // The file to import under the target's name, made before the name is
    // freed: made after, it would take the freed number itself.
    bool prepareImport (const ChaosStep& step, const juce::File& target);

    bool isShown (const juce::File& folder);

    // The licence's rename that put its file under the name, when that is how it came.
    std::optional<size_t> renameOnto() const { return renamedOnto; }

private:
    bool rename (const ChaosStep& step, const juce::File& target, const juce::String& name, ChaosLicence& licence);
    bool saveAs (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    bool import (const ChaosStep& step, const juce::File& target, ChaosLicence& licence);
    // Renames the target's row to a free name; false when it stayed.
    bool renameAway (int row, const juce::File& target, ChaosLicence& licence);
    // The deletion moveAway left for the last moment, if any; false when the file stayed.
    bool deleteNow (const juce::File& target, ChaosLicence& licence);
    // Answers the prompt about the name taken, as the user who wants the write.
    void answerOverwrite (ChaosLicence& licence);
    // Until the target holds a file other than `was` (the chooser's answer is delivered later).
    bool waitForChange (const juce::File& target, const juce::MemoryBlock& was);
    // Until the target holds the renamed preset, `expected`.
    bool waitForRename (const juce::File& source, const juce::File& target, const juce::MemoryBlock& expected);
    // Opens the row's rename, a rename left open closed first; false when
    // none opened on that file.
    bool openRename (PresetPane& pane, int row, const juce::File& file);
    // Closes a rename left open, unchanged; false when it stays open.
    bool closeRename (PresetPane& pane);

    ChaosContext& ctx;
    juce::MemoryBlock taken;
    juce::File movedTo; // the file renamed away, which is no other preset to put under the name
    juce::File picked;  // the file to import, once made
    bool deleteArmed = false;
    std::optional<size_t> renamedOnto;
};

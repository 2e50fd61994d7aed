#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosModel.h"
#include "ChaosStep.h"

#include <functional>

// Entries of a library folder that are no preset file of their own, under
// names the program is about to write: a link whose target is gone (a preset
// on a drive that is not mounted), a link to a preset, a folder named like a
// preset, and a read-only preset. A write in the place of any of them asks
// first or ends in one clear error: it never loops, never crashes, never
// replaces one unasked and never changes the file a link leads to. A
// read-only preset renames as any other and keeps its mode.
class ChaosOddEntries
{
public:
    explicit ChaosOddEntries (ChaosContext& c) : ctx (c) {}

    // Before the step's action: the world's own step, or, for a step whose
    // action has no hook below, one odd entry at random.
    void prepare (const ChaosStep& step, ChaosLicence& licence);
    // When the step's `during` is an odd entry, one under the name its action is about to write.
    void beforeDownload (const ChaosStep& step, ChaosLicence& licence);
    void beforeRename (const ChaosStep& step, const juce::File& source, const juce::String& name, ChaosLicence& licence);
    // Save as, export and import, once the licence names the file the chooser's answer will write.
    void beforeChooser (const ChaosStep& step, ChaosLicence& licence);

    // What became of one folder's links in the step.
    juce::StringArray judgeFolder (const juce::File& folder, const ChaosModel::Folder& before, const ChaosModel::Folder& after,
                                   const std::function<bool (const juce::File&)>& mayReplace);
    // A link that still leads where it did: what it shows may change with its target, and is no write to it.
    static bool isSameLink (const juce::String& name, const ChaosModel::Folder& before, const ChaosModel::Folder& after);
    // A read-only preset that could not be renamed to a free name.
    juce::StringArray judgeStatus (const ChaosStep& step, const ChaosLicence& licence, const juce::String& status);

private:
    enum class Odd
    {
        brokenLink,
        link,
        folder,
        readOnly
    };

    void placeAnywhere (const ChaosStep& step, ChaosLicence& licence);
    void put (const juce::File& file, Odd odd, juce::uint32 r, ChaosLicence& licence, juce::File linkTo = {});
    // A preset of the folder to link to, other than `except`; none when there is none.
    juce::File presetIn (const juce::File& folder, juce::uint32 r, const juce::File& except);
    // The file a download of this device row writes.
    juce::File downloadFile (const juce::File& folder, int row, bool prefix);
    static Odd oddOf (juce::uint32 r);

    ChaosContext& ctx;
};

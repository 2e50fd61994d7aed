#pragma once

#include "ChaosContext.h"
#include "ChaosLicence.h"
#include "ChaosStep.h"
#include "ChaosTally.h"

#include <deque>

// Looks at what changed in the world during a step (files on disk, the
// synths' slots), judges each change against the step's licence, and then
// takes the world as it is into the model. A change no licence covers is a
// fault: a file lost, changed or cut short, a slot written that nobody
// agreed to, a temporary file left behind.
class ChaosChangeJudge
{
public:
    explicit ChaosChangeJudge (ChaosContext& c) : ctx (c) {}

    // The faults found, one sentence each.
    juce::StringArray judge (const ChaosStep& step, ChaosLicence& licence, ChaosTally& tally);

private:
    void addResumedGrants (ChaosLicence& licence, ChaosTally& tally);
    void readAnswers (ChaosLicence& licence, ChaosTally& tally);
    void judgeFolder (const juce::File& folder, ChaosLicence& licence, ChaosTally& tally);
    void judgeBin (ChaosLicence& licence, ChaosTally& tally);
    void judgeSynth (int i, const ChaosStep& step, ChaosLicence& licence, ChaosTally& tally);

    bool explainsNewContent (const juce::File& file, const juce::MemoryBlock& bytes, bool replacing, ChaosLicence& licence,
                             ChaosTally& tally);
    // The granted slots whose preset these bytes are.
    juce::Array<int> downloadedSlots (const ChaosLicence::DownloadGrant& grant, const juce::MemoryBlock& bytes);
    bool isNamedAfter (const juce::File& file, int synth, int slot, const juce::MemoryBlock& bytes);
    bool isRenameOf (const juce::MemoryBlock& source, const juce::MemoryBlock& bytes, juce::String name);
    // A rename's new file replaced by a download on an "Overwrite" for that name.
    bool renamedThenOverwritten (const ChaosLicence::LibraryRename& rename, const ChaosLicence& licence);
    // What a race's rename moved (its bytes) was a download's, written over
    // its source on an "Overwrite" given for the file the model knows there.
    bool downloadedBeforeRenamed (const ChaosLicence::LibraryRename& rename, const ChaosLicence& licence);
    // Whether a download in that folder was told "Overwrite" for the file
    // under this name by one of the answers from..to (indices).
    bool overwriteAnswered (const juce::File& file, size_t from, size_t to, const ChaosLicence& licence);
    // Whether the step had the user's word to put a file in place of whatever is under this name.
    bool mayReplace (const juce::File& file, const ChaosLicence& licence);
    // Whether a file put under this name during the step was asked about
    // since it came: the answers before it were for the file there then.
    bool askedSinceItCame (const juce::File& file, const ChaosLicence& licence);
    bool isExportedBank (const juce::MemoryBlock& bytes, const ChaosLicence& licence);
    juce::MemoryBlock modelBytes (const juce::File& file);

    ChaosContext& ctx;
    juce::StringArray faults;
    // Library files removed this step, for the bin's and the rename's
    // account, and the files new in the bin; a link with the path it holds,
    // since what it shows goes with its target.
    struct Entry
    {
        juce::File file;
        juce::MemoryBlock bytes;
        juce::String link;
    };
    std::vector<Entry> removed;
    std::vector<Entry> newInBin;
    std::vector<ChaosLicence::DownloadGrant> downloads;
    std::vector<ChaosLicence::UploadGrant> uploads;
    // Earlier transfers, which an offer to resume may take up again.
    std::deque<ChaosLicence::DownloadGrant> pastDownloads;
    std::deque<ChaosLicence::UploadGrant> pastUploads;
};

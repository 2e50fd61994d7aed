#pragma once

#include <JuceHeader.h>

#include <optional>
#include <utility>
#include <vector>

// What one step allows to change, written by the step's action as it goes
// and by the answers given to the prompts on the way. The invariants judge
// every change seen in the world against it: a change that no licence
// covers is a fault, whatever the program says about it.
struct ChaosLicence
{
    struct Answer
    {
        juce::String title, message, button;
        bool ticked = false;
        bool forLibraryWrite = false; // the prompt of the user's own rename or save, not a download's
    };

    // An upload the program may carry out: what it may store, on which synth.
    struct UploadGrant
    {
        int synth = -1;
        std::vector<juce::MemoryBlock> contents; // the selected files that hold presets, normalised
        juce::Array<juce::File> files;           // and their files, which may change under the program
        bool overwriteAgreed = false;            // "Overwrite" answered for it
    };

    // A download the program may carry out: from which synth, which slots, into which folder.
    struct DownloadGrant
    {
        int synth = -1;
        juce::Array<int> slots;
        juce::File folder;
        bool overwriteAll = false;          // "Overwrite" with "Don't ask me anymore"
        juce::StringArray overwriteNames;   // files answered "Overwrite" one by one
        juce::StringArray keptNotFor;       // names whose file came after the kept answer: it covers what the download found

        bool mayOverwrite (const juce::String& name) const
        {
            return (overwriteAll && ! keptNotFor.contains (name)) || overwriteNames.contains (name);
        }
    };

    // A rename to whatever name the editor held when it was committed.
    static inline const juce::String anyName { "\x01any" };

    // The synth current when the step began, -1 for none.
    int synth = -1;
    // The step's job was still going after the step's time, mostly spent by
    // a slow synth, and the user pressed Stop.
    bool stoppedAfterWaiting = false;

    std::optional<UploadGrant> upload;
    std::optional<DownloadGrant> download;

    // Renames the step may commit (an open rename and the step's own), each
    // to a name or to anyName.
    struct LibraryRename
    {
        juce::File source;
        juce::String name;
        // What the source held as the rename began, where the model has not
        // known it since the step began (a file the step itself put there).
        juce::MemoryBlock bytes = {};
        // A rename the user left open, which the step may commit on the way.
        bool leftOpen = false;
        // A rename that put its file under a name a download awaited, as
        // replacedMeanwhile[*came]: the answers about that name from then
        // until its next replacement were for this file.
        std::optional<size_t> came = {};
    };
    struct DeviceRename
    {
        int slot = -1;
        juce::String name;
        bool leftOpen = false;
    };
    std::vector<LibraryRename> libraryRenames;
    std::vector<DeviceRename> deviceRenames;

    // Device deletes, by slot on the step's synth.
    juce::Array<int> deleteSlots;

    // Library files.
    juce::Array<juce::File> binCandidates;
    juce::File saveSource, saveTarget;
    juce::File importFolder;
    juce::Array<juce::File> importPicked;
    juce::Array<juce::File> exportSources; // in library order
    juce::File exportTarget;

    // What the step's file chooser answers, when it opens one.
    std::optional<juce::Array<juce::File>> chooserAnswer;
    // Files a chooser was answered with by their own name: the chooser asked
    // before it let an existing one be chosen.
    juce::Array<juce::File> chooserAsked;

    // A file put under a name during the step (by the user while a download
    // awaited its dump, or by another program while a prompt asked about the
    // name): the answers before the first `answersBefore`, for this name or
    // kept for the job, were for what was there before, and do not cover it.
    struct Replaced
    {
        juce::String name;
        size_t answersBefore = 0;
    };
    std::vector<Replaced> replacedMeanwhile;
    // Files the user's rename was seen to take away while a download awaited
    // its dump: a file under one of these names afterwards is a new file, and
    // the old one must be accounted for as renamed.
    juce::Array<juce::File> freedMeanwhile;
    // What another program deleted during the step, as it was then: a file
    // the step put there (a rename's new file) went with it.
    struct Deleted
    {
        juce::File file;
        juce::MemoryBlock bytes;
    };
    std::vector<Deleted> deletedByOthers;

    std::vector<Answer> answers;
    juce::StringArray events;

    // Whether the answer at this index was given for the file under its
    // name now, not for one that was there before.
    bool isForTheFileThere (const juce::String& name, size_t index) const
    {
        for (const auto& r : replacedMeanwhile)
            if (r.name == name && index < r.answersBefore)
                return false;
        return true;
    }

    // The answers, by index, given while the file that came as
    // replacedMeanwhile[came] held its name: up to the name's next
    // replacement, which the answers after it were for.
    std::pair<size_t, size_t> answersWhileThere (size_t came) const
    {
        const auto& r = replacedMeanwhile[came];
        for (auto k = came + 1; k < replacedMeanwhile.size(); ++k)
            if (replacedMeanwhile[k].name == r.name)
                return { r.answersBefore, replacedMeanwhile[k].answersBefore };
        return { r.answersBefore, answers.size() };
    }

    // The answers given while `name` held the file it held as
    // replacedMeanwhile[at] came elsewhere: since the name's last
    // replacement before then, or since the step began.
    std::pair<size_t, size_t> answersBeforeThat (const juce::String& name, size_t at) const
    {
        size_t from = 0;
        for (size_t k = 0; k < at; ++k)
            if (replacedMeanwhile[k].name == name)
                from = replacedMeanwhile[k].answersBefore;
        return { from, replacedMeanwhile[at].answersBefore };
    }

    bool answered (const juce::String& title, const juce::String& button) const
    {
        for (const auto& a : answers)
            if (a.title == title && a.button == button)
                return true;
        return false;
    }
};

#pragma once

#include "core/NameHolder.h"

#include <JuceHeader.h>

#include <optional>
#include <vector>

class MidiDevice;

class PelmoraAudioProcessorEditor;

// Device presets into ".syx" files of a library folder: one job on the
// device's worker thread that fetches one slot's dump at a time, asks before
// it touches an existing file, and reports each saved file, the progress and
// the outcome through posted closures.
//
// Each file is written beside its target and moved into place only once the
// whole dump has arrived and every byte is written (PresetFileWriter): a
// missing dump, a failed write or a stop leaves no new file and the old one
// whole, and never counts as saved.
//
// The names come from the device's name list, which may be older than a
// dump: a slot that holds another preset by the time its dump arrives gives
// the file that preset's name, and a resumed download takes the names the
// device lists when it is taken up again, leaving out the slots now free.
//
// The overwrite prompt answers through the editor's overwriteAnswer members
// and overwriteAnswerEvent. Each prompt carries an id; the job publishes the
// id it waits for in overwritePromptAwaited, and an answer with another id
// (a prompt left open by a job that has ended) is dropped unheard.
class DownloadWorkflow
{
public:
    explicit DownloadWorkflow (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // What a job holds: its own copies of the items and where they go.
    struct Job
    {
        PelmoraAudioProcessorEditor* editor = nullptr;
        juce::Array<juce::String> names;
        juce::Array<int> slots; // same order and count as names
        juce::File folder;
        bool addSlotNumPrefix = false;
        juce::String deviceKey; // of currentDevice when the job was built
        juce::uint8 modelId = 0; // the model of the presets it saves
    };

    // How a job ended. At most one of cancelled, interrupted, stopped and an
    // error text holds; unfinished items (the current one included) only
    // after a stop or an interruption.
    struct Outcome
    {
        int saved = 0;
        bool cancelled = false;
        bool interrupted = false;
        bool stopped = false;
        juce::String errorText;
        juce::String deviceKey;
        juce::Array<juce::String> unfinishedNames;
        juce::Array<int> unfinishedSlots;
        juce::File folder;
        bool addSlotNumPrefix = false;
    };

    // "DOWNLOAD", or device rows dropped on the library pane: the selected
    // device presets into the shown folder, once a transfer may start.
    void doDownload();
    void runDownload (juce::Array<juce::String> names, juce::Array<int> slots, juce::File folder, bool addSlotNumPrefix);
    // The resume function of an interrupted download.
    void resumeDownload (juce::Array<juce::String> names, juce::Array<int> slots, juce::File folder, bool addSlotNumPrefix);
    // Worker thread.
    static void downloadPresetsJob (const Job& job, juce::Thread& thread);

    // "005_Pad One.syx" with the prefix, "Pad One.syx" without; never a name
    // that Windows reserves for a device.
    static juce::String makeFileName (const juce::String& presetName, int slot, bool addSlotNumPrefix);

    void showOverwriteWarning (const juce::String& fileName, int itemsLeft, int promptId);
    void onOverwriteAnswer (int result, bool dontAsk, int promptId);
    // The file joins the library pane only while it shows that folder and
    // presets of that model: a post that runs after a switch to the other
    // model is not one of its presets.
    void onPresetDownloaded (const juce::File& file, const juce::String& name, juce::uint8 modelId);
    void finishDownload (const Outcome& outcome);

private:
    enum class Wait
    {
        answered,
        stopped,
        interrupted
    };
    // Worker thread: posts the prompt and waits, in 200 ms slices, for its
    // answer, the exit flag or the device going away.
    static Wait awaitOverwriteAnswer (const Job& job, MidiDevice& device, juce::Thread& thread, const juce::String& fileName,
                                      int itemsLeft, int& answer, bool& dontAsk);
    // The file for a preset of that name, asked about when anything holds
    // the name (a link to nowhere too) and no answer is remembered. A kept
    // "Overwrite" never answers for a file that took the name since the job
    // last looked (takenMeanwhile): that one is asked about. None when the
    // job ends here; outcome and unfinished then say why.
    struct Target
    {
        juce::File file;
        // What "Overwrite" was answered for, now or for the rest of the job:
        // the entry under the name when the job looked. Only that one is
        // replaced; without it, a file found there at the write was never
        // asked about.
        std::optional<NameHolder> replaceable;
    };
    static std::optional<Target> chooseTarget (const Job& job, MidiDevice& device, juce::Thread& thread,
                                               const juce::String& name, int index, std::optional<int>& rememberedAnswer,
                                               Outcome& outcome, int& unfinished, bool takenMeanwhile = false);
    // Writes the dump to the target. A name taken since it was chosen is
    // asked about (or answered by a kept "Keep both") before anything is
    // replaced. False when the job ends here; outcome and unfinished then say why.
    static bool writeDump (const Job& job, MidiDevice& device, juce::Thread& thread, const std::vector<std::vector<juce::uint8>>& parts,
                           const juce::String& name, int index, Target& target, std::optional<int>& rememberedAnswer,
                           Outcome& outcome, int& unfinished);
    static void postCompletion (const Job& job, Outcome outcome, int unfinished);
    void storeResume (const Outcome& outcome);

    PelmoraAudioProcessorEditor& editor;
};

#include "workflows/DownloadWorkflow.h"

#include "core/PresetFile.h"
#include "core/PresetFileWriter.h"
#include "ui/ThemePalette.h"
#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/TransferJobs.h"

#include <optional>

namespace
{
constexpr int answerCancel = 0;
constexpr int answerOverwrite = 1;
constexpr int answerKeepBoth = 2;
constexpr int answerWaitSliceMs = 200;

// Prompt ids are never 0, which stands for "no prompt awaited".
std::atomic<int> lastOverwritePromptId { 0 };

// A listed name as the dump's name field gives it back: the first run of
// printable characters, blanks trimmed. The list keeps what the dump's name
// drops (leading control bytes, Latin-1 letters, trailing blanks).
juce::String printableRun (const juce::String& name)
{
    const auto printable = [] (juce::juce_wchar c) { return c >= 0x20 && c <= 0x7e; };
    int start = 0;
    while (start < name.length() && ! printable (name[start]))
        ++start;
    int end = start;
    while (end < name.length() && printable (name[end]))
        ++end;
    return name.substring (start, end).trim();
}

// The name the dump itself carries; empty for a preset without one.
juce::String nameOfDump (const ModelDescriptor& model, const MidiDevice::Dump& parts)
{
    const auto& first = parts.front();
    return readDumpName (model, first.data(), first.size()).value_or (juce::String());
}
} // namespace

void DownloadWorkflow::doDownload()
{
    if (! TransferJobs (editor).canStartTransfer())
        return;

    const juce::File folder (editor.libraryPane.currentFolder);
    if (editor.libraryPane.currentFolder.isEmpty() || ! folder.isDirectory())
    {
        editor.setStatusText ("Choose an available library folder before downloading");
        return;
    }

    const auto selected = editor.devicePane.getSelectedSlots();
    juce::Array<juce::String> names;
    juce::Array<int> slots;
    for (const auto& entry : editor.devicePane.allSlots)
    {
        if (entry.isUsed() && selected.contains (entry.slot))
        {
            slots.add (entry.slot);
            names.add (entry.name.trimEnd());
        }
    }

    if (slots.isEmpty())
    {
        editor.setStatusText ("Select device presets to download");
        return;
    }

    runDownload (names, slots, folder, editor.processorRef.addSlotNumPrefix);
}

void DownloadWorkflow::runDownload (juce::Array<juce::String> names, juce::Array<int> slots, juce::File folder,
                                    bool addSlotNumPrefix)
{
    Job job { &editor, std::move (names), std::move (slots), std::move (folder), addSlotNumPrefix,
              editor.currentDevice.deviceKey, editor.currentDevice.modelId };

    // No running text of its own: the progress text shows that it runs.
    TransferJobs (editor).runTransferJob ([job = std::move (job)] (juce::Thread& thread) { downloadPresetsJob (job, thread); });
    editor.updateControls();
}

void DownloadWorkflow::resumeDownload (juce::Array<juce::String> names, juce::Array<int> slots, juce::File folder,
                                      bool addSlotNumPrefix)
{
    // The device's names were loaded again since the download was cut off:
    // a slot now free has nothing to save, and the others are named as the
    // device lists them now, as a new download would name them.
    const auto& table = editor.devicePane.allSlots;
    if (table.size() == editor.currentDevice.slotCount)
    {
        names.clearQuick();
        for (int i = slots.size(); --i >= 0;)
        {
            const auto slot = slots[i];
            if (slot >= 1 && slot <= table.size() && table.getReference (slot - 1).isUsed())
                names.insert (0, table.getReference (slot - 1).name.trimEnd());
            else
                slots.remove (i);
        }
    }

    runDownload (std::move (names), std::move (slots), std::move (folder), addSlotNumPrefix);
}

juce::String DownloadWorkflow::makeFileName (const juce::String& presetName, int slot, bool addSlotNumPrefix)
{
    const auto prefix = addSlotNumPrefix ? juce::String::formatted ("%03d_", slot) : juce::String();
    return prefix + makeLegalPresetFileName (presetName) + ".syx";
}

void DownloadWorkflow::downloadPresetsJob (const Job& job, juce::Thread& thread)
{
    auto& device = *job.editor->device;
    TransferJobs transfers (*job.editor);
    const auto total = job.names.size();

    Outcome outcome;
    int unfinished = 0;
    std::optional<int> rememberedAnswer;

    transfers.postProgress (0, total);

    for (int i = 0; i < total; ++i)
    {
        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            unfinished = total - i;
            break;
        }
        if (! device.isConnected())
        {
            outcome.interrupted = true;
            unfinished = total - i;
            break;
        }

        auto name = job.names[i];
        auto target = chooseTarget (job, device, thread, name, i, rememberedAnswer, outcome, unfinished);
        if (! target.has_value())
            break;

        // Opened before the request, so that a target that cannot be written
        // costs the device nothing.
        if (! PresetFileWriter (target->file).isOpen())
        {
            outcome.errorText = "Failed to open output file: " + target->file.getFullPathName();
            break;
        }

        const auto parts = device.requestPresetDump (job.slots[i], thread);
        if (parts.empty())
        {
            // An empty result says nothing about why: the flags do.
            const auto disconnected = ! device.isConnected();
            if (disconnected || thread.threadShouldExit())
            {
                outcome.interrupted = disconnected;
                outcome.stopped = ! disconnected;
                unfinished = total - i;
            }
            else
            {
                outcome.errorText = "Failed to receive preset: " + name;
            }
            break;
        }

        // A dump that arrived after a stop is not written.
        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            unfinished = total - i;
            break;
        }

        // The slot holds another preset than the list said: the file is named
        // after the preset that arrived, never after the one that was there.
        if (const auto dumpName = nameOfDump (device.getDescriptor(), parts); dumpName != printableRun (name))
        {
            name = dumpName;
            if (job.folder.getChildFile (makeFileName (name, job.slots[i], job.addSlotNumPrefix)) != target->file)
            {
                target = chooseTarget (job, device, thread, name, i, rememberedAnswer, outcome, unfinished);
                if (! target.has_value())
                    break;
            }
        }

        if (! writeDump (job, device, thread, parts, name, i, *target, rememberedAnswer, outcome, unfinished))
            break;
        ++outcome.saved;
        // One post per saved file: its row and text before its progress.
        TransferJobs (*job.editor).post ([file = target->file, name, modelId = job.modelId, done = i + 1, total] (PelmoraAudioProcessorEditor& e)
                                         {
                                             DownloadWorkflow (e).onPresetDownloaded (file, name, modelId);
                                             e.statusBar.setProgressText (TransferJobs::formatProgress (done, total));
                                         });
    }

    postCompletion (job, std::move (outcome), unfinished);
}

std::optional<DownloadWorkflow::Target> DownloadWorkflow::chooseTarget (const Job& job, MidiDevice& device, juce::Thread& thread,
                                                                        const juce::String& name, int index,
                                                                        std::optional<int>& rememberedAnswer, Outcome& outcome,
                                                                        int& unfinished, bool takenMeanwhile)
{
    const auto total = job.names.size();
    Target target { job.folder.getChildFile (makeFileName (name, job.slots[index], job.addSlotNumPrefix)), std::nullopt };
    // Taken is what the write finds taken: a link is not followed, so one
    // whose target is gone is asked about as a file. A folder of that name
    // (or a link to one) is not asked about; the write then fails.
    const auto holder = NameHolder::of (target.file);
    if (! holder.isTaken() || target.file.isDirectory())
        return target;

    // A kept "Overwrite" covers the files found where the job looked, never
    // one that took the name since; a kept "Keep both" replaces nothing.
    const auto keptAnswerHolds = rememberedAnswer.has_value() && (! takenMeanwhile || *rememberedAnswer == answerKeepBoth);
    int answer = answerOverwrite;
    if (keptAnswerHolds)
    {
        answer = *rememberedAnswer;
    }
    else
    {
        bool dontAsk = false;
        const auto wait = awaitOverwriteAnswer (job, device, thread, target.file.getFileName(), total - index, answer, dontAsk);
        if (wait != Wait::answered)
        {
            outcome.stopped = wait == Wait::stopped;
            outcome.interrupted = wait == Wait::interrupted;
            unfinished = total - index;
            return std::nullopt;
        }
        if (dontAsk)
            rememberedAnswer = answer;
    }

    if (answer == answerCancel)
    {
        outcome.cancelled = true;
        return std::nullopt;
    }
    if (answer == answerKeepBoth)
    {
        const auto sibling = NameHolder::findFreeSibling (target.file);
        if (! sibling.has_value())
        {
            outcome.errorText = "Failed to open output file: " + target.file.getFullPathName();
            return std::nullopt;
        }
        target.file = *sibling;
    }
    else
    {
        target.replaceable = holder;
    }
    return target;
}

bool DownloadWorkflow::writeDump (const Job& job, MidiDevice& device, juce::Thread& thread,
                                  const std::vector<std::vector<juce::uint8>>& parts, const juce::String& name, int index,
                                  Target& target, std::optional<int>& rememberedAnswer, Outcome& outcome, int& unfinished)
{
    // The library stays usable while the dump is awaited: a file the user
    // put under the name meanwhile was not asked about and is never replaced
    // unasked. Each pass follows a name taken since the last one; a file
    // system that answers "taken" for ever ends the item rather than the job
    // waiting on it.
    constexpr int maxPasses = 100;
    for (int pass = 0; pass < maxPasses; ++pass)
    {
        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            unfinished = job.names.size() - index;
            return false;
        }

        PresetFileWriter writer (target.file);
        if (target.replaceable.has_value())
            writer.replaceOnly (*target.replaceable);
        else
            writer.setPlacement (PresetFileWriter::Placement::keepExisting);
        if (! writer.isOpen())
        {
            outcome.errorText = "Failed to open output file: " + target.file.getFullPathName();
            return false;
        }

        // A new file left incomplete by a crash is no valid preset, and the
        // device still holds it; only a replaced file must reach the disk
        // before it takes the old one's place.
        if (writer.commit (parts, PresetFileWriter::Sync::whenReplacing))
            return true;
        if (! writer.wasNameTaken())
        {
            outcome.errorText = "Failed to write output file: " + target.file.getFullPathName();
            return false;
        }

        // Taken since it was chosen: asked about now, as if it had been there
        // at the start. "Keep both" given earlier for this name still holds:
        // the next free sibling, unasked.
        const auto primary = job.folder.getChildFile (makeFileName (name, job.slots[index], job.addSlotNumPrefix));
        if (target.file != primary && ! target.replaceable.has_value())
        {
            const auto sibling = NameHolder::findFreeSibling (primary);
            if (! sibling.has_value())
            {
                outcome.errorText = "Failed to open output file: " + target.file.getFullPathName();
                return false;
            }
            target.file = *sibling;
            continue;
        }
        auto chosen = chooseTarget (job, device, thread, name, index, rememberedAnswer, outcome, unfinished, true);
        if (! chosen.has_value())
            return false;
        target = *chosen;
    }

    outcome.errorText = "Failed to write output file: " + target.file.getFullPathName();
    return false;
}

DownloadWorkflow::Wait DownloadWorkflow::awaitOverwriteAnswer (const Job& job, MidiDevice& device, juce::Thread& thread,
                                                               const juce::String& fileName, int itemsLeft, int& answer,
                                                               bool& dontAsk)
{
    auto& editor = *job.editor;
    const auto promptId = ++lastOverwritePromptId;

    // Published before the reset: from here on only this prompt's answer signals.
    editor.overwritePromptAwaited = promptId;
    editor.overwriteAnswerEvent.reset();

    TransferJobs (editor).post ([fileName, itemsLeft, promptId] (PelmoraAudioProcessorEditor& e)
                                { DownloadWorkflow (e).showOverwriteWarning (fileName, itemsLeft, promptId); });

    auto result = Wait::answered;
    for (;;)
    {
        const auto signalled = editor.overwriteAnswerEvent.wait (answerWaitSliceMs);
        // Tested first: stopTransferJob signals the event too.
        if (thread.threadShouldExit())
        {
            result = Wait::stopped;
            break;
        }
        if (signalled)
        {
            answer = editor.overwriteAnswer;
            dontAsk = editor.overwriteDontAsk;
            break;
        }
        if (! device.isConnected())
        {
            result = Wait::interrupted;
            break;
        }
    }

    editor.overwritePromptAwaited = 0;
    return result;
}

void DownloadWorkflow::postCompletion (const Job& job, Outcome outcome, int unfinished)
{
    const auto total = job.names.size();
    for (int i = total - unfinished; i < total; ++i)
    {
        outcome.unfinishedNames.add (job.names[i]);
        outcome.unfinishedSlots.add (job.slots[i]);
    }
    outcome.deviceKey = job.deviceKey;
    outcome.folder = job.folder;
    outcome.addSlotNumPrefix = job.addSlotNumPrefix;

    TransferJobs (*job.editor).post ([outcome = std::move (outcome)] (PelmoraAudioProcessorEditor& e)
                                     { DownloadWorkflow (e).finishDownload (outcome); });
}

void DownloadWorkflow::showOverwriteWarning (const juce::String& fileName, int itemsLeft, int promptId)
{
    auto* prompt = EditorPrompt::create (editor, "File already exists", "\"" + fileName + "\" already exists in the library folder");

    // Shared with the callback, which reads it as the window closes.
    std::shared_ptr<juce::ToggleButton> dontAskToggle;
    if (itemsLeft >= 2)
    {
        dontAskToggle = std::make_shared<juce::ToggleButton> ("Don't ask me anymore");
        // The window writes a custom component's name above it; the toggle says it already.
        dontAskToggle->setName ({});
        dontAskToggle->setColour (juce::ToggleButton::textColourId, ThemePalette::textPrimary);
        dontAskToggle->setSize (320, 28);
        prompt->addCustomComponent (dontAskToggle.get());
    }

    prompt->addButton ("Overwrite", answerOverwrite, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Keep both", answerKeepBoth);
    prompt->addButton ("Cancel", answerCancel, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = editor.safeThis, dontAskToggle, promptId] (int result)
                                 {
                                     if (auto* e = safe.getComponent())
                                         DownloadWorkflow (*e).onOverwriteAnswer (
                                             result, dontAskToggle != nullptr && dontAskToggle->getToggleState(), promptId);
                                 }),
                             true);
}

void DownloadWorkflow::onOverwriteAnswer (int result, bool dontAsk, int promptId)
{
    // A prompt whose job has ended, or that another prompt followed, answers nothing.
    if (promptId != editor.overwritePromptAwaited.load())
        return;

    // Written before the signal; the job reads them only after it.
    editor.overwriteDontAsk = dontAsk;
    editor.overwriteAnswer = result;
    editor.overwriteAnswerEvent.signal();
}

void DownloadWorkflow::onPresetDownloaded (const juce::File& file, const juce::String& name, juce::uint8 modelId)
{
    const auto& shown = editor.libraryPane.currentFolder;
    if (shown.isNotEmpty() && juce::File (shown) == file.getParentDirectory() && editor.currentDevice.modelId == modelId)
        editor.libraryPane.addLibraryPreset (readPresetHeader (editor.currentDevice, file));

    editor.setStatusText ("Downloaded " + name + " to library");
}

void DownloadWorkflow::finishDownload (const Outcome& outcome)
{
    // A download cut short while another device became current is kept for
    // its own device, silently: the window now shows the other one.
    if ((outcome.stopped || outcome.interrupted) && editor.currentDevice.deviceKey != outcome.deviceKey)
    {
        storeResume (outcome);
        return;
    }

    editor.libraryPane.deselectAll();
    editor.devicePane.deselectAll();

    const auto saved = TransferJobs::countPresets (outcome.saved);
    if (outcome.stopped)
    {
        editor.setStatusText ("Download stopped - saved " + saved);
    }
    else if (outcome.interrupted)
    {
        storeResume (outcome);
        editor.setStatusText ("Download stopped - " + editor.currentDevice.name + " disconnected (saved " + saved + ")");
    }
    else if (outcome.errorText.isNotEmpty())
    {
        editor.setStatusText (outcome.errorText);
    }
    else if (outcome.cancelled)
    {
        editor.setStatusText ("Download cancelled - saved " + saved);
    }
    else
    {
        editor.setStatusText ("Downloaded " + saved + " to library");
    }
}

void DownloadWorkflow::storeResume (const Outcome& outcome)
{
    TransferJobs (editor).setPendingResume ("Download", outcome.unfinishedNames.size(),
                                            [safe = editor.safeThis, names = outcome.unfinishedNames,
                                             slots = outcome.unfinishedSlots, folder = outcome.folder,
                                             prefix = outcome.addSlotNumPrefix]
                                            {
                                                if (auto* e = safe.getComponent())
                                                    DownloadWorkflow (*e).resumeDownload (names, slots, folder, prefix);
                                            });
    // The record belongs to the device the download was cut off from.
    editor.pendingResume.deviceKey = outcome.deviceKey;
}

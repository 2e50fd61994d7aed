#include "workflows/UploadWorkflow.h"

#include "core/PresetFileReadAhead.h"
#include "core/UploadPlanning.h"
#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/TransferJobs.h"

#include <atomic>
#include <memory>

namespace
{
constexpr int answerCancel = 0;
constexpr int answerOverwrite = 1;
constexpr int answerUseEmptySlots = 2;
} // namespace

void UploadWorkflow::doUpload()
{
    if (! TransferJobs (editor).canStartTransfer())
        return;

    const auto ids = editor.libraryPane.getSelectedLibraryIds();
    if (ids.isEmpty())
    {
        editor.setStatusText ("Select library presets to upload");
        return;
    }

    if (! checkSlotNamesKnown())
        return;

    // Library order, not the order the rows were picked in.
    const auto slotCount = editor.currentDevice.slotCount;
    juce::Array<LibraryPreset> presets;
    bool anyPrefix = false;
    for (const auto& preset : editor.libraryPane.allLibrary)
    {
        if (ids.contains (preset.id))
        {
            presets.add (preset);
            anyPrefix = anyPrefix || parseSlotPrefix (preset.file, slotCount) != -1;
        }
    }

    const auto& table = editor.devicePane.allSlots;
    const auto targets = editor.devicePane.getSelectedSlots();
    const auto plan = targets.isEmpty() ? planUploadSlots (table, presets, anyPrefix, slotCount)
                                        : planUploadSlotsAt (table, presets, targets, anyPrefix, slotCount);

    const auto n = juce::jmin (plan.presets.size(), plan.slots.size());
    if (n >= 1 && countOccupiedSlots (table, plan.slots, n) > 0)
        checkOverwrite (plan.presets, plan.slots, plan.emptySlots);
    else
        runUpload (plan.presets, plan.slots);
}

void UploadWorkflow::checkOverwrite (const juce::Array<LibraryPreset>& presets, const juce::Array<int>& slots,
                                     const juce::Array<int>& emptySlots)
{
    const auto first = slots.getFirst();
    const auto occupied = countOccupiedSlots (editor.devicePane.allSlots, slots, presets.size());
    const auto message = presets.size() == 1
                             ? "Slot " + juce::String (first) + " contains \"" + slotName (first).trimEnd() + "\". Overwrite it?"
                             : "This upload will overwrite " + juce::String (occupied)
                                   + (occupied == 1 ? " existing preset" : " existing presets");

    auto* prompt = EditorPrompt::create (editor, "Slot occupied", message);
    prompt->addButton ("Overwrite", answerOverwrite, juce::KeyPress (juce::KeyPress::returnKey));
    if (presets.size() > 1)
        prompt->addButton ("Use empty slots", answerUseEmptySlots);
    prompt->addButton ("Cancel", answerCancel, juce::KeyPress (juce::KeyPress::escapeKey));
    OccupiedPrompt asked { presets, slots, emptySlots, slotNames (slots, presets.size()),
                           slotNames (emptySlots, presets.size()), editor.currentDevice.deviceKey };
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = editor.safeThis, asked = std::move (asked)] (int result)
                                 {
                                     if (auto* e = safe.getComponent())
                                         UploadWorkflow (*e).onSlotOccupiedAnswer (result, asked);
                                 }),
                             true);
}

void UploadWorkflow::onSlotOccupiedAnswer (int result, const OccupiedPrompt& asked)
{
    if (result != answerOverwrite && result != answerUseEmptySlots)
    {
        editor.setStatusText ("Upload cancelled");
        return;
    }

    if (editor.currentDevice.deviceKey != asked.deviceKey)
    {
        editor.setStatusText ("Device changed - upload cancelled");
        return;
    }

    // The names may have been lost while the prompt was open (a replug whose list failed).
    if (! TransferJobs (editor).canStartTransfer() || ! checkSlotNamesKnown())
        return;

    const auto overwrite = result == answerOverwrite;
    const auto& slots = overwrite ? asked.slots : asked.emptySlots;
    if (slotNames (slots, asked.presets.size()) != (overwrite ? asked.slotNames : asked.emptySlotNames))
    {
        editor.setStatusText ("Device presets changed - upload cancelled");
        return;
    }

    runUpload (asked.presets, slots);
}

void UploadWorkflow::runUpload (juce::Array<LibraryPreset> presets, juce::Array<int> slots)
{
    if (slots.isEmpty())
    {
        editor.setStatusText ("Device is full - no free slots");
        return;
    }

    const auto count = juce::jmin (presets.size(), slots.size());
    if (count < 1)
        return;

    editor.devicePane.selectSlot (slots.getFirst());

    Job job;
    job.editor = &editor;
    job.count = count;
    job.total = presets.size();
    job.deviceKey = editor.currentDevice.deviceKey;
    for (int i = 0; i < count; ++i)
        job.namesBefore.add (slotName (slots[i]));
    job.presets = std::move (presets);
    job.slots = std::move (slots);
    job.readAhead = startReadAhead (job);

    if (TransferJobs (editor).runTransferJob ([job = std::move (job)] (juce::Thread& thread) { uploadPresetsJob (job, thread); }))
        editor.setStatusText ("Uploading " + TransferJobs::countPresets (count) + "...");

    editor.updateControls();
}

namespace
{
LibraryPreset presetAsSent (const ModelDescriptor& model, LibraryPreset preset, const PresetFileReadAhead::ReadFile& read)
{
    if (read.result != PresetFileReadAhead::Result::preset || read.parts.empty())
        return preset;
    const auto& first = read.parts.front();
    preset.name = readDumpName (model, first.data(), first.size()).value_or (juce::String());
    preset.category = readDumpCategory (model, first.data(), first.size()).value_or (-1);
    return preset;
}
} // namespace

void UploadWorkflow::uploadPresetsJob (const Job& job, juce::Thread& thread)
{
    auto& device = *job.editor->device;
    TransferJobs transfers (*job.editor);
    UploadWorkflow upload (*job.editor);

    Outcome outcome;
    outcome.count = job.count;
    outcome.total = job.total;
    outcome.deviceKey = job.deviceKey;
    int firstUnfinished = job.count;

    const auto readAhead = job.readAhead != nullptr ? job.readAhead : startReadAhead (job);

    transfers.postProgress (0, job.count);
    auto posts = std::make_shared<ItemPosts>();
    int lastStoredSlot = 0;

    for (int i = 0; i < job.count; ++i)
    {
        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            firstUnfinished = i;
            break;
        }

        // Nothing only when told to exit, or unplugged, while the file was
        // still being read: a read that hangs must not hold back the summary.
        const auto* read = readAhead->takeNext (thread, [&device] { return ! device.isConnected(); });
        if (read == nullptr)
        {
            outcome.stopped = thread.threadShouldExit();
            firstUnfinished = i;
            break;
        }

        const auto slot = job.slots[i];
        bool mayHaveStored = false;
        const auto ok = upload.storePreset (job.presets.getReference (i).file, *read, slot, thread, &mayHaveStored);
        // The slot is shown with the name and category that were sent: the
        // file may have changed under the program since it was listed.
        const auto preset = presetAsSent (device.getDescriptor(), job.presets.getReference (i), *read);

        // Acknowledged means stored on the device, whatever comes next: it
        // is shown, counted, and never sent again by a resume.
        if (ok)
        {
            outcome.uploadedSlots.add (slot);
            lastStoredSlot = slot;
        }

        const auto stopped = thread.threadShouldExit();
        const auto goesOn = ! stopped && device.isConnected();

        // One post per item: the stored preset and the progress together.
        // A preset that failed is counted as not uploaded; the job goes on.
        // The progress stays at the items before this one when the job ends here.
        // A store that failed once a part the device may have taken went out
        // (an answer lost, a later part refused, a stop or the device's going
        // before the answer) may have written the slot, whatever the job does
        // next: the slot shows the preset sent, so that nothing is stored
        // over it unasked until the device's names say otherwise.
        if (ok || goesOn || mayHaveStored)
        {
            posts->latest = i + 1;
            transfers.post ([item = ItemDone { ok || mayHaveStored ? slot : 0, preset.name, preset.category, job.deviceKey,
                                               goesOn ? i + 1 : i, job.count, lastStoredSlot },
                             posts, number = i + 1] (PelmoraAudioProcessorEditor& e)
                            { UploadWorkflow (e).onItemDone (item, number == posts->latest, posts->lastShownSlot); });
        }

        if (! goesOn)
        {
            outcome.stopped = stopped;
            firstUnfinished = ok ? i + 1 : i;
            break;
        }
    }

    // Files not taken now never will be. The reader is joined here, off the
    // message thread, unless it is inside a read, which may hang: then it is
    // let go of as the read-ahead goes.
    readAhead->finishReading (thread);

    outcome.interrupted = ! outcome.stopped && firstUnfinished < job.count;
    for (int i = firstUnfinished; i < job.count; ++i)
    {
        outcome.unfinishedPresets.add (job.presets[i]);
        outcome.unfinishedSlots.add (job.slots[i]);
        outcome.unfinishedNamesBefore.add (job.namesBefore[i]);
    }

    transfers.post ([outcome = std::move (outcome)] (PelmoraAudioProcessorEditor& e) { UploadWorkflow (e).finishUpload (outcome); });
}

std::shared_ptr<PresetFileReadAhead> UploadWorkflow::startReadAhead (const Job& job)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < job.count; ++i)
        files.add (job.presets.getReference (i).file);
    return std::make_shared<PresetFileReadAhead> (job.editor->device->getDescriptor(), std::move (files));
}

bool UploadWorkflow::uploadPresetFile (const juce::File& file, int slot, juce::Thread& thread)
{
    return storePreset (file, PresetFileReadAhead::read (editor.device->getDescriptor(), file), slot, thread);
}

bool UploadWorkflow::storePreset (const juce::File& file, const PresetFileReadAhead::ReadFile& read, int slot,
                                  juce::Thread& thread, bool* mayHaveStored)
{
    // Nothing is sent for a file that is no preset; the user learns which file it was.
    auto& device = *editor.device;
    switch (read.result)
    {
        case PresetFileReadAhead::Result::preset:
            return device.storePresetDump (read.parts, slot, thread, mayHaveStored);
        case PresetFileReadAhead::Result::unreadable:
            TransferJobs (editor).postStatus ("Cannot open file: " + file.getFullPathName());
            return false;
        case PresetFileReadAhead::Result::notAPreset:
            TransferJobs (editor).postStatus ("Not a valid " + device.getDescriptor().name + " preset: " + file.getFileName());
            return false;
    }
    return false;
}

void UploadWorkflow::onPresetUploaded (int slot, const juce::String& name, int category, const juce::String& deviceKey)
{
    if (! showStoredPreset (slot, name, category, deviceKey))
        return;
    editor.updateControls();
    editor.devicePane.showSlot (slot);
}

bool UploadWorkflow::showStoredPreset (int slot, const juce::String& name, int category, const juce::String& deviceKey)
{
    if (editor.currentDevice.deviceKey != deviceKey)
        return false;

    // Stored is used, whatever the name: a blank one must never free the slot.
    const auto storedName = DeviceSlot::nameOfStoredPreset (name, editor.currentDevice.nameLength);
    const auto shownCategory = isValidCategory (editor.currentDevice, category) ? category : -1;
    editor.device->getSlotTable().setSlot (slot, storedName, shownCategory);
    editor.devicePane.updateDeviceSlot (slot, storedName, shownCategory);
    return true;
}

void UploadWorkflow::onItemDone (const ItemDone& item, bool isLatest, int& lastShownSlot)
{
    if (item.slot > 0)
        showStoredPreset (item.slot, item.name, item.category, item.deviceKey);
    if (! isLatest)
        return;

    // Scrolling the list costs the window far more than a row: done once for
    // a batch, and only towards a slot not yet shown, so that failed files
    // never pull back a list the user has scrolled.
    editor.updateControls();
    if (item.lastStoredSlot > 0 && item.lastStoredSlot != lastShownSlot
        && editor.currentDevice.deviceKey == item.deviceKey)
    {
        editor.devicePane.showSlot (item.lastStoredSlot);
        lastShownSlot = item.lastStoredSlot;
    }
    editor.statusBar.setProgressText (TransferJobs::formatProgress (item.done, item.count));
}

void UploadWorkflow::finishUpload (const Outcome& outcome)
{
    // Cut short while another device became current: kept for its own
    // device, silently, since the window now shows the other one.
    if ((outcome.stopped || outcome.interrupted) && editor.currentDevice.deviceKey != outcome.deviceKey)
    {
        storeResume (outcome);
        return;
    }

    // A pane without rows waits for the device's own name list; the table
    // would show the device's presets as free.
    if (editor.devicePane.areSlotNamesKnown())
        editor.devicePane.setDeviceSlots (editor.device->getSlotTable().getSlots());
    editor.devicePane.deselectAll();
    editor.libraryPane.deselectAll();

    const auto uploaded = outcome.uploadedSlots.size();
    const auto ofTotal = juce::String (uploaded) + " of " + juce::String (outcome.total);
    const auto& deviceName = editor.currentDevice.name;

    if (outcome.stopped)
    {
        editor.setStatusText ("Upload stopped - uploaded " + ofTotal);
    }
    else if (outcome.interrupted)
    {
        storeResume (outcome);
        editor.setStatusText ("Upload stopped - " + deviceName + " disconnected (uploaded " + ofTotal + ")");
    }
    else if (uploaded == outcome.count)
    {
        editor.setStatusText (makeUploadSummary (outcome.uploadedSlots, outcome.total, deviceName));
    }
    else
    {
        editor.setStatusText ("Uploaded " + ofTotal + (outcome.total == 1 ? " preset to " : " presets to ") + deviceName);
    }

    editor.updateControls();
}

void UploadWorkflow::storeResume (const Outcome& outcome)
{
    if (outcome.unfinishedPresets.isEmpty())
        return;

    TransferJobs (editor).setPendingResume ("Upload", outcome.unfinishedPresets.size(),
                                            [safe = editor.safeThis, presets = outcome.unfinishedPresets,
                                             slots = outcome.unfinishedSlots, names = outcome.unfinishedNamesBefore]
                                            {
                                                if (auto* e = safe.getComponent())
                                                    UploadWorkflow (*e).resumeUpload (presets, slots, names);
                                            });
    // The record belongs to the device the upload was cut off from.
    editor.pendingResume.deviceKey = outcome.deviceKey;
}

void UploadWorkflow::resumeUpload (const juce::Array<LibraryPreset>& presets, const juce::Array<int>& slots,
                                   const juce::StringArray& namesBefore)
{
    if (! checkSlotNamesKnown())
        return;

    // Expected in a slot: what it held when the upload was agreed to, or the
    // preset this upload was storing there when it was cut off.
    bool unexpected = false;
    for (int i = 0; i < juce::jmin (presets.size(), slots.size()); ++i)
    {
        const auto now = slotName (slots[i]);
        if (now.isNotEmpty() && now != namesBefore[i] && now.trimEnd() != presets.getReference (i).name.trimEnd())
            unexpected = true;
    }

    if (unexpected)
        checkOverwrite (presets, slots, emptySlotsFrom (editor.devicePane.allSlots, 1));
    else
        runUpload (presets, slots);
}

juce::String UploadWorkflow::makeUploadSummary (const juce::Array<int>& uploadedSlots, int total, const juce::String& deviceName)
{
    const auto n = uploadedSlots.size();
    const juce::String ending (n == 1 ? "" : "s");

    bool consecutive = n > 2;
    for (int i = 1; consecutive && i < n; ++i)
        consecutive = uploadedSlots[i] == uploadedSlots[i - 1] + 1;

    juce::String list;
    if (consecutive)
    {
        list = juce::String (uploadedSlots.getFirst()) + "..." + juce::String (uploadedSlots.getLast());
    }
    else
    {
        juce::StringArray shown;
        for (int i = 0; i < juce::jmin (n, 10); ++i)
            shown.add (juce::String (uploadedSlots[i]));
        list = shown.joinIntoString (", ");
        if (n > 10)
            list << " ... (" << (n - 10) << " more)";
    }

    const auto skipped = n < total ? " (" + juce::String (total - n) + " skipped)" : juce::String();
    return "Uploaded " + juce::String (n) + " preset" + ending + " to " + deviceName + skipped + ": slot" + ending + " " + list;
}

bool UploadWorkflow::checkSlotNamesKnown()
{
    if (editor.devicePane.areSlotNamesKnown())
        return true;

    // Any slot may hold a preset: none is taken for free, none stored over unasked.
    editor.setStatusText ("Can't upload until the presets of " + editor.currentDevice.name
                          + " have loaded - try Refresh Device");
    return false;
}

juce::String UploadWorkflow::slotName (int slot) const
{
    const auto& table = editor.devicePane.allSlots;
    return slot >= 1 && slot <= table.size() ? table.getReference (slot - 1).name : juce::String();
}

juce::StringArray UploadWorkflow::slotNames (const juce::Array<int>& slots, int count) const
{
    juce::StringArray names;
    for (int i = 0; i < juce::jmin (count, slots.size()); ++i)
        names.add (slotName (slots[i]));
    return names;
}

/*
 * Renames and deletes presets on the connected device. Each action first checks canStartTransfer
 * and asks in a modal prompt. On the answer it checks again that the same device is current, that
 * a transfer may start, and that the slot names still match the ones asked about. Only then does
 * it run a job through TransferJobs; the job talks to the device and posts an outcome back. The
 * finish methods update the slot table and the status line, and the slot table only while the
 * job's device key is still current. showSlotTable copies the table into devicePane but leaves an
 * empty pane empty.
 */
#include "workflows/DevicePresetEdits.h"

#include "core/Sysex.h"
#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/TransferJobs.h"

namespace
{
// The rename prompt keeps JUCE's own look rather than the program's, which
// is also the default look and feel: it carries its own copy of JUCE's.
class PlainPrompt final : public juce::AlertWindow
{
public:
    PlainPrompt (const juce::String& title, const juce::String& message, juce::Component* associated)
        : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, associated)
    {
        // The window draws with its own LookAndFeel_V4 member rather than the program's look.
        setLookAndFeel (&plainLook);
    }

    // The look and feel is detached here because members are destroyed before the AlertWindow
    // base, which would otherwise still point at plainLook.
    ~PlainPrompt() override { setLookAndFeel (nullptr); }

private:
    juce::LookAndFeel_V4 plainLook;
};
} // namespace

//==============================================================================
void DevicePresetEdits::confirmDeviceRename (int slot, const juce::String& name)
{
    if (! TransferJobs (editor).canStartTransfer())
        return;

    // The name is cut to the model's name length; with a nameLength of 16, a 20-character name
    // keeps its first 16 characters.
    const auto newName = name.substring (0, editor.currentDevice.nameLength);
    // A slot outside the table gives an empty oldName, which ends the rename below.
    const auto oldName = namesOf ({ slot })[0];

    // A blank name is none, as the pane has it; an empty one would even
    // leave a name field that the device lists as a free slot.
    if (oldName.isEmpty() || newName.trim().isEmpty() || oldName.trimEnd() == newName)
        return;

    // Passing true as the last argument of enterModalState makes JUCE delete the prompt when it is
    // dismissed.
    auto* prompt = new PlainPrompt ("Rename sound", "Rename \"" + oldName.trimEnd() + "\" to \"" + newName + "\"?", &editor);
    prompt->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = editor.safeThis, slot, newName, oldName, key = editor.currentDevice.deviceKey] (int result)
                                 {
                                     if (auto* e = safe.getComponent())
                                         DevicePresetEdits (*e).onDeviceRenameAnswer (result, slot, newName, oldName, key);
                                 }),
                             true);
}

void DevicePresetEdits::onDeviceRenameAnswer (int result, int slot, const juce::String& newName,
                                              const juce::String& oldName, const juce::String& deviceKey)
{
    if (result != 1)
        return;

    if (editor.currentDevice.deviceKey != deviceKey)
    {
        editor.setStatusText ("Device changed - rename cancelled");
        return;
    }

    if (! TransferJobs (editor).canStartTransfer())
        return;

    // The names were loaded again while the prompt was open: the slot may
    // now hold another preset, which was not the one asked about.
    if (namesOf ({ slot })[0] != oldName)
    {
        editor.setStatusText ("Device presets changed - rename cancelled");
        return;
    }

    // The new name is shown before the job runs. It is rolled back immediately if the job cannot
    // start, or in finishRenameTransfer if the job fails.
    showSlotName (slot, newName);
    startRenameTransfer (slot, newName, oldName);
}

void DevicePresetEdits::startRenameTransfer (int slot, const juce::String& newName, const juce::String& oldName)
{
    // The job holds its own copies of the slot, the names, the key and the current model, which
    // writeDumpName uses.
    RenameJob job { &editor, slot, newName, oldName, editor.currentDevice.deviceKey, editor.currentDevice };

    if (TransferJobs (editor).runTransferJob ([job = std::move (job)] (juce::Thread& thread) { renamePresetJob (job, thread); }))
        editor.setStatusText ("Renaming preset...");
    else
        showSlotName (slot, oldName); // "Can't reach ..." stays

    editor.updateControls();
}

void DevicePresetEdits::renamePresetJob (const RenameJob& job, juce::Thread& thread)
{
    auto& device = *job.editor->device;

    // An empty dump means nothing was received; nothing is stored, and ok stays false.
    auto parts = device.requestPresetDump (job.slot, thread);
    bool ok = false;
    if (! parts.empty())
    {
        // The new name is written into the first part of the dump, and the whole dump is then
        // stored back to the same slot.
        writeDumpName (job.model, parts.front(), job.newName);
        ok = device.storePresetDump (parts, job.slot, thread);
    }

    // Read once, after the store: the store itself gives up on either.
    const auto stopped = thread.threadShouldExit();
    // A stop is never also reported as a disconnection.
    const auto disconnected = ! stopped && ! device.isConnected();

    TransferJobs (*job.editor).post (
        [outcome = RenameOutcome { job.slot, job.newName, job.oldName, ok, stopped, disconnected, job.deviceKey }] (PelmoraAudioProcessorEditor& e)
        { DevicePresetEdits (e).finishRenameTransfer (outcome); });
}

void DevicePresetEdits::finishRenameTransfer (const RenameOutcome& outcome)
{
    // The new device's own name list decides what its pane shows.
    if (editor.currentDevice.deviceKey != outcome.deviceKey)
        return;

    // Selections are cleared on both panes whatever the outcome.
    editor.devicePane.deselectAll();
    editor.libraryPane.deselectAll();

    if (outcome.ok)
    {
        editor.setStatusText ("Renamed slot " + juce::String (outcome.slot) + " to " + outcome.newName.trim());
    }
    else
    {
        // On any failure, the old name is written back into the table and shown.
        showSlotName (outcome.slot, outcome.oldName);
        const auto& name = editor.currentDevice.name;
        if (outcome.stopped)
            editor.setStatusText ("Rename stopped - name rolled back");
        else if (outcome.disconnected)
            editor.setStatusText ("Rename stopped - " + name + " disconnected");
        else
            editor.setStatusText ("Couldn't rename preset on " + name);
    }

    editor.updateControls();
}

juce::StringArray DevicePresetEdits::namesOf (const juce::Array<int>& slots) const
{
    // Slots are 1-based: slot 1 is allSlots[0], and a slot outside the table gives an empty name.
    const auto& table = editor.devicePane.allSlots;
    juce::StringArray names;
    for (const auto slot : slots)
        names.add (slot >= 1 && slot <= table.size() ? table.getReference (slot - 1).name : juce::String());
    return names;
}

void DevicePresetEdits::showSlotName (int slot, const juce::String& name)
{
    editor.device->getSlotTable().setNames ({ slot }, { name });
    showSlotTable();
}

void DevicePresetEdits::showSlotTable()
{
    // A pane without rows waits for the device's own name list: the table
    // then holds no list of the device, and would show its presets as free.
    if (! editor.devicePane.allSlots.isEmpty())
        editor.devicePane.setDeviceSlots (editor.device->getSlotTable().getSlots());
}

//==============================================================================
void DevicePresetEdits::doDelete()
{
    if (! TransferJobs (editor).canStartTransfer())
        return;

    // Only used slots count; a selected free slot is ignored.
    const auto selected = editor.devicePane.getSelectedSlots();
    juce::Array<int> slots;
    for (const auto& entry : editor.devicePane.allSlots)
        if (entry.isUsed() && selected.contains (entry.slot))
            slots.add (entry.slot);

    if (slots.isEmpty())
    {
        editor.setStatusText ("Select device presets to delete");
        return;
    }

    const auto& name = editor.currentDevice.name;
    const auto message = slots.size() == 1 ? "Delete the selected preset from " + name + "?"
                                           : "Delete " + juce::String (slots.size()) + " selected presets from " + name + "?";

    auto* prompt = EditorPrompt::create (editor, "Delete requested", message);
    prompt->addButton ("Delete", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = editor.safeThis, slots, names = namesOf (slots), key = editor.currentDevice.deviceKey] (int result)
                                 {
                                     if (auto* e = safe.getComponent())
                                         DevicePresetEdits (*e).onDeleteAnswer (result, slots, names, key);
                                 }),
                             true);
}

void DevicePresetEdits::onDeleteAnswer (int result, const juce::Array<int>& slots, const juce::StringArray& names,
                                        const juce::String& deviceKey)
{
    // Cancel, a changed device, or a transfer that cannot start all end silently, with no status
    // text.
    if (result != 1 || editor.currentDevice.deviceKey != deviceKey || ! TransferJobs (editor).canStartTransfer())
        return;

    // The names were loaded again while the prompt was open: a slot that
    // now holds another preset was not the one asked about.
    if (namesOf (slots) != names)
    {
        editor.setStatusText ("Device presets changed - delete cancelled");
        return;
    }

    startDeleteTransfer (slots);
}

void DevicePresetEdits::startDeleteTransfer (const juce::Array<int>& slots)
{
    DeleteJob job { &editor, slots, editor.currentDevice.deviceKey, editor.currentDevice.name };

    // Unlike rename, nothing on the pane changes before the job runs; slots are cleared only once
    // the device has acknowledged them.
    if (TransferJobs (editor).runTransferJob ([job = std::move (job)] (juce::Thread& thread) { deleteSlotsJob (job, thread); }))
        editor.setStatusText ("Deleting " + TransferJobs::countPresets (slots.size()) + "...");

    editor.updateControls();
}

void DevicePresetEdits::deleteSlotsJob (const DeleteJob& job, juce::Thread& thread)
{
    auto& device = *job.editor->device;
    TransferJobs transfers (*job.editor);

    DeleteOutcome outcome;
    outcome.total = job.slots.size();
    outcome.deviceKey = job.deviceKey;
    outcome.deviceName = job.deviceName;

    // Progress starts at 0 of total before the first slot is sent.
    transfers.postProgress (0, outcome.total);
    int done = 0;
    for (const auto slot : job.slots)
    {
        // A stop is checked both before and after each slot, so a stop requested during a delete
        // does not start the next slot.
        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            break;
        }

        // Acknowledged means gone from the device, whatever happens next.
        if (device.deleteDeviceSlot (slot, thread))
            outcome.deleted.add (slot);

        if (thread.threadShouldExit())
        {
            outcome.stopped = true;
            break;
        }
        if (! device.isConnected())
        {
            outcome.disconnected = true;
            break;
        }

        // A refused or unanswered slot is simply not counted as deleted.
        transfers.postProgress (++done, outcome.total);
    }

    transfers.post ([outcome = std::move (outcome)] (PelmoraAudioProcessorEditor& e) { DevicePresetEdits (e).finishDeleteTransfer (outcome); });
}

void DevicePresetEdits::finishDeleteTransfer (const DeleteOutcome& outcome)
{
    // Another device's table holds other presets under those slot numbers,
    // and its name is not the one whose presets were deleted.
    const auto sameDevice = editor.currentDevice.deviceKey == outcome.deviceKey;
    if (sameDevice)
    {
        // Only acknowledged slots are cleared; a refused slot keeps its name.
        editor.device->getSlotTable().clearSlots (outcome.deleted);
        showSlotTable();
    }

    editor.devicePane.deselectAll();
    editor.libraryPane.deselectAll();

    const juce::String x (outcome.deleted.size());
    const juce::String y (outcome.total);
    // If the device changed during the job, the status names the job's own device, unless that
    // name was empty.
    const auto& name = sameDevice || outcome.deviceName.isEmpty() ? editor.currentDevice.name : outcome.deviceName;
    // Stop takes precedence over disconnection, and both take precedence over a full or partial
    // result.
    if (outcome.stopped)
        editor.setStatusText ("Delete stopped - deleted " + x + " of " + y);
    else if (outcome.disconnected)
        editor.setStatusText ("Delete stopped - " + name + " disconnected (deleted " + x + " of " + y + ")");
    else if (outcome.deleted.size() == outcome.total)
        editor.setStatusText ("Deleted " + TransferJobs::countPresets (outcome.deleted.size()) + " from " + name);
    else
        editor.setStatusText ("Deleted " + x + " of " + y);

    editor.updateControls();
}

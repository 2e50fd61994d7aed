/*
 * Lets the editor run at most one transfer job at a time. canStartTransfer gates a start, and
 * runTransferJob stops any earlier job before reopening the ports and starting the new one. Jobs
 * report to the window only through post, which queues closures on the editor's JobPosts. One
 * pending-resume record is kept on the editor: it is stored by setPendingResume, taken by
 * offerResume, and checked again in onResumeAnswer once the user answers.
 */
#include "workflows/TransferJobs.h"

#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

bool TransferJobs::canStartTransfer()
{
    // Returns false without a status text when the state is not 1.
    if (editor.connectionState != 1)
        return false;

    if (editor.loadingSlotNames)
    {
        editor.setStatusText ("Loading presets - please wait...");
        return false;
    }

    if (editor.device->isJobRunning())
    {
        editor.setStatusText ("Transfer in progress, please wait");
        return false;
    }
    return true;
}

bool TransferJobs::runTransferJob (MidiDevice::JobFunction job)
{
    // Stopping first means an earlier job's thread is ended before the ports are checked and a new
    // job starts.
    stopTransferJob();

    // The editor closes the ports of an idle device, so this normally reopens them.
    if (! editor.device->ensureConnected())
    {
        editor.setStatusText ("Can't reach " + editor.currentDevice.name + " - try replugging it");
        return false;
    }

    editor.device->startJob (std::move (job));
    return true;
}

void TransferJobs::stopTransferJob()
{
    // The exit flag is raised before the overwrite event wakes a waiting download, so the woken
    // job already sees the flag; stopJob then waits for the thread.
    editor.device->signalJobExit();
    // A download waiting for an overwrite answer waits on this event, not on the device.
    editor.overwriteAnswerEvent.signal();
    editor.device->stopJob();
}

void TransferJobs::post (JobPosts::Post post)
{
    editor.jobPosts.post (std::move (post));
}

void TransferJobs::postStatus (const juce::String& text)
{
    post ([text] (PelmoraAudioProcessorEditor& e) { e.setStatusText (text); });
}

juce::String TransferJobs::formatProgress (int done, int total)
{
    // A total of 0 gives an empty text, which clears the progress shown.
    if (total < 1)
        return {};
    return juce::String (done) + " out of " + juce::String (total) + " done";
}

juce::String TransferJobs::countPresets (int count)
{
    return juce::String (count) + (count == 1 ? " preset" : " presets");
}

void TransferJobs::postProgress (int done, int total)
{
    post ([done, total] (PelmoraAudioProcessorEditor& e) { e.statusBar.setProgressText (formatProgress (done, total)); });
}

void TransferJobs::setPendingResume (const juce::String& kind, int remaining, std::function<void()> resume)
{
    auto& record = editor.pendingResume;
    record.resume = std::move (resume);
    record.remaining = remaining;
    record.kind = kind;
    record.deviceKey = editor.currentDevice.deviceKey;
}

void TransferJobs::offerResume()
{
    // Offered once: whatever the answer, the record is gone.
    const auto record = std::exchange (editor.pendingResume, PendingResume {});

    auto* prompt = EditorPrompt::create (editor, record.kind + " was interrupted",
                                         countPresets (record.remaining) + " left to go.");
    prompt->addButton ("Resume", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    prompt->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [safe = editor.safeThis, resume = record.resume, key = record.deviceKey] (int result)
                                 {
                                     if (safe != nullptr)
                                         TransferJobs (*safe).onResumeAnswer (result, resume, key);
                                 }),
                             true);
}

void TransferJobs::onResumeAnswer (int result, const std::function<void()>& resume, const juce::String& deviceKey)
{
    // The device may have changed during the prompt; canStartTransfer also posts why a resume
    // cannot start.
    if (result != 1 || editor.currentDevice.deviceKey != deviceKey || ! canStartTransfer())
        return;
    if (resume)
        resume();
}

#include "workflows/TransferJobs.h"

#include "workflows/PelmoraAudioProcessorEditor.h"

bool TransferJobs::canStartTransfer()
{
    return false;
}

bool TransferJobs::runTransferJob (MidiDevice::JobFunction)
{
    return false;
}

void TransferJobs::stopTransferJob()
{
    editor.device->signalJobExit();
    // A download waiting for an overwrite answer waits on this event, not on the device.
    editor.overwriteAnswerEvent.signal();
    editor.device->stopJob();
}

void TransferJobs::postStatus (const juce::String& text)
{
    juce::MessageManager::callAsync ([safe = editor.safeThis, text]
                                     {
                                         if (safe != nullptr)
                                             safe->setStatusText (text);
                                     });
}

juce::String TransferJobs::formatProgress (int done, int total)
{
    if (total < 1)
        return {};
    return juce::String (done) + " out of " + juce::String (total) + " done";
}

void TransferJobs::postProgress (int done, int total)
{
    juce::MessageManager::callAsync ([safe = editor.safeThis, done, total]
                                     {
                                         if (safe != nullptr)
                                             safe->statusBar.setProgressText (formatProgress (done, total));
                                     });
}

void TransferJobs::setPendingResume (const juce::String&, int, std::function<void()>) {}

void TransferJobs::offerResume() {}

void TransferJobs::onResumeAnswer (int, const std::function<void()>&, const juce::String&) {}

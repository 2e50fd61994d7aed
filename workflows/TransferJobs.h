#pragma once

#include "core/MidiDevice.h"

#include <functional>

class PelmoraAudioProcessorEditor;

// The editor's side of a transfer job, shared by download, upload, device
// rename and delete: one transfer at a time, starting and stopping the job,
// the two ways a job reports to the window, and the one record of an
// interrupted transfer that is offered again when its device is back.
//
// A job runs on the device's worker thread and reads from the editor only
// what MidiDevice and these posts need; everything it shows goes through
// closures that hold the editor's safeThis and do nothing once it is gone.
class TransferJobs
{
public:
    explicit TransferJobs (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // True when a transfer may start now; otherwise says why, except when not connected.
    bool canStartTransfer();
    // Stops any job, reopens the ports when closed, starts the job; false,
    // with "Can't reach ...", when the device is out of reach.
    bool runTransferJob (MidiDevice::JobFunction job);
    // Wakes every wait of the running job and waits up to 3000 ms for its thread.
    void stopTransferJob();

    // Any thread.
    void postStatus (const juce::String& text);
    void postProgress (int done, int total);

    void setPendingResume (const juce::String& kind, int remaining, std::function<void()> resume);
    void offerResume();
    void onResumeAnswer (int result, const std::function<void()>& resume, const juce::String& deviceKey);

    // "3 out of 12 done"; empty for a total below 1.
    static juce::String formatProgress (int done, int total);

private:
    PelmoraAudioProcessorEditor& editor;
};

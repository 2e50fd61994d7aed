#pragma once

#include "core/MidiDevice.h"
#include "workflows/JobPosts.h"

#include <functional>

class PelmoraAudioProcessorEditor;

// The editor's side of a transfer job, shared by download, upload, device
// rename and delete: one transfer at a time, starting and stopping the job,
// the two ways a job reports to the window, and the one record of an
// interrupted transfer that is offered again when its device is back.
//
// A job is a function built on the message thread that holds copies of all
// it needs (and the deviceKey of currentDevice when its completion must spot a
// change of device). On the worker thread it reads from the editor only the
// device (its waiting requests and its connected flag) and safeThis; what it
// shows goes through closures that hold safeThis and do nothing once the
// editor is gone, the completion last. After each device operation it tells a
// stop (its thread's exit flag) from a lost device (connected is false) from
// a plain failure.
class TransferJobs
{
public:
    explicit TransferJobs (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // True when a transfer may start now: connected, names loaded, no job
    // running. Says why it may not, except when not connected.
    bool canStartTransfer();
    // Stops any job, reopens the ports when closed, starts the job; false,
    // with "Can't reach ...", when the device is out of reach (the job is
    // then destroyed without running and the caller keeps that text).
    bool runTransferJob (MidiDevice::JobFunction job);
    // Wakes every wait of the running job, an overwrite prompt's included,
    // and waits up to 3000 ms for its thread.
    void stopTransferJob();

    // Any thread: what a job shows, run on the message thread after every
    // earlier post of any job, and only while the editor lives.
    void post (JobPosts::Post post);
    void postStatus (const juce::String& text);
    void postProgress (int done, int total);

    // Replaces the stored record; its deviceKey is currentDevice's. A
    // completion that knows its own device overwrites the key afterwards.
    void setPendingResume (const juce::String& kind, int remaining, std::function<void()> resume);
    // Takes the stored record (it is gone whatever the answer) and asks
    // whether to resume it.
    void offerResume();
    // Resumes only for "Resume", with the record's device still current and
    // a transfer allowed.
    void onResumeAnswer (int result, const std::function<void()>& resume, const juce::String& deviceKey);

    // "3 out of 12 done"; empty for a total below 1.
    static juce::String formatProgress (int done, int total);
    // "1 preset", "0 presets", "7 presets".
    static juce::String countPresets (int count);

private:
    PelmoraAudioProcessorEditor& editor;
};

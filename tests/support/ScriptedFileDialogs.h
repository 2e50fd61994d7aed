#pragma once

#include "workflows/FileDialogs.h"

#include <deque>
#include <memory>
#include <vector>

// File dialogs that answer from a script instead of asking anyone, installed
// for the object's lifetime. Each chooser the program opens is recorded and
// takes the next queued answer, delivered later on the message thread as a
// native chooser's would be. A chooser opened with nothing queued stays open
// until answerPending.
class ScriptedFileDialogs final : public FileDialogs
{
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;

    // The next chooser returns these files; an empty list cancels it.
    void queueAnswer (const juce::Array<juce::File>& files);
    void queueCancel() { queueAnswer ({}); }

    // Every chooser opened so far, oldest first.
    const std::vector<Request>& getRequests() const noexcept { return requests; }
    int getPendingCount() const noexcept { return static_cast<int> (pending.size()); }
    // Answers the oldest open chooser; false when none is open.
    bool answerPending (const juce::Array<juce::File>& files);
    // Answers given but not yet handed to the program by the message loop.
    int getUndeliveredCount() const noexcept { return *undelivered; }

    void launch (const Request& request, Completion completion) override;

private:
    void deliver (Completion completion, const juce::Array<juce::File>& files);

    // Shared with the posted answers, which may outlive this object.
    std::shared_ptr<int> undelivered = std::make_shared<int> (0);
    std::vector<Request> requests;
    std::deque<juce::Array<juce::File>> answers;
    std::deque<Completion> pending;

    JUCE_DECLARE_NON_COPYABLE (ScriptedFileDialogs)
};

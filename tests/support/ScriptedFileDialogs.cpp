/*
 * Stands in for the program's file dialogs. launch records each request, then either answers it
 * from the queue of scripted answers or parks its completion until answerPending. Either way the
 * answer goes through deliver, which posts it to the message loop and counts it until it runs.
 */
#include "support/ScriptedFileDialogs.h"

ScriptedFileDialogs::ScriptedFileDialogs()
{
    FileDialogs::install (this);
}

ScriptedFileDialogs::~ScriptedFileDialogs()
{
    FileDialogs::install (nullptr);
}

void ScriptedFileDialogs::queueAnswer (const juce::Array<juce::File>& files)
{
    answers.push_back (files);
}

void ScriptedFileDialogs::launch (const Request& request, Completion completion)
{
    requests.push_back (request);

    if (answers.empty())
    {
        pending.push_back (std::move (completion));
        return;
    }

    const auto files = answers.front();
    answers.pop_front();
    deliver (std::move (completion), files);
}

bool ScriptedFileDialogs::answerPending (const juce::Array<juce::File>& files)
{
    if (pending.empty())
        return false;

    auto completion = std::move (pending.front());
    pending.pop_front();
    deliver (std::move (completion), files);
    return true;
}

void ScriptedFileDialogs::deliver (Completion completion, const juce::Array<juce::File>& files)
{
    // The counter is shared with the posted call, so it stays valid if this object is destroyed
    // before the loop runs that call.
    ++*undelivered;
    juce::MessageManager::callAsync ([completion = std::move (completion), files, count = undelivered]
                                     {
                                         --*count;
                                         if (completion)
                                             completion (files);
                                     });
}

#pragma once

#include <JuceHeader.h>

#include <functional>

// A thread that runs one job function and ends when the function returns.
// The function receives the thread so that it can test its exit flag.
class FunctionThread : public juce::Thread
{
public:
    using Job = std::function<void (juce::Thread&)>;

    // Not started here; the owner calls startThread.
    FunctionThread (const juce::String& name, Job jobFunction);
    ~FunctionThread() override;

    void run() override;

private:
    Job job;

    JUCE_DECLARE_NON_COPYABLE (FunctionThread)
};

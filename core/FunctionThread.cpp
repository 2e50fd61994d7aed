#include "core/FunctionThread.h"

FunctionThread::FunctionThread (const juce::String& name, Job jobFunction)
    : juce::Thread (name), job (std::move (jobFunction))
{
}

FunctionThread::~FunctionThread()
{
    // Owners stop the thread first; this only keeps the job function alive
    // for as long as a forgotten thread could still be using it.
    stopThread (3000);
}

void FunctionThread::run()
{
    if (job)
        job (*this);
}

// Arbitrary saved-state blocks must never crash the processor, and whatever
// it accepts must survive a write and read back unchanged.
#include "core/PelmoraAudioProcessor.h"

#include "FuzzTarget.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    PelmoraAudioProcessor p;
    p.setStateInformation (data, static_cast<int> (std::min<size_t> (size, 1 << 20)));

    juce::MemoryBlock first;
    p.getStateInformation (first);
    PelmoraAudioProcessor copy;
    copy.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    juce::MemoryBlock second;
    copy.getStateInformation (second);
    if (first != second)
        std::abort();
    return 0;
}

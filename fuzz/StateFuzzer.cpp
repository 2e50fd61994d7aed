// Arbitrary saved-state blocks must never crash the processor, and whatever
// it accepts must survive a write and read back unchanged.
#include "app/PelmoraAudioProcessor.h"

#include "FuzzTarget.h"
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer leaves through exit(), after JUCE's own
    // statics are gone, so a static initialiser would tear down into them.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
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

// Arbitrary saved-state blocks must never crash the processor, and whatever
// it accepts must survive a write and read back unchanged.
// Its dictionary (StateFuzzer.dict) holds the XML and state tokens, and the
// character references that can lead a parser past the end of its text.
#include "app/PelmoraAudioProcessor.h"

#include "FuzzTarget.h"
#include <cstdlib>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer)
// New memory filled with a byte other than 0: a parser that steps past the end
// of its text then reads on into the red zone, where it is caught, instead of
// stopping at a zero that happened to follow.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options()
{
    return "malloc_fill_byte=255:max_malloc_fill_size=1048576";
}
 #endif
#endif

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

#pragma once

#include <JuceHeader.h>

class PelmoraAudioProcessor;

// Which processor of this process talks to which physical device. Separate
// processes do not see each other's claims.
class DeviceClaimRegistry
{
public:
    DeviceClaimRegistry() = delete;

    // True when the owner holds the key afterwards. An owner keeps one claim:
    // claiming a free key moves its claim there.
    static bool claimDevice (const PelmoraAudioProcessor* owner, const juce::String& deviceKey);
    static void releaseClaims (const PelmoraAudioProcessor* owner);
    // Empty when the owner holds no claim.
    static juce::String claimedDeviceOf (const PelmoraAudioProcessor* owner);
};

/*
 * Keeps one list, for the whole process, that pairs each device key with the processor owning it,
 * and reads and changes it only under one lock. claimDevice checks the key before the owner, so a
 * key held by another owner is refused, while an owner's own claim moves to any free key.
 * releaseClaims drops the owner's entries and claimedDeviceOf returns its one key.
 */
#include "core/DeviceClaimRegistry.h"

namespace
{
struct Claim
{
    juce::String deviceKey;
    const PelmoraAudioProcessor* owner = nullptr;
};

// Built before any processor exists; the list goes before its lock at exit.
struct Registry
{
    juce::CriticalSection lock;
    juce::Array<Claim> claims;
};

Registry registry;

int indexOfKey (const juce::String& deviceKey)
{
    for (int i = 0; i < registry.claims.size(); ++i)
        if (registry.claims.getReference (i).deviceKey == deviceKey)
            return i;
    return -1;
}

int indexOfOwner (const PelmoraAudioProcessor* owner)
{
    for (int i = 0; i < registry.claims.size(); ++i)
        if (registry.claims.getReference (i).owner == owner)
            return i;
    return -1;
}
} // namespace

bool DeviceClaimRegistry::claimDevice (const PelmoraAudioProcessor* owner, const juce::String& deviceKey)
{
    if (deviceKey.isEmpty())
        return false;

    const juce::ScopedLock sl (registry.lock);

    // A key already held settles the answer: true only when this owner holds it, and nothing
    // changes either way.
    if (const auto held = indexOfKey (deviceKey); held >= 0)
        return registry.claims.getReference (held).owner == owner;

    if (const auto own = indexOfOwner (owner); own >= 0)
        registry.claims.getReference (own).deviceKey = deviceKey;
    else
        registry.claims.add ({ deviceKey, owner });
    return true;
}

void DeviceClaimRegistry::releaseClaims (const PelmoraAudioProcessor* owner)
{
    const juce::ScopedLock sl (registry.lock);
    // Counting down keeps the indexes still to visit valid after a removal.
    for (int i = registry.claims.size(); --i >= 0;)
        if (registry.claims.getReference (i).owner == owner)
            registry.claims.remove (i);
}

juce::String DeviceClaimRegistry::claimedDeviceOf (const PelmoraAudioProcessor* owner)
{
    const juce::ScopedLock sl (registry.lock);
    const auto own = indexOfOwner (owner);
    return own >= 0 ? registry.claims.getReference (own).deviceKey : juce::String();
}

#pragma once

#include <JuceHeader.h>

// "used / total" with a small bar showing how full the device is.
class CapacityMeter : public juce::Component
{
public:
    CapacityMeter();

    void setCounts (int used, int total);

    int getUsed() const noexcept { return used; }
    int getTotal() const noexcept { return total; }

    void paint (juce::Graphics& g) override;

private:
    int used = 0;
    int total = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CapacityMeter)
};

#pragma once

#include <JuceHeader.h>

// The maker's logo and "LIBRARIAN" at the header's left. Lets every press
// through, so the header still drags the window.
class BrandHeaderComponent : public juce::Component
{
public:
    BrandHeaderComponent();

    bool hasLogo() const noexcept { return logo.isValid(); }
    // A null image shows the fallback wordmark instead.
    void setLogo (const juce::Image& image);

    void paint (juce::Graphics& g) override;

private:
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrandHeaderComponent)
};

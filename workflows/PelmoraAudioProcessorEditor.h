#pragma once

#include "app/PelmoraAudioProcessor.h"

class PelmoraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit PelmoraAudioProcessorEditor (PelmoraAudioProcessor& processor);
    ~PelmoraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    PelmoraAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelmoraAudioProcessorEditor)
};

#include "workflows/PelmoraAudioProcessorEditor.h"

PelmoraAudioProcessorEditor::PelmoraAudioProcessorEditor (PelmoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&processorRef.lookAndFeel);
    setSize (processorRef.editorWidth, processorRef.editorHeight);
}

PelmoraAudioProcessorEditor::~PelmoraAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void PelmoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0c0e));
}

void PelmoraAudioProcessorEditor::resized()
{
    processorRef.editorWidth = getWidth();
    processorRef.editorHeight = getHeight();
}

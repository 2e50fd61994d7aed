#include "workflows/PelmoraAudioProcessorEditor.h"

PelmoraAudioProcessorEditor::PelmoraAudioProcessorEditor (PelmoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&processor.lookAndFeel);
    setSize (processor.editorWidth, processor.editorHeight);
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
    processor.editorWidth = getWidth();
    processor.editorHeight = getHeight();
}

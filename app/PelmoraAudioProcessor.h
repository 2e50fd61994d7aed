/*
 * Declares the plugin's processor: a mono or stereo output it only silences, the fields the editor
 * reads and writes directly, and device labels kept as a list keyed by device id. The state save
 * and load methods turn these fields into XML and back. The look and feel becomes the process
 * default in the constructor and is withdrawn in the destructor.
 */
#pragma once

#include "core/DeviceLabel.h"
#include "core/ModelDescriptor.h"
#include "ui/PelmoraLookAndFeel.h"

#include <optional>

// Produces no sound: it owns what outlives an editor and what persists
// between runs, the state "PelmoraState".
class PelmoraAudioProcessor : public juce::AudioProcessor
{
public:
    PelmoraAudioProcessor();
    ~PelmoraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Sets or clears a label; an empty label removes the entry only when it has no productId, and
    // an unknown key with an empty label adds nothing.
    void setDeviceLabel (const juce::String& deviceKey, const juce::String& label);
    // The returned reference points into deviceLabels, so a later add may move the entry and leave
    // it dangling.
    DeviceLabel& getOrAddDeviceLabel (const juce::String& deviceKey);
    DeviceLabel* findDeviceLabel (const juce::String& deviceKey);

    // Read and written directly by the editor on the message thread.
    int editorWidth = 1280;
    int editorHeight = 780;
    juce::StringArray userLibraryFolders;
    juce::StringArray hiddenDefaultLibraryFolders;
    juce::String defaultLibraryFolder;
    juce::String lastFileChooserFolder;
    bool addSlotNumPrefix = false;
    juce::Array<DeviceLabel> deviceLabels;
    std::optional<ModelDescriptor> assignedDevice; // this run only, never saved
    PelmoraLookAndFeel lookAndFeel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelmoraAudioProcessor)
};

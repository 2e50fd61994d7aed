#pragma once

#include "core/SupportedModels.h"

#include <vector>

// One USB MIDI device whose port name is unique among the outputs and the
// inputs, so its two ports can be paired by name; offered in the port picker.
struct UsbPortPair
{
    juce::String inputName;
    juce::String inputIdentifier;
    juce::String outputName;
    juce::String outputIdentifier;
    juce::String deviceKey; // the output identifier
};

// USB ports (identifier holding "vid_") match by vendor and product id plus the
// model name in the port name; other ports by the port name alone.
bool matchesPort (const juce::MidiDeviceInfo& port, const ModelDescriptor& model);

// One copy of a model's entry per matching output and input, paired by
// position, models in the order given.
std::vector<ModelEntry> findModelPorts (const std::vector<ModelEntry>& models,
                                        const juce::Array<juce::MidiDeviceInfo>& outputs,
                                        const juce::Array<juce::MidiDeviceInfo>& inputs);

std::vector<UsbPortPair> findOtherUsbPorts (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                            const juce::Array<juce::MidiDeviceInfo>& inputs);

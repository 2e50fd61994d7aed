#pragma once

#include "core/ModelDescriptor.h"

#include <memory>
#include <vector>

class MidiDevice;

// One row of the model table: the model's constants and the factory of its device.
struct ModelEntry
{
    ModelDescriptor descriptor;
    std::unique_ptr<MidiDevice> (*createDevice) (const ModelDescriptor&) = nullptr;
};

namespace ModelIds
{
// MIDI reserves manufacturer id 0x7D for non-commercial use.
constexpr juce::uint8 manufacturer = 0x7D;
constexpr juce::uint16 usbVendor = 0x1209;
constexpr juce::uint8 tolvane = 0x01;
constexpr juce::uint8 lusko = 0x02;
} // namespace ModelIds

// Fresh copies every call, Tolvane first: the order in which ports are
// matched, hand-picked ports probed and imports tried.
std::vector<ModelEntry> getSupportedModels();

std::unique_ptr<MidiDevice> createTolvaneDevice (const ModelDescriptor& model);
std::unique_ptr<MidiDevice> createLuskoDevice (const ModelDescriptor& model);

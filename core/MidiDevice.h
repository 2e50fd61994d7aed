#pragma once

#include "core/ModelDescriptor.h"

// One synthesizer as the rest of the program sees it.
class MidiDevice : public juce::MidiInputCallback
{
public:
    explicit MidiDevice (ModelDescriptor model);
    ~MidiDevice() override;

    const ModelDescriptor& getDescriptor() const noexcept { return descriptor; }

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override {}

protected:
    ModelDescriptor descriptor;

    JUCE_DECLARE_NON_COPYABLE (MidiDevice)
};

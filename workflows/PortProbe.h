#pragma once

#include "core/PortMatching.h"

#include <JuceHeader.h>

#include <vector>

class PelmoraAudioProcessorEditor;

// The port picker and the probe of a hand-picked USB port: each supported
// model in table order is sent its own device-information request on the
// port; the first that answers is recorded in the port's label, and from
// then on the port is found and connected as that model like any other.
//
// While a probe runs, currentDevice is the previous model with the port's
// identity, the state is 0, the processor claims the port, and the device
// object is one of the model being tried.
class PortProbe
{
public:
    explicit PortProbe (PelmoraAudioProcessorEditor& owner) : editor (owner) {}

    // Ticks each model is given to answer, counted from the tick after its request.
    static constexpr int modelReplyTicks = 20;

    // The timer's only step while a probe runs.
    void probeTick();

    void showMidiDevicePicker();
    void onMidiDevicePicked (int result, juce::AlertWindow* picker, const std::vector<UsbPortPair>& pairs);
    void connectToMidiPort (const UsbPortPair& pair);
    void probeNextModel();
    void onDeviceIdentified();
    void abandonDeviceProbe (const juce::String& statusText);

    // The USB ports the picker offers: those that are not found devices.
    std::vector<UsbPortPair> findPickablePorts() const;

private:
    PelmoraAudioProcessorEditor& editor;
};

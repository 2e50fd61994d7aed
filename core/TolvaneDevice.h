#pragma once

#include "core/MidiDevice.h"

// Serves both supported models; the descriptor decides which one it talks to.
class TolvaneDevice : public MidiDevice
{
public:
    explicit TolvaneDevice (ModelDescriptor model);
    ~TolvaneDevice() override;
};

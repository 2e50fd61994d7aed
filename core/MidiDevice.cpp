#include "core/MidiDevice.h"

MidiDevice::MidiDevice (ModelDescriptor model) : descriptor (std::move (model)) {}

MidiDevice::~MidiDevice() = default;

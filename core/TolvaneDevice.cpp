#include "core/TolvaneDevice.h"

TolvaneDevice::TolvaneDevice (ModelDescriptor model) : MidiDevice (std::move (model)) {}

TolvaneDevice::~TolvaneDevice() = default;

// Arbitrary bytes arriving on a connected device's input port. One device
// hears every input of the run, as a device hears an endless stream, so that
// whatever it collects must stay bounded.
//
// Input: records of a two-byte header and a body. Header byte 0: bit 7 wraps
// the body in the device's own SysEx header and F7 (so that it passes the
// input filter and reaches the handlers), bit 6 takes the collected dump and
// the change flags afterwards, bits 0-3 are the high bits of the body length;
// header byte 1: the low 8 bits of the body length.

#include "core/SupportedModels.h"
#include "core/Sysex.h"
#include "core/TolvaneDevice.h"
#include "support/VirtualMidiPorts.h"

#include <cstdlib>

namespace
{
struct Rig
{
    Rig()
    {
        ports.addOutput ({ model.modelName, "fuzz-out" });
        ports.addInput ({ model.modelName, "fuzz-in" });
        auto descriptor = model;
        descriptor.outputIdentifier = "fuzz-out";
        descriptor.inputIdentifier = "fuzz-in";
        device = std::make_unique<TolvaneDevice> (descriptor);
        if (! device->connectPorts())
            std::abort();
    }

    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
    std::unique_ptr<TolvaneDevice> device;
};

Rig& getRig()
{
    static Rig rig;
    return rig;
}

void checkInvariants (TolvaneDevice& device, const ModelDescriptor& model)
{
    if (device.takeDumpParts().size() > static_cast<size_t> (Sysex::maxDumpParts))
        std::abort();
    if (device.getSlotTable().getSlots().size() != model.slotCount)
        std::abort();
    device.takeSlotsChanged();
    if (device.takeInfoChanged() && device.getDeviceInfo().length() > 12)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& rig = getRig();
    const auto& model = rig.model;

    size_t i = 0;
    while (i + 2 <= size)
    {
        const auto flags = data[i];
        const size_t length = juce::jmin (static_cast<size_t> (((flags & 0x0F) << 8) | data[i + 1]), size - i - 2);
        const auto* body = data + i + 2;
        i += 2 + length;

        std::vector<juce::uint8> bytes;
        if ((flags & 0x80) != 0)
            bytes = { Sysex::start, model.manufacturerId, model.modelId, model.deviceId };
        bytes.insert (bytes.end(), body, body + length);
        if ((flags & 0x80) != 0)
            bytes.push_back (Sysex::end);

        if (! bytes.empty())
            rig.ports.deliver ("fuzz-in", juce::MidiMessage (bytes.data(), static_cast<int> (bytes.size())));

        if ((flags & 0x40) != 0)
            checkInvariants (*rig.device, model);
    }
    return 0;
}

/*
 * Matches MIDI ports to supported models and pairs the remaining USB ports by name. A port whose
 * identifier holds "vid_" is matched on vendor and product id, each written as four lowercase hex
 * digits. Any other port is matched on the model name alone, or on that name with a "-digits"
 * suffix. findModelPorts gathers each model's matching outputs and inputs separately, in port-list
 * order, and pairs the i-th of each. findOtherUsbPorts pairs a USB output with the one input of
 * the same name, when that name is unique in both lists.
 */
#include "core/PortMatching.h"

namespace
{
bool isUsbIdentifier (const juce::String& identifier)
{
    return identifier.containsIgnoreCase ("vid_");
}

juce::String hex4 (juce::uint16 value)
{
    // Padded so the pattern always holds four digits: a vendor id of 0x1a2 becomes "01a2" rather
    // than "1a2".
    return juce::String::toHexString (static_cast<int> (value)).toLowerCase().paddedLeft ('0', 4);
}

bool matchesByName (const juce::String& portName, const juce::String& modelName)
{
    if (portName == modelName)
        return true;

    // "Tolvane-2" is how a second device of one model shows up without USB ids.
    const auto stem = modelName + "-";
    if (! portName.startsWith (stem))
        return false;
    const auto number = portName.substring (stem.length());
    // The suffix must be one or more digits only, so "Tolvane-" and "Tolvane-2b" are both
    // rejected.
    return number.isNotEmpty() && number.containsOnly ("0123456789");
}

juce::StringArray matchingIdentifiers (const juce::Array<juce::MidiDeviceInfo>& ports, const ModelDescriptor& model)
{
    juce::StringArray ids;
    for (const auto& port : ports)
        if (matchesPort (port, model))
            ids.add (port.identifier);
    return ids;
}

int countNamed (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& name)
{
    int count = 0;
    for (const auto& port : ports)
        if (port.name == name)
            ++count;
    return count;
}
} // namespace

bool matchesPort (const juce::MidiDeviceInfo& port, const ModelDescriptor& model)
{
    if (isUsbIdentifier (port.identifier))
    {
        const auto pattern = "vid_" + hex4 (model.usbVendorId) + "&pid_" + hex4 (model.usbProductId);
        return port.identifier.containsIgnoreCase (pattern)
               && (model.modelName.isEmpty() || port.name.containsIgnoreCase (model.modelName));
    }

    return matchesByName (port.name, model.modelName);
}

std::vector<ModelEntry> findModelPorts (const std::vector<ModelEntry>& models,
                                        const juce::Array<juce::MidiDeviceInfo>& outputs,
                                        const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    std::vector<ModelEntry> found;
    for (const auto& model : models)
    {
        const auto outs = matchingIdentifiers (outputs, model.descriptor);
        const auto ins = matchingIdentifiers (inputs, model.descriptor);
        // Surplus ports on either side stay unpaired: two matching outputs and one matching input
        // give one entry, which pairs the first output with that input.
        for (int i = 0; i < juce::jmin (outs.size(), ins.size()); ++i)
        {
            auto entry = model;
            entry.descriptor.outputIdentifier = outs[i];
            entry.descriptor.inputIdentifier = ins[i];
            found.push_back (std::move (entry));
        }
    }
    return found;
}

std::vector<UsbPortPair> findOtherUsbPorts (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                            const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    std::vector<UsbPortPair> pairs;
    for (const auto& output : outputs)
    {
        if (! isUsbIdentifier (output.identifier))
            continue;
        // Two identical devices share a port name; pairing them by name could cross them.
        if (countNamed (outputs, output.name) != 1 || countNamed (inputs, output.name) != 1)
            continue;

        for (const auto& input : inputs)
        {
            if (input.name == output.name)
            {
                // The output identifier is used again as the device key.
                pairs.push_back ({ input.name, input.identifier, output.name, output.identifier, output.identifier });
                break;
            }
        }
    }
    return pairs;
}

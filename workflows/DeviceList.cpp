/*
 * Builds the editor's foundDevices from the current MIDI port lists and reports what was plugged
 * in or out. refreshDeviceList matches ports to the supported models and keeps only USB ports,
 * whose output identifier contains "vid_". It keys each of these by that identifier, then adds
 * ports the user pinned to a model through a label's productId, and finally sets each entry's
 * shown name. reportDeviceChanges compares foundDevices with the knownDevices snapshot written by
 * snapshotKnownDevices. The cached port lists and otherUsbPorts persist in the editor between
 * calls, so the other USB ports are paired again only when the lists change.
 */
#include "workflows/DeviceList.h"

#include "core/MidiPorts.h"
#include "core/PortMatching.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#include <algorithm>

void DeviceList::refreshDeviceList()
{
    auto& e = editor;
    auto& ports = MidiPorts::getCurrent();
    const auto outputs = ports.getAvailableOutputs();
    const auto inputs = ports.getAvailableInputs();

    // Order matters: keepUsbDevices sets the deviceKey that the duplicate check in
    // appendPinnedPorts and the label lookup in applyDeviceLabels rely on.
    e.foundDevices = findModelPorts (getSupportedModels(), outputs, inputs);
    keepUsbDevices (e.foundDevices);
    appendPinnedPorts (outputs, inputs);
    applyDeviceLabels (e.foundDevices);

    // A new label, number or port identifier follows the remembered device.
    if (auto& assigned = e.processorRef.assignedDevice; assigned.has_value())
    {
        for (const auto& entry : e.foundDevices)
        {
            if (entry.descriptor.deviceKey == assigned->deviceKey)
            {
                // The remembered descriptor is replaced with the one found for the same key, so
                // its stored name and identifiers stay current.
                assigned = entry.descriptor;
                break;
            }
        }
    }
}

void DeviceList::appendPinnedPorts (const juce::Array<juce::MidiDeviceInfo>& outputs,
                                    const juce::Array<juce::MidiDeviceInfo>& inputs)
{
    auto& e = editor;
    const auto& labels = e.processorRef.deviceLabels;
    // A label with a productId marks a port the user tied to a model by hand.
    const auto anyPinned = std::any_of (labels.begin(), labels.end(), [] (const DeviceLabel& l) { return l.productId.has_value(); });
    if (! anyPinned)
    {
        // Clearing the caches means that a pin added later compares unequal to any non-empty port
        // list and pairs the ports afresh.
        e.cachedOutputs.clear();
        e.cachedInputs.clear();
        e.otherUsbPorts.clear();
        return;
    }

    // Pairing the other USB ports is only redone when the lists change.
    if (outputs != e.cachedOutputs || inputs != e.cachedInputs)
    {
        e.cachedOutputs = outputs;
        e.cachedInputs = inputs;
        e.otherUsbPorts = findOtherUsbPorts (outputs, inputs);
    }

    const auto models = getSupportedModels();
    for (const auto& pair : e.otherUsbPorts)
    {
        const auto* label = e.processorRef.findDeviceLabel (pair.deviceKey);
        if (label == nullptr || ! label->productId.has_value())
            continue;

        // A port already matched as a supported model is not added a second time.
        const auto alreadyFound = std::any_of (e.foundDevices.begin(), e.foundDevices.end(),
                                               [&pair] (const ModelEntry& entry) { return entry.descriptor.deviceKey == pair.deviceKey; });
        if (alreadyFound)
            continue;

        // The label's productId is looked up among the models' modelIds; a product that matches no
        // model is skipped.
        const auto model = std::find_if (models.begin(), models.end(),
                                         [&label] (const ModelEntry& m) { return m.descriptor.modelId == *label->productId; });
        if (model == models.end())
            continue;

        // The entry copies the model's data but takes its name, identifiers and key from the port
        // pair; applyDeviceLabels later swaps in the label.
        auto entry = *model;
        entry.descriptor.name = pair.outputName;
        entry.descriptor.outputIdentifier = pair.outputIdentifier;
        entry.descriptor.inputIdentifier = pair.inputIdentifier;
        entry.descriptor.deviceKey = pair.deviceKey;
        e.foundDevices.push_back (std::move (entry));
    }
}

void DeviceList::keepUsbDevices (std::vector<ModelEntry>& list)
{
    // remove_if moves the non-USB entries to the end; kept marks where that removed range starts.
    const auto kept = std::remove_if (list.begin(), list.end(), [] (const ModelEntry& entry)
                                      { return ! entry.descriptor.outputIdentifier.containsIgnoreCase ("vid_"); });
    // Any removed entry was a match by port name alone, which silences reportDeviceChanges for
    // this tick.
    editor.nonUsbMatchSeen = kept != list.end();
    list.erase (kept, list.end());

    for (auto& entry : list)
        entry.descriptor.deviceKey = entry.descriptor.outputIdentifier;
}

void DeviceList::applyDeviceLabels (std::vector<ModelEntry>& list)
{
    juce::StringArray names;
    for (auto& entry : list)
    {
        if (const auto* label = editor.processorRef.findDeviceLabel (entry.descriptor.deviceKey);
            label != nullptr && label->label.isNotEmpty())
            entry.descriptor.name = label->label;
        names.add (entry.descriptor.name);
    }

    // Numbering runs after labels are applied, so two devices given the same label are numbered as
    // well.
    numberEqualNames (names);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].descriptor.name = names[static_cast<int> (i)];
}

void DeviceList::numberEqualNames (juce::StringArray& names)
{
    // The counts are taken from an unnumbered copy, so a name changed earlier in the loop does not
    // affect later ones.
    const auto original = names;
    for (int j = 0; j < original.size(); ++j)
    {
        // Example: for ["A","B","A"], j=0 gives total 2 and upToHere 1, so "A 1"; "B" is left as
        // it is; j=2 gives upToHere 2, so "A 2".
        int total = 0, upToHere = 0;
        for (int i = 0; i < original.size(); ++i)
        {
            if (original[i] != original[j])
                continue;
            ++total;
            if (i <= j)
                ++upToHere;
        }
        if (total >= 2)
            names.set (j, original[j] + " " + juce::String (upToHere));
    }
}

void DeviceList::snapshotKnownDevices()
{
    editor.knownDevices.clear();
    for (const auto& entry : editor.foundDevices)
        editor.knownDevices.set (entry.descriptor.deviceKey, entry.descriptor.name);
}

void DeviceList::reportDeviceChanges()
{
    auto& e = editor;
    // While a port matches a model by its name alone the lists tell nothing
    // reliable: no report, and no snapshot either.
    if (e.nonUsbMatchSeen)
        return;

    // The current device's own comings and goings are autoConnect's to report,
    // unless the user has switched automatic connection off.
    const auto isExcluded = [&e] (const juce::String& key)
    { return ! e.userDisconnected && key == e.currentDevice.deviceKey; };
    // The count and keys are read before snapshotKnownDevices below overwrites the snapshot.
    const auto previousCount = e.knownDevices.size();
    const auto knownKeys = e.knownDevices.getAllKeys();

    juce::StringArray plugged, unplugged;
    for (const auto& entry : e.foundDevices)
    {
        const auto& key = entry.descriptor.deviceKey;
        // The key lookup ignores case.
        if (! isExcluded (key) && ! knownKeys.contains (key, true))
            plugged.add (entry.descriptor.name);
    }

    for (int i = 0; i < knownKeys.size(); ++i)
    {
        const auto& key = knownKeys[i];
        const auto present = std::any_of (e.foundDevices.begin(), e.foundDevices.end(),
                                          [&key] (const ModelEntry& entry) { return entry.descriptor.deviceKey == key; });
        // getAllValues and getAllKeys hold the pairs in the same order, so index i gives the name
        // stored for key i.
        if (! isExcluded (key) && ! present)
            unplugged.add (e.knownDevices.getAllValues()[i]);
    }

    snapshotKnownDevices();

    // During a transfer the status line keeps the job's texts; the changes are not told later either.
    if (e.device->isJobRunning())
        return;

    if (const auto text = describeChanges (previousCount, e.foundDevices.empty(), plugged, unplugged); text.isNotEmpty())
        e.setStatusText (text);
}

juce::String DeviceList::describeChanges (int previousCount, bool noneLeft, const juce::StringArray& plugged,
                                          const juce::StringArray& unplugged)
{
    // Only one message is chosen, and plugged-in devices come before unplugged ones: one plug and
    // one unplug in the same tick report only "X plugged in". With a single known device, losing
    // it falls through to "X unplugged".
    if (previousCount >= 2 && noneLeft)
        return "Devices lost - replug your device or restart Pelmora";
    if (plugged.size() == 1)
        return plugged[0] + " plugged in";
    if (plugged.size() >= 2)
        return juce::String (plugged.size()) + " new devices plugged in";
    if (unplugged.size() == 1)
        return unplugged[0] + " unplugged";
    if (unplugged.size() >= 2)
        return juce::String (unplugged.size()) + " devices unplugged";
    return {};
}

/*
 * Probes a USB port the user picked to find which supported model answers on it. The picker offers
 * only ports that are not already found devices, and connectToMidiPort claims the chosen one and
 * resets the editor's connection state. probeNextModel then swaps in a device object of the model
 * at probeIndex and asks it to identify. The editor's timer calls probeTick until that device
 * reports new info, which leads to onDeviceIdentified, or until the model's ticks run out and the
 * next index is tried. Running past the last model, or failing to open the ports, leads to
 * abandonDeviceProbe, which returns to the previous device and releases the claim.
 */
#include "workflows/PortProbe.h"

#include "core/DeviceClaimRegistry.h"
#include "core/MidiPorts.h"
#include "workflows/ConnectionSupervisor.h"
#include "workflows/DeviceList.h"
#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#include <algorithm>

void PortProbe::probeTick()
{
    auto& e = editor;
    // The answer is checked before the tick count, so a reply in the last allowed tick still
    // counts.
    if (e.device->takeInfoChanged())
    {
        onDeviceIdentified();
        return;
    }

    // Ticks 1 to 20 wait, and the 21st moves on, which is about 5.25 seconds at 250 ms per tick.
    if (++e.replyTicks > modelReplyTicks)
    {
        e.device->disconnectPorts();
        ++e.probeIndex;
        probeNextModel();
    }
}

std::vector<UsbPortPair> PortProbe::findPickablePorts() const
{
    auto& ports = MidiPorts::getCurrent();
    auto pairs = findOtherUsbPorts (ports.getAvailableOutputs(), ports.getAvailableInputs());
    const auto& found = editor.foundDevices;
    // Drops each pair whose device key matches a found device's, so a port already recognised is
    // not offered.
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(), [&found] (const UsbPortPair& pair)
                                 {
                                     return std::any_of (found.begin(), found.end(), [&pair] (const ModelEntry& entry)
                                                         { return entry.descriptor.deviceKey == pair.deviceKey; });
                                 }),
                 pairs.end());
    return pairs;
}

void PortProbe::showMidiDevicePicker()
{
    const auto pairs = findPickablePorts();
    const auto returnKey = juce::KeyPress (juce::KeyPress::returnKey);
    const auto escapeKey = juce::KeyPress (juce::KeyPress::escapeKey);

    // With nothing to pick, an OK-only notice is shown, and Return or Escape closes it.
    if (pairs.empty())
    {
        auto* alert = EditorPrompt::create (editor, "No other devices found", "Connect another MIDI device and try again");
        alert->addButton ("OK", 0, returnKey, escapeKey);
        alert->enterModalState (true, nullptr, true);
        return;
    }

    juce::StringArray names;
    for (const auto& pair : pairs)
        names.add (pair.outputName);

    auto* picker = EditorPrompt::create (editor, "Choose another MIDI Device", "Select a device you want Pelmora to connect to");
    picker->addComboBox ("device", names);
    picker->addButton ("Connect", 1, returnKey);
    picker->addButton ("Cancel", 0, escapeKey);

    // The picker is held through a SafePointer because the callback reads its combo box after the
    // modal loop. The pairs are captured by value, so indexes match the names shown.
    juce::Component::SafePointer<juce::AlertWindow> safePicker (picker);
    picker->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = editor.safeThis, safePicker, pairs] (int result)
                                                                  {
                                                                      if (auto* e = safe.getComponent())
                                                                          PortProbe (*e).onMidiDevicePicked (result, safePicker.getComponent(), pairs);
                                                                  }),
                             true);
}

void PortProbe::onMidiDevicePicked (int result, juce::AlertWindow* picker, const std::vector<UsbPortPair>& pairs)
{
    // Only Connect (1) goes on, and Cancel, Escape or a picker already gone leave everything as it
    // is.
    if (result != 1 || picker == nullptr)
        return;

    const auto* box = picker->getComboBoxComponent ("device");
    const auto index = box != nullptr ? box->getSelectedItemIndex() : -1;
    // A missing combo box or an index outside pairs does nothing.
    if (index >= 0 && index < static_cast<int> (pairs.size()))
        connectToMidiPort (pairs[static_cast<size_t> (index)]);
}

void PortProbe::connectToMidiPort (const UsbPortPair& pair)
{
    auto& e = editor;
    // The claim stays held through the probe and after a match, and abandonDeviceProbe releases
    // it.
    DeviceClaimRegistry::claimDevice (&e.processorRef, pair.deviceKey);
    // Kept so abandonDeviceProbe can return to it.
    e.previousDevice = e.currentDevice;
    e.userDisconnected = false;

    e.stopTransferJob();
    e.device->disconnectPorts();
    e.devicePane.setDeviceSlots ({});

    e.loadingSlotNames = false;
    e.awaitingDeviceInfo = false;
    // Starts at the first model in table order, and a value of 0 or more also marks a running
    // probe.
    e.probeIndex = 0;
    ConnectionSupervisor (e).clearFailures (pair.deviceKey);

    // Only the port fields change, so the model fields stay those of the previous device until a
    // model answers.
    e.currentDevice.name = pair.outputName;
    e.currentDevice.outputIdentifier = pair.outputIdentifier;
    e.currentDevice.inputIdentifier = pair.inputIdentifier;
    e.currentDevice.deviceKey = pair.deviceKey;
    ConnectionSupervisor (e).pushDeviceToViews();

    e.setConnectionState (0);
    e.devicePane.setLoading (true);
    e.setStatusText ("Checking " + pair.outputName + "...");
    probeNextModel();
}

void PortProbe::probeNextModel()
{
    auto& e = editor;
    const auto models = getSupportedModels();
    if (e.probeIndex < 0 || e.probeIndex >= static_cast<int> (models.size()))
    {
        // Reached once every model was tried without an answer, for example index 3 with three
        // models.
        abandonDeviceProbe ("Pelmora couldn't recognize " + e.currentDevice.name);
        return;
    }

    auto entry = models[static_cast<size_t> (e.probeIndex)];
    entry.descriptor.name = e.currentDevice.name;
    entry.descriptor.outputIdentifier = e.currentDevice.outputIdentifier;
    entry.descriptor.inputIdentifier = e.currentDevice.inputIdentifier;
    entry.descriptor.deviceKey = e.currentDevice.deviceKey;

    // The previous device object is kept alive until its replacement is built, then destroyed.
    auto replaced = std::move (e.device);
    e.device = entry.createDevice (entry.descriptor);
    replaced.reset();

    // Ports that fail to open end the whole probe instead of moving on to the next model.
    if (! e.device->connectPorts())
    {
        abandonDeviceProbe ("Couldn't connect to " + e.currentDevice.name + " - its MIDI connection may be in use");
        return;
    }

    e.replyTicks = 0;
    e.device->requestDeviceInfo();
}

void PortProbe::onDeviceIdentified()
{
    auto& e = editor;
    const auto tried = e.device->getDescriptor();
    // Compared before currentDevice is overwritten, so only a model change reapplies the colour
    // and rescans the library.
    const auto modelChanges = tried.modelId != e.currentDevice.modelId;

    // The port is pinned to the model that answered, and stays so across restarts.
    e.processorRef.getOrAddDeviceLabel (tried.deviceKey).productId = tried.modelId;
    // Saved on the processor, so chooseStartDevice starts the next editor with this device.
    e.processorRef.assignedDevice = tried;
    e.currentDevice = tried;

    // The found entry brings the shown name: the port's, the user's label, or a number.
    DeviceList (e).refreshDeviceList();
    ConnectionSupervisor supervisor (e);
    if (const auto entry = supervisor.findFoundDevice (e.currentDevice))
        e.currentDevice = entry->descriptor;

    if (modelChanges)
        supervisor.applyDeviceColour();
    supervisor.pushDeviceToViews();
    if (modelChanges)
        supervisor.rescanLibraryForModel();

    supervisor.showDeviceInfo();

    // The probe ends here, and the slot-name request follows with the reply count reset for it.
    e.probeIndex = -1;
    e.loadingSlotNames = true;
    e.replyTicks = 0;
    e.setConnectionState (1);
    e.devicePane.setLoading (true);
    e.device->requestNameList (e.currentDevice.slotCount);
    e.setStatusText (e.currentDevice.name + " connected");
}

void PortProbe::abandonDeviceProbe (const juce::String& statusText)
{
    auto& e = editor;
    e.device->disconnectPorts();
    // Gives up the claim taken in connectToMidiPort.
    DeviceClaimRegistry::releaseClaims (&e.processorRef);

    // The previous device becomes current again, with closed ports.
    for (auto& entry : getSupportedModels())
    {
        // Matched by model id. If the previous model is not in the table, currentDevice keeps the
        // picked port's identity.
        if (entry.descriptor.modelId == e.previousDevice.modelId)
        {
            entry.descriptor = e.previousDevice;
            e.setCurrentDevice (entry);
            break;
        }
    }

    e.probeIndex = -1;
    e.loadingSlotNames = false;
    // Automatic connection stays off until the user connects again.
    e.userDisconnected = true;
    e.devicePane.setLoading (false);
    e.setConnectionState (0);
    e.setStatusText (statusText);
}

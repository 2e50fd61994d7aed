/*
 * Drives the device connection from a timer: each tick either advances a hand-picked port probe or
 * refreshes the found devices, connects or drops a device and watches for replies. Connection
 * state lives on the editor: 0 none, 1 connected and answering, 2 connected but not answering.
 * Opening a connection first asks for device information; only when it arrives is the name list
 * requested, and its arrival fills the device pane. Both waits share replyTicks and give up after
 * a set number of ticks. Failed opens are counted per key and output, and a device at the limit is
 * passed over until it leaves the list.
 */
#include "workflows/ConnectionSupervisor.h"

#include "core/DeviceClaimRegistry.h"
#include "core/MidiDevice.h"
#include "core/PresetFile.h"
#include "workflows/DeviceList.h"
#include "workflows/EditorLayout.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/PortProbe.h"
#include "workflows/TransferJobs.h"

#include <algorithm>

namespace
{
// Keys in list order, so a reordered list counts as changed.
juce::StringArray keysOf (const std::vector<ModelEntry>& devices)
{
    juce::StringArray keys;
    for (const auto& entry : devices)
        keys.add (entry.descriptor.deviceKey);
    return keys;
}

// Compares element by element and case-sensitively, so order and case both matter.
bool sameKeys (const juce::StringArray& a, const juce::StringArray& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

void ConnectionSupervisor::timerCallback()
{
    // While a hand-picked port is probed nothing else happens on a tick.
    if (editor.probeIndex >= 0)
    {
        PortProbe (editor).probeTick();
        return;
    }

    // Not forced: this acts only when the device's presence and the connection disagree.
    autoConnect (false);
    DeviceList (editor).reportDeviceChanges();
    checkDeviceInfo();
    checkSlotList();

    editor.devicePane.setLoading (editor.connectionState == 1 && editor.loadingSlotNames);
    if (! editor.device->isJobRunning())
        editor.statusBar.setProgressText ({});
    // Runs last, after this tick's replies have been taken, so ports close only once nothing is
    // awaited.
    closeIdlePorts();
}

void ConnectionSupervisor::checkDeviceInfo()
{
    auto& e = editor;
    if (e.device->takeInfoChanged())
    {
        showDeviceInfo();

        // Information that arrives unasked while in state 1 only updates the pill; an awaited
        // reply, or any reply while in state 2, goes on to ask for the name list.
        if (! e.awaitingDeviceInfo && e.connectionState != 2)
            return;

        e.awaitingDeviceInfo = false;
        // A late reply lifts state 2 back to 1 without reopening the ports.
        if (e.connectionState == 2)
        {
            e.setConnectionState (1);
            e.setStatusText (e.currentDevice.name + " reconnected");
        }
        e.loadingSlotNames = true;
        // Restarted so the name-list timeout counts from this request.
        e.replyTicks = 0;
        e.device->requestNameList (e.currentDevice.slotCount);
        return;
    }

    // The increment happens only while a reply is awaited; with a limit of N, the (N + 1)th tick
    // without an answer marks the device not responding and stops the name-list wait too.
    if (e.awaitingDeviceInfo && ++e.replyTicks > infoReplyTicks)
    {
        e.awaitingDeviceInfo = false;
        e.loadingSlotNames = false;
        e.setConnectionState (2);
        e.setStatusText (e.currentDevice.name + " not responding - check device firmware");
    }
}

void ConnectionSupervisor::checkSlotList()
{
    auto& e = editor;
    if (e.device->takeSlotsChanged())
    {
        e.loadingSlotNames = false;
        e.devicePane.setDeviceSlots (e.device->getSlotTable().getSlots());
        e.updateControls();
        // A pending resume is offered only once the slot list is in, and only to the device it was
        // recorded for.
        if (e.pendingResume.resume && e.pendingResume.deviceKey == e.currentDevice.deviceKey)
            TransferJobs (e).offerResume();
        return;
    }

    // The name-list timeout does not count while device information is still awaited, since
    // replyTicks restarts when it arrives.
    if (e.loadingSlotNames && ! e.awaitingDeviceInfo && ++e.replyTicks > nameListTicks)
    {
        e.loadingSlotNames = false;
        // What the table holds now is not the device's list: showing it would
        // offer the device's occupied slots as free.
        markSlotNamesUnknown();
        e.setStatusText ("Couldn't load presets - try Refresh Device");
    }
}

void ConnectionSupervisor::closeIdlePorts()
{
    const auto& e = editor;
    // Ports stay open only while a job runs or a reply is awaited; an answering device with
    // neither has them closed.
    if (e.connectionState == 1 && ! e.device->isJobRunning() && ! e.awaitingDeviceInfo && ! e.loadingSlotNames
        && e.device->isConnected())
        e.device->disconnectPorts();
}

void ConnectionSupervisor::autoConnect (bool force)
{
    auto& e = editor;
    DeviceList (e).refreshDeviceList();
    forgetAbsentFailures();

    // An open device menu is dismissed when the found devices change in number or order, so it
    // never lists a device that has gone.
    if (e.deviceMenuOpen && ! sameKeys (keysOf (e.foundDevices), e.deviceMenuKeys))
    {
        juce::PopupMenu::dismissAllActiveMenus();
        e.deviceMenuOpen = false;
    }

    // After a user disconnect nothing connects automatically, even when forced.
    if (e.userDisconnected)
        return;

    const auto connected = e.connectionState != 0;
    std::optional<ModelEntry> candidate;
    bool found = false;

    if (connected)
    {
        // A label or a number may have been added to or taken from its name.
        if (const auto entry = findFoundDevice (e.currentDevice))
        {
            found = true;
            if (entry->descriptor.name != e.currentDevice.name)
            {
                e.currentDevice.name = entry->descriptor.name;
                pushDeviceToViews();
            }
        }
    }
    else
    {
        for (const auto& entry : e.foundDevices)
        {
            // The first found device whose output identifier contains "vid_" in any case, that is
            // not passed over and that this processor can claim becomes the candidate; the claim
            // is taken here.
            if (entry.descriptor.outputIdentifier.containsIgnoreCase ("vid_") && ! isPassedOver (entry.descriptor)
                && DeviceClaimRegistry::claimDevice (&e.processorRef, entry.descriptor.deviceKey))
            {
                candidate = entry;
                break;
            }
        }
        found = candidate.has_value();
        // With no candidate, the search message shows only when nonUsbMatchSeen is set.
        if (! found && e.nonUsbMatchSeen)
            e.setStatusText ("Looking for devices...");
    }

    // Nothing changes when presence matches connection. Forced, a connected device is reopened,
    // and with nothing found loseDevice runs even if already unconnected.
    if (found == connected && ! force)
        return;

    if (! found)
    {
        loseDevice();
        return;
    }

    // The running job stops before the device is replaced or its ports are reopened; when
    // connected, the current device object is reused.
    e.stopTransferJob();
    if (candidate.has_value())
    {
        e.processorRef.assignedDevice = candidate->descriptor;
        setCurrentDevice (*candidate);
    }
    openDeviceConnection();
}

void ConnectionSupervisor::loseDevice()
{
    auto& e = editor;
    e.device->disconnectPorts();
    // Releasing the claims lets this or another processor claim the device again.
    DeviceClaimRegistry::releaseClaims (&e.processorRef);
    e.loadingSlotNames = false;
    e.awaitingDeviceInfo = false;
    e.setConnectionState (0);
    e.setStatusText (e.currentDevice.name + " disconnected");
}

void ConnectionSupervisor::openDeviceConnection()
{
    auto& e = editor;
    if (e.device->connectPorts())
    {
        // What the device said before the ports reopened answers nothing asked
        // from now on: a list or information not yet taken would pass for the
        // replies awaited below.
        e.device->takeInfoChanged();
        e.device->takeSlotsChanged();
        // A new name list is asked for; until it is complete the old one proves nothing.
        markSlotNamesUnknown();
        e.setConnectionState (1);
        e.loadingSlotNames = true;
        e.awaitingDeviceInfo = true;
        e.devicePane.setLoading (true);
        e.replyTicks = 0;
        // A successful open clears the failure records of every output under this key.
        clearFailures (e.currentDevice.deviceKey);
        e.device->requestDeviceInfo();
        e.setStatusText (e.currentDevice.name + " connected");
        return;
    }

    e.device->disconnectPorts();
    e.loadingSlotNames = false;
    e.awaitingDeviceInfo = false;
    DeviceClaimRegistry::releaseClaims (&e.processorRef);
    e.setConnectionState (0);

    // recordFailure returns the new count: for a limit of 3, the first two failures say "Couldn't
    // connect" and the third onward gives the longer message, after which automatic connection
    // passes the device over.
    const auto failures = recordFailure (e.currentDevice);
    const auto& name = e.currentDevice.name;
    e.setStatusText (failures < failuresBeforeGivingUp ? "Couldn't connect to " + name
                                                       : "Can't reach " + name + " - try replugging it or restarting Pelmora");
}

void ConnectionSupervisor::markSlotNamesUnknown()
{
    if (! editor.devicePane.allSlots.isEmpty())
        editor.devicePane.setDeviceSlots ({});
}

void ConnectionSupervisor::setCurrentDevice (const ModelEntry& entry)
{
    editor.devicePane.setDeviceSlots ({});

    // Compared before currentDevice is overwritten: the accent change and the library rescan
    // follow a change of model, not just of unit.
    const auto modelChanges = entry.descriptor.modelId != editor.currentDevice.modelId;

    // The old device goes only after the new one exists: its destructor
    // stops its job and closes its ports.
    auto replaced = std::move (editor.device);
    editor.device = entry.createDevice (entry.descriptor);
    replaced.reset();

    editor.currentDevice = entry.descriptor;

    if (modelChanges)
        applyDeviceColour();
    pushDeviceToViews();
    if (modelChanges)
        rescanLibraryForModel();
}

void ConnectionSupervisor::pushDeviceToViews()
{
    editor.libraryPane.setDeviceModel (editor.currentDevice);
    editor.devicePane.setDeviceModel (editor.currentDevice);
    editor.connectionPill.setDevice (editor.currentDevice);
    // The pill's width follows its texts: a new label or number must not be cut.
    EditorLayout (editor).layOutHeader();
}

void ConnectionSupervisor::showDeviceInfo()
{
    editor.connectionPill.setDetailText (editor.device->getDeviceInfo());
    EditorLayout (editor).layOutHeader();
}

void ConnectionSupervisor::applyDeviceColour()
{
    // The accent is set on the processor's look and feel, and sendLookAndFeelChange makes the
    // editor's components repaint with it.
    editor.processorRef.lookAndFeel.setAccentColour (juce::Colour (editor.currentDevice.colour));
    editor.sendLookAndFeelChange();
}

void ConnectionSupervisor::rescanLibraryForModel()
{
    // The library pane lists only the current model's presets.
    const auto& folder = editor.libraryPane.currentFolder;
    if (folder.isEmpty())
        return;

    // Rescanning with the new model drops the old model's presets, and the selection is cleared
    // because its rows no longer match.
    editor.libraryPane.setLibraryPresets (scanLibraryFolder (editor.currentDevice, juce::File (folder)));
    editor.libraryPane.list.deselectAllRows();
}

std::optional<ModelEntry> ConnectionSupervisor::findFoundDevice (const ModelDescriptor& descriptor) const
{
    // A descriptor with no output identifier never matches, even when its key is in the list.
    if (descriptor.outputIdentifier.isEmpty())
        return std::nullopt;

    for (const auto& entry : editor.foundDevices)
        if (entry.descriptor.deviceKey == descriptor.deviceKey)
            return entry;
    return std::nullopt;
}

// ---- failure records ----

bool ConnectionSupervisor::isPassedOver (const ModelDescriptor& d) const
{
    const auto& records = editor.failedConnections;
    return std::any_of (records.begin(), records.end(), [&d] (const FailedConnection& r)
                        {
                            // Only records at the limit pass a device over, and both key and
                            // output must match, so the same key on another output is still tried.
                            return r.count >= failuresBeforeGivingUp && r.deviceKey == d.deviceKey
                                   && r.outputIdentifier == d.outputIdentifier;
                        });
}

int ConnectionSupervisor::recordFailure (const ModelDescriptor& d)
{
    auto& records = editor.failedConnections;
    for (auto& r : records)
        if (r.deviceKey == d.deviceKey && r.outputIdentifier == d.outputIdentifier)
            return ++r.count;

    // A first failure adds a record with count 1.
    records.push_back ({ d.deviceKey, d.outputIdentifier, 1 });
    return 1;
}

void ConnectionSupervisor::clearFailures (const juce::String& deviceKey)
{
    auto& records = editor.failedConnections;
    records.erase (std::remove_if (records.begin(), records.end(),
                                   [&deviceKey] (const FailedConnection& r) { return r.deviceKey == deviceKey; }),
                   records.end());
}

void ConnectionSupervisor::forgetAbsentFailures()
{
    auto& records = editor.failedConnections;
    if (records.empty())
        return;

    const auto& found = editor.foundDevices;
    records.erase (std::remove_if (records.begin(), records.end(), [&found] (const FailedConnection& r)
                                   {
                                       // Records whose key is absent from the found devices are
                                       // dropped, so a replugged device starts again from no
                                       // failures.
                                       return std::none_of (found.begin(), found.end(), [&r] (const ModelEntry& entry)
                                                            { return entry.descriptor.deviceKey == r.deviceKey; });
                                   }),
                   records.end());
}

/*
 * Handles the user's choice of device: the popup under the connection pill, the app menu's
 * connect/disconnect toggle, connecting to a chosen entry, and disconnecting. A menu result is
 * looked up in a copy of foundDevices taken when the menu opens, because the list is rebuilt on
 * every timer tick. Connecting claims the device in DeviceClaimRegistry, makes it the processor's
 * assignedDevice, and passes to ConnectionSupervisor to open the ports. Disconnecting sets
 * userDisconnected, releases the claims, and clears assignedDevice.
 */
#include "workflows/DeviceMenu.h"

#include "core/DeviceClaimRegistry.h"
#include "ui/ThemePalette.h"
#include "workflows/ConnectionSupervisor.h"
#include "workflows/DeviceLabelDialogs.h"
#include "workflows/DeviceList.h"
#include "workflows/PelmoraAudioProcessorEditor.h"
#include "workflows/PortProbe.h"

void DeviceMenu::showDeviceDropdown()
{
    auto& e = editor;
    // While probeIndex is non-negative, no menu is shown; the status line names the device being
    // checked.
    if (e.probeIndex >= 0)
    {
        e.setStatusText ("Checking " + e.currentDevice.name + "...");
        return;
    }

    auto menu = buildMenu();

    // deviceMenuOpen is set before the menu appears and is cleared again in
    // handleDeviceMenuResult.
    e.deviceMenuOpen = true;
    e.deviceMenuKeys.clearQuick();
    for (const auto& entry : e.foundDevices)
        e.deviceMenuKeys.add (entry.descriptor.deviceKey);

    const auto options = juce::PopupMenu::Options().withTargetComponent (&e.connectionPill).withDeletionCheck (e);
    // foundDevices is captured by value, so the item IDs keep referring to the entries that were
    // shown.
    menu.showMenuAsync (options, [safe = e.safeThis, devices = e.foundDevices] (int result)
                        {
                            if (auto* owner = safe.getComponent())
                                DeviceMenu (*owner).handleDeviceMenuResult (result, devices);
                        });
}

juce::PopupMenu DeviceMenu::buildMenu() const
{
    const auto& e = editor;
    juce::PopupMenu menu;
    menu.setLookAndFeel (&e.getLookAndFeel());

    if (e.foundDevices.empty())
        menu.addItem (-1, "No Devices Found", false);

    const auto connectedColour = lightenForMenu (e.findColour (accentColourId));
    int id = 0;
    for (const auto& entry : e.foundDevices)
    {
        juce::PopupMenu::Item item (entry.descriptor.name);
        // IDs run from 1 to n in list order, below the fixed 1000-1002 items; the third device is
        // ID 3 and devicesAtOpen[2].
        item.itemID = ++id;
        if (e.connectionState != 0 && entry.descriptor.deviceKey == e.currentDevice.deviceKey)
            item.colour = connectedColour;
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    menu.addItem (chooseOtherItem, "Choose another MIDI Device...");
    if (e.connectionState != 0)
    {
        menu.addSeparator();
        menu.addItem (renameItem, "Rename Device...");
        menu.addItem (disconnectItem, "Disconnect");
    }
    return menu;
}

void DeviceMenu::handleDeviceMenuResult (int result, const std::vector<ModelEntry>& devicesAtOpen)
{
    auto& e = editor;
    e.deviceMenuOpen = false;
    // A result of 0 means the menu was dismissed.
    if (result <= 0)
        return;

    // Rename is handled before the loading check, so it stays available while slot names are
    // loading.
    if (result == renameItem)
    {
        DeviceLabelDialogs (e).showRenameDevice ({});
        return;
    }

    if (e.loadingSlotNames)
    {
        e.setStatusText ("Loading presets - please wait...");
        return;
    }

    if (result == chooseOtherItem)
        PortProbe (e).showMidiDevicePicker();
    else if (result == disconnectItem)
        disconnectDevice();
    else if (result <= static_cast<int> (devicesAtOpen.size()))
        connectToDevice (devicesAtOpen[static_cast<size_t> (result - 1)]);
}

void DeviceMenu::toggleDeviceConnection()
{
    auto& e = editor;
    if (e.connectionState != 0)
    {
        if (e.loadingSlotNames)
            e.setStatusText ("Loading presets - please wait...");
        else
            disconnectDevice();
        return;
    }

    e.userDisconnected = false;
    DeviceList (e).refreshDeviceList();
    // The last current device is reconnected only if it is present again under the same deviceKey.
    if (const auto entry = ConnectionSupervisor (e).findFoundDevice (e.currentDevice))
        connectToDevice (*entry);
    else
        e.setStatusText ("No device found");

    e.updateControls();
    e.repaint();
}

bool DeviceMenu::isWaitingForClaimedDevice (const PelmoraAudioProcessorEditor& editor)
{
    // The processor holds a claim even though nothing is connected.
    return editor.connectionState == 0 && DeviceClaimRegistry::claimedDeviceOf (&editor.processorRef).isNotEmpty();
}

void DeviceMenu::disconnectDevice()
{
    auto& e = editor;
    e.userDisconnected = true;
    // These flags are cleared so that nothing goes on waiting for replies from a device whose
    // ports are being closed.
    e.loadingSlotNames = false;
    e.awaitingDeviceInfo = false;

    // The transfer is stopped before the ports are disconnected.
    e.stopTransferJob();
    e.device->disconnectPorts();
    DeviceClaimRegistry::releaseClaims (&e.processorRef);
    e.processorRef.assignedDevice.reset();

    DeviceList (e).refreshDeviceList();
    e.setConnectionState (0);
    e.setStatusText (e.currentDevice.name + " disconnected");
}

void DeviceMenu::connectToDevice (const ModelEntry& entry)
{
    auto& e = editor;
    // Choosing the device that is already connected does nothing; a current device that is
    // disconnected can still be reconnected.
    if (e.connectionState != 0 && entry.descriptor.deviceKey == e.currentDevice.deviceKey)
        return;

    DeviceClaimRegistry::claimDevice (&e.processorRef, entry.descriptor.deviceKey);
    // The user's choice gives a device that was passed over another chance.
    ConnectionSupervisor (e).clearFailures (entry.descriptor.deviceKey);
    e.processorRef.assignedDevice = entry.descriptor;
    e.userDisconnected = false;

    // Any running job is stopped before setCurrentDevice replaces the device it was working on.
    e.stopTransferJob();
    e.setCurrentDevice (entry);
    ConnectionSupervisor (e).openDeviceConnection();
}

juce::Colour DeviceMenu::lightenForMenu (juce::Colour accent)
{
    // Each channel keeps five sixths of its distance from white: a channel of 0 becomes 255 -
    // 212.5 = 42 after truncation, and 255 stays 255.
    const auto lighten = [] (juce::uint8 c) { return static_cast<juce::uint8> ((int) (255.0f - (float) (255 - c) * 0.8333333f)); };
    return juce::Colour (lighten (accent.getRed()), lighten (accent.getGreen()), lighten (accent.getBlue()), accent.getAlpha());
}

/*
 * Lets the user give the connected device a name of their own, stored in the processor's labels
 * under the device's deviceKey. showRenameDevice opens a modal prompt. Its callback builds a new
 * DeviceLabelDialogs on the editor, if the editor still exists, and calls applyDeviceRename with
 * the key captured when the prompt opened. A label already used by another device, compared
 * without case, leads to showNameTaken. Pressing OK there reopens the rename prompt with the
 * rejected text. When a label is accepted, the device list is rebuilt so the new name reaches the
 * shown name.
 */
#include "workflows/DeviceLabelDialogs.h"

#include "workflows/ConnectionSupervisor.h"
#include "workflows/DeviceList.h"
#include "workflows/EditorPrompt.h"
#include "workflows/PelmoraAudioProcessorEditor.h"

#include <algorithm>

void DeviceLabelDialogs::showRenameDevice (const juce::String& initialText)
{
    auto& e = editor;
    if (e.connectionState == 0)
        return;

    // The key is captured now and carried into the callback, so the label goes to the device that
    // was current at opening even if another one becomes current before the user answers.
    const auto key = e.currentDevice.deviceKey;
    const auto* existing = e.processorRef.findDeviceLabel (key);
    const auto currentLabel = existing != nullptr ? existing->label : juce::String();
    auto* dialog = EditorPrompt::create (e, "Rename Device", {});
    // When reopened from "Name taken", initialText is the rejected label, so the user edits it
    // instead of retyping it.
    dialog->addTextEditor ("label", initialText.isNotEmpty() ? initialText : currentLabel,
                           describeField (currentLabel, e.currentDevice.modelName));
    dialog->setColour (juce::AlertWindow::textColourId, juce::Colour (0xffc6cad1));
    auto* field = dialog->getTextEditor ("label");
    // Typed text is limited to maximumLabelLength (24) characters.
    field->setInputRestrictions (maximumLabelLength);
    dialog->addButton ("Rename", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The SafePointer becomes null if the dialog is deleted before the callback runs, and
    // applyDeviceRename then does nothing.
    juce::Component::SafePointer<juce::AlertWindow> safeDialog (dialog);
    dialog->enterModalState (true,
                             juce::ModalCallbackFunction::create ([safe = e.safeThis, safeDialog, key] (int result)
                                                                  {
                                                                      if (auto* owner = safe.getComponent())
                                                                          DeviceLabelDialogs (*owner).applyDeviceRename (result, safeDialog.getComponent(), key);
                                                                  }),
                             true);
    field->grabKeyboardFocus();
}

juce::String DeviceLabelDialogs::describeField (const juce::String& currentLabel, const juce::String& modelName)
{
    // With label "Desk" and model "X" the hint reads "leave empty for default: X"; with no label
    // it reads "e.g. My X".
    return currentLabel.isNotEmpty() ? "leave empty for default: " + modelName : "e.g. My " + modelName;
}

void DeviceLabelDialogs::applyDeviceRename (int result, juce::AlertWindow* dialog, const juce::String& deviceKey)
{
    // Result 1 is the Rename button or Return; Cancel and Escape give 0.
    if (result != 1 || dialog == nullptr)
        return;

    auto& e = editor;
    // Trimming makes " Desk " count as "Desk" in the clash check and in the stored label.
    const auto newLabel = dialog->getTextEditorContents ("label").trim();

    // Another device's label counts even when that device is not present.
    if (newLabel.isNotEmpty())
    {
        const auto& labels = e.processorRef.deviceLabels;
        // The device's own entry is skipped, so re-entering its current label, even in another
        // case, is not a clash.
        const auto clash = std::any_of (labels.begin(), labels.end(), [&] (const DeviceLabel& l)
                                        { return l.id != deviceKey && l.label.equalsIgnoreCase (newLabel); });
        if (clash)
        {
            showNameTaken (newLabel);
            return;
        }
    }

    e.processorRef.setDeviceLabel (deviceKey, newLabel);
    // The list is rebuilt before the name is copied, so foundDevices already carries the label and
    // any " 1"/" 2" number it now shares with an equal name.
    DeviceList (e).refreshDeviceList();
    // The shown name is taken from foundDevices rather than from newLabel, because it may carry a
    // number or, for an empty label, the default name.
    for (const auto& entry : e.foundDevices)
        if (entry.descriptor.deviceKey == e.currentDevice.deviceKey)
            e.currentDevice.name = entry.descriptor.name;

    ConnectionSupervisor (e).pushDeviceToViews();
    e.setStatusText ("Device renamed to " + e.currentDevice.name);
}

void DeviceLabelDialogs::showNameTaken (const juce::String& rejectedLabel)
{
    auto* alert = EditorPrompt::create (editor, "Name taken", "Another device is already using that name");
    alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    alert->enterModalState (true,
                            juce::ModalCallbackFunction::create ([safe = editor.safeThis, rejectedLabel] (int)
                                                                 {
                                                                     // If the device was disconnected in the meantime,
                                                                     // showRenameDevice returns without opening anything.
                                                                     if (auto* owner = safe.getComponent())
                                                                         DeviceLabelDialogs (*owner).showRenameDevice (rejectedLabel);
                                                                 }),
                            true);
}

/*
 * Builds the shared inputs of the preset pane tests and drives a pane through its public fields.
 * Models come from the supported-model table by id, while slot lists and library rows are made in
 * memory with predictable names and categories. The pane helpers set the model, connection and
 * size, filter by search text, and read back selection and visible rows, choosing device or
 * library members by the pane's kind.
 */
#include "support/PresetPaneFixtures.h"

#include "core/SupportedModels.h"

namespace
{
ModelDescriptor findModel (juce::uint8 modelId)
{
    for (const auto& entry : getSupportedModels())
        if (entry.descriptor.modelId == modelId)
            return entry.descriptor;
    // An id missing from the table gives a default-built descriptor rather than failing.
    return {};
}

juce::File libraryRoot()
{
    // The root follows the path separator so that row paths are absolute on either platform;
    // nothing is created there.
    return juce::File::getSeparatorChar() == '/' ? juce::File ("/lib") : juce::File ("C:\\lib");
}
} // namespace

ModelDescriptor getTolvane()
{
    return findModel (ModelIds::tolvane);
}

ModelDescriptor getLusko()
{
    return findModel (ModelIds::lusko);
}

juce::Array<DeviceSlot> makeEmptySlots (int count)
{
    return makeSlots (count, [] (int) { return false; });
}

juce::Array<DeviceSlot> makeSlots (int count, const std::function<bool (int slot)>& isUsed)
{
    juce::Array<DeviceSlot> slots;
    for (int s = 1; s <= count; ++s)
    {
        DeviceSlot slot;
        slot.slot = s;
        if (isUsed (s))
        {
            slot.name = "Preset " + juce::String (s);
            // Categories cycle from 0 to 18: slot 20 gets (20 - 1) % 19 = 0, as slot 1 does.
            slot.category = (s - 1) % 19;
        }
        slots.add (slot);
    }
    return slots;
}

LibraryPreset makePreset (const juce::String& fileName, const juce::String& name, int category)
{
    LibraryPreset preset;
    // Any dot counts as an extension: "a.b" stays as it is, and "12" becomes "12.syx".
    preset.file = libraryRoot().getChildFile (fileName.contains (".") ? fileName : fileName + ".syx");
    preset.name = name;
    preset.category = category;
    return preset;
}

juce::Array<LibraryPreset> makeLibrary (int count)
{
    juce::Array<LibraryPreset> presets;
    for (int n = 1; n <= count; ++n)
        presets.add (makePreset (juce::String (n), "Preset " + juce::String (n), (n - 1) % 19));
    return presets;
}

void preparePane (PresetPane& pane, const ModelDescriptor& model, int width, int height)
{
    pane.setDeviceModel (model);
    // Only a device pane takes a connection state; a library pane is left unconnected.
    if (pane.kind == PresetPane::Kind::Device)
        pane.setConnectionState (1);
    pane.setSize (width, height);
}

void filterBy (PresetPane& pane, const juce::String& text)
{
    pane.searchField.editor.setText (text, false);
    pane.applyFilter();
}

juce::Array<int> selectedKeys (const PresetPane& pane)
{
    return pane.kind == PresetPane::Kind::Device ? pane.getSelectedSlots() : pane.getSelectedLibraryIds();
}

juce::StringArray visibleNames (const PresetPane& pane)
{
    juce::StringArray names;
    if (pane.kind == PresetPane::Kind::Device)
        for (const auto& slot : pane.visibleSlots)
            names.add (slot.name);
    else
        for (const auto& preset : pane.visibleLibrary)
            names.add (preset.name);
    return names;
}

juce::String describe (const juce::Array<int>& values)
{
    juce::StringArray parts;
    for (auto v : values)
        parts.add (juce::String (v));
    return parts.joinIntoString (", ");
}

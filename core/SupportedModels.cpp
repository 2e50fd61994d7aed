/*
 * Builds the model table. Both models share one descriptor layout (slot count, name field,
 * manufacturer and USB vendor) and differ only in name, model id, index and colour. Each
 * descriptor is built once on first use, and each call of getSupportedModels copies it into a new
 * entry.
 */
#include "core/SupportedModels.h"

#include "core/TolvaneDevice.h"

namespace
{
ModelDescriptor makeDescriptor (const char* modelName, juce::uint8 modelId, int modelIndex, juce::uint32 colour)
{
    ModelDescriptor d;
    d.name = modelName;
    d.modelName = modelName;
    d.slotCount = 360;
    d.nameLength = 24;
    d.nameOffset = 10;
    d.categories = CategoryNames;
    d.manufacturerId = ModelIds::manufacturer;
    d.modelId = modelId;
    d.usbVendorId = ModelIds::usbVendor;
    // The USB product id is the model id itself.
    d.usbProductId = modelId;
    d.modelIndex = modelIndex;
    d.colour = colour;
    d.deviceId = 0;
    return d;
}

const ModelDescriptor& tolvaneDescriptor()
{
    static const ModelDescriptor d = makeDescriptor ("Tolvane", ModelIds::tolvane, 1, 0xFF0089B6);
    return d;
}

const ModelDescriptor& luskoDescriptor()
{
    static const ModelDescriptor d = makeDescriptor ("Lusko", ModelIds::lusko, 2, 0xFF998A78);
    return d;
}
} // namespace

std::unique_ptr<MidiDevice> createTolvaneDevice (const ModelDescriptor& model)
{
    return std::make_unique<TolvaneDevice> (model);
}

std::unique_ptr<MidiDevice> createLuskoDevice (const ModelDescriptor& model)
{
    // Lusko uses the same device class; the descriptor passed in decides which model it talks to.
    return std::make_unique<TolvaneDevice> (model);
}

std::vector<ModelEntry> getSupportedModels()
{
    return { { tolvaneDescriptor(), &createTolvaneDevice }, { luskoDescriptor(), &createLuskoDevice } };
}

/*
 * Pins the table that getSupportedModels returns: two entries in a fixed order, the constants they
 * share, and their own ids, indices and colours. It also checks that every call hands back a fresh
 * copy and that each entry's createDevice builds a TolvaneDevice holding the descriptor it was
 * given. The last test covers the category name lookup and its valid index range.
 */
#include "core/MidiDevice.h"
#include "core/SupportedModels.h"
#include "core/TolvaneDevice.h"

#include <gtest/gtest.h>

TEST (SupportedModels, TableOrderAndConstants)
{
    const auto models = getSupportedModels();
    ASSERT_EQ (models.size(), 2u);
    EXPECT_EQ (models[0].descriptor.name, "Tolvane");
    EXPECT_EQ (models[1].descriptor.name, "Lusko");

    for (const auto& entry : models)
    {
        const auto& d = entry.descriptor;
        SCOPED_TRACE (d.name);
        EXPECT_EQ (d.modelName, d.name);
        EXPECT_EQ (d.slotCount, 360);
        EXPECT_EQ (d.nameLength, 24);
        EXPECT_EQ (d.nameOffset, 10);
        EXPECT_EQ (d.categories, CategoryNames);
        EXPECT_EQ (d.usbProductId, d.modelId);
        EXPECT_EQ (d.manufacturerId, models[0].descriptor.manufacturerId);
        EXPECT_EQ (d.usbVendorId, models[0].descriptor.usbVendorId);
        EXPECT_EQ (d.deviceId, 0);
        // Table entries describe a model rather than a connected unit, so the device id is 0 and
        // the identifiers and key are empty.
        EXPECT_TRUE (d.outputIdentifier.isEmpty() && d.inputIdentifier.isEmpty() && d.deviceKey.isEmpty());
    }
    EXPECT_NE (models[0].descriptor.modelId, models[1].descriptor.modelId);
    EXPECT_EQ (models[0].descriptor.modelIndex, 1);
    EXPECT_EQ (models[1].descriptor.modelIndex, 2);
    EXPECT_EQ (models[0].descriptor.colour, 0xFF0089B6u);
    EXPECT_EQ (models[1].descriptor.colour, 0xFF998A78u);
}

TEST (SupportedModels, EveryCallReturnsIndependentCopies)
{
    auto first = getSupportedModels();
    // Changes to one returned copy, down to clearing its category list, must not show in the next
    // call; 19 is the full category count.
    first[0].descriptor.name = "Changed";
    first[0].descriptor.outputIdentifier = "out";
    first[1].descriptor.categories.clear();

    const auto second = getSupportedModels();
    EXPECT_EQ (second[0].descriptor.name, "Tolvane");
    EXPECT_TRUE (second[0].descriptor.outputIdentifier.isEmpty());
    EXPECT_EQ (second[1].descriptor.categories.size(), 19);
}

TEST (SupportedModels, FactoriesBuildTolvaneDevicesForTheGivenDescriptor)
{
    const auto models = getSupportedModels();
    // The copy differs from the table entry only in name and key, so the device must keep the
    // caller's descriptor rather than the table's.
    auto copy = models[1].descriptor;
    copy.name = "My Lusko";
    copy.deviceKey = "key";

    auto device = models[1].createDevice (copy);
    ASSERT_NE (dynamic_cast<TolvaneDevice*> (device.get()), nullptr);
    EXPECT_EQ (device->getDescriptor().modelIndex, 2);
    EXPECT_EQ (device->getDescriptor().modelId, models[1].descriptor.modelId);
    EXPECT_EQ (device->getDescriptor().name, "My Lusko");
    EXPECT_EQ (device->getDescriptor().deviceKey, "key");

    // The first entry's factory likewise builds a TolvaneDevice.
    auto first = models[0].createDevice (models[0].descriptor);
    EXPECT_NE (dynamic_cast<TolvaneDevice*> (first.get()), nullptr);
}

TEST (Categories, NamesAndValidity)
{
    const auto model = getSupportedModels()[0].descriptor;
    struct Case { int index; const char* name; bool valid; };
    // Indices 0 to 18 map onto the 19 names; anything outside, down to INT_MIN, gives an empty
    // name and is invalid.
    const Case cases[] = {
        { 0, "Uncategorized", true }, { 1, "Synth", true }, { 9, "Percussive", true }, { 18, "Chord", true },
        { 19, "", false },            { -1, "", false },    { 255, "", false },        { std::numeric_limits<int>::min(), "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (getCategoryName (model, c.index), juce::String (c.name));
        EXPECT_EQ (isValidCategory (model, c.index), c.valid);
    }
    EXPECT_EQ (CategoryNames.size(), 19);
}

#pragma once

#include "core/ModelDescriptor.h"

#include <JuceHeader.h>

// The category filter box of a preset pane: "Category: All" (id 1), then each
// named category of the model at index i as id i + 2.
class CategoryFilter
{
public:
    explicit CategoryFilter (juce::ComboBox& box);

    // Its colours and look, with only "Category: All", chosen.
    void setUp (juce::LookAndFeel& lookAndFeel);

    // Fills the box with the new model's categories. The chosen category
    // means the same only on a device of the same model, so it is kept only
    // when the model id stays; otherwise "Category: All" is chosen.
    void fillFor (const ModelDescriptor& currentModel, const ModelDescriptor& newModel);

private:
    juce::ComboBox& box;

    JUCE_DECLARE_NON_COPYABLE (CategoryFilter)
};

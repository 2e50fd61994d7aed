/*
 * Drives a ComboBox held by reference, so the box must outlive this object. setUp gives it its
 * look, its colours and the single "Category: All" item. fillFor rebuilds the items for a model.
 * None of these changes notifies the box's listeners.
 */
#include "ui/CategoryFilter.h"

#include "ui/ThemePalette.h"

CategoryFilter::CategoryFilter (juce::ComboBox& b) : box (b) {}

void CategoryFilter::setUp (juce::LookAndFeel& lookAndFeel)
{
    box.setLookAndFeel (&lookAndFeel);
    box.addItem ("Category: All", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centredLeft);
    box.setColour (juce::ComboBox::backgroundColourId, ThemePalette::sunken);
    box.setColour (juce::ComboBox::textColourId, ThemePalette::textPrimary);
    box.setColour (juce::ComboBox::outlineColourId, ThemePalette::lineSubtle);
    box.setColour (juce::ComboBox::arrowColourId, ThemePalette::textMuted);
}

void CategoryFilter::fillFor (const ModelDescriptor& currentModel, const ModelDescriptor& newModel)
{
    // Subtracting 2 turns the chosen id into a category index; "Category: All" (id 1) and a change
    // of model both give -1.
    const auto rememberedIndex = newModel.modelId == currentModel.modelId ? box.getSelectedId() - 2 : -1;
    const auto& categories = newModel.categories;

    box.clear (juce::dontSendNotification);
    box.addItem ("Category: All", 1);
    // Empty names are skipped, but ids still follow i + 2, so {"Bass", "", "Lead"} get ids 2 and
    // 4.
    for (int i = 0; i < categories.size(); ++i)
        if (categories[i].isNotEmpty())
            box.addItem (categories[i], i + 2);

    const auto rememberedId = rememberedIndex + 2;
    // The id check drops a remembered index whose category has no item, such as one with an empty
    // name.
    const auto keep = rememberedIndex >= 0 && rememberedIndex < categories.size()
                      && box.indexOfItemId (rememberedId) >= 0;
    box.setSelectedId (keep ? rememberedId : 1, juce::dontSendNotification);
}

/*
 * Holds the shared table of category names and a bounds-checked lookup into one descriptor's own
 * categories.
 */
#include "core/ModelDescriptor.h"

const juce::StringArray CategoryNames {
    "Uncategorized", "Synth", "Pad",  "Keys",  "Lead",  "Bass", "Organ", "Brass",    "Mallets", "Percussive",
    "Drum",          "Gated", "Atmo", "Vocal", "Noise", "FX",   "Arp",   "Sequence", "Chord"
};

bool isValidCategory (const ModelDescriptor& model, int index)
{
    // The unsigned cast turns -1 into a huge value, so one comparison rejects it. With three
    // categories, index 2 passes and 3 fails.
    return static_cast<unsigned int> (index) < static_cast<unsigned int> (model.categories.size());
}

juce::String getCategoryName (const ModelDescriptor& model, int index)
{
    return isValidCategory (model, index) ? model.categories[index] : juce::String();
}

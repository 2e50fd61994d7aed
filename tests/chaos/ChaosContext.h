#pragma once

#include "ChaosModel.h"
#include "ChaosSettler.h"
#include "ChaosUser.h"
#include "ChaosWorld.h"
#include "support/EditorTestAccess.h"

// What every part of a chaos walk works with.
struct ChaosContext
{
    EditorBench& bench;
    ChaosWorld& world;
    ChaosModel& model;
    ChaosUser& user;
    ChaosSettler& settler;

    PresetPane& library() { return bench.libraryPane(); }
    PresetPane& device() { return bench.devicePane(); }
    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }
    ConnectionState connectionState() { return EditorTestAccess::connectionState (editor()); }
    const ModelDescriptor& currentModel() { return EditorTestAccess::currentDevice (editor()); }
    juce::File shownFolder() { return juce::File (library().currentFolder); }

    // The library files of the selected rows, in library order.
    juce::Array<juce::File> selectedLibraryFiles()
    {
        juce::Array<juce::File> files;
        const auto ids = library().getSelectedLibraryIds();
        for (const auto& p : library().allLibrary)
            if (ids.contains (p.id))
                files.add (p.file);
        return files;
    }

    // The selected device slots that hold a preset, in slot order.
    juce::Array<int> selectedUsedSlots()
    {
        juce::Array<int> slots;
        const auto selected = device().getSelectedSlots();
        for (const auto& s : device().allSlots)
            if (s.name.isNotEmpty() && selected.contains (s.slot))
                slots.add (s.slot);
        return slots;
    }
};

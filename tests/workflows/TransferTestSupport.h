#pragma once

#include "support/DumpFixtures.h"
#include "support/EditorTestAccess.h"
#include "workflows/EditorTestSupport.h"

#include "core/Sysex.h"

#include <gtest/gtest.h>

#include <functional>

// A connected Tolvane with its names shown, for the transfer workflows: the
// scripted user selects device rows, presses buttons and answers prompts,
// and the test reads the files, the window and the emulated synth's record.
class TransferTest : public ::testing::Test
{
protected:
    using Access = EditorTestAccess;
    using Fault = EmulatedSynth::Fault;

    // Change the synth's presets before this: the program starts connecting
    // here, so the names it loads are the synth's from now on, however long
    // the window took to open.
    bool connect()
    {
        bench.startConnectionTimer();
        return bench.waitUntil ([this] { return namesShown() && ! Access::device (editor()).isConnected(); },
                                "the device connected, its names shown and its ports closed again");
    }

    bool namesShown()
    {
        return Access::connectionState (editor()) == 1 && bench.devicePane().allSlots.size() == 360
               && ! Access::loadingSlotNames (editor());
    }

    PelmoraAudioProcessorEditor& editor() { return bench.getEditor(); }
    EmulatedSynth& synth() { return bench.getSynth(); }
    const ModelDescriptor& model() { return synth().getModel(); }
    juce::File shownFolder() { return juce::File (bench.libraryPane().currentFolder); }

    // A named preset of that many parts in the synth's slot.
    SynthProtocol::Dump putPreset (int slot, const juce::String& name, int parts = 2)
    {
        auto dump = makePresetDump (model(), name, parts, 3, 60, slot);
        synth().setPreset (slot, dump);
        return dump;
    }

    // The synth's slot made free, as a delete on the device leaves it.
    void freeSlot (int slot) { synth().setPreset (slot, makePresetDump (model(), {}, 1, 0, 16)); }

    // The synth unplugged and, once the program has seen it go, changed as
    // whileAway says and plugged in again; true once its names are shown
    // again. Prompts left open stay open meanwhile.
    bool replug (const std::function<void()>& whileAway)
    {
        bench.ports.unplug (synth());
        if (! bench.waitUntil ([this] { return Access::connectionState (editor()) == 0; }, "the device seen to go"))
            return false;
        whileAway();
        bench.ports.plugIn (synth());
        return connect();
    }

    // The device rows of these slots, and no others; no filter is set, so row = slot - 1.
    void selectSlots (std::initializer_list<int> slots)
    {
        bench.devicePane().deselectAll();
        for (auto slot : slots)
            bench.devicePane().list.selectRow (slot - 1, true, false);
    }

    bool waitForStatus (const juce::String& text, int timeoutMs = patientWaitMs)
    {
        if (bench.waitUntil ([&] { return bench.getStatusText() == text; }, "the status \"" + text + "\"", timeoutMs))
            return true;
        ADD_FAILURE() << "the status reads \"" << bench.getStatusText() << "\"";
        return false;
    }

    // The stop box is placed as the bar paints, so it is waited for before the click.
    bool pressStopBox()
    {
        auto& bar = bench.statusBar();
        if (! bench.waitUntil ([&] { return ! bar.getStopButtonBounds().isEmpty(); }, "the stop box"))
            return false;
        bench.click (bar, bar.getStopButtonBounds().getCentre());
        return true;
    }

    bool waitForJobEnd (int timeoutMs = patientWaitMs)
    {
        return bench.waitUntil ([&] { return ! Access::device (editor()).isJobRunning(); }, "the job to end", timeoutMs);
    }

    bool waitForPrompt (const juce::String& title, int timeoutMs = patientWaitMs)
    {
        return bench.waitUntil ([&] { return bench.readPrompt().has_value() && bench.readPrompt()->title == title; },
                                "the prompt \"" + title + "\"", timeoutMs);
    }

    bool waitForRequests (juce::uint8 command, int count)
    {
        return bench.waitUntil ([&] { return synth().countReceived (command) >= count; },
                                juce::String (count) + " requests of command " + juce::String (command));
    }

    // The open prompts, oldest first.
    static std::vector<juce::AlertWindow*> findPrompts()
    {
        std::vector<juce::AlertWindow*> prompts;
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = modal.getNumModalComponents(); --i >= 0;)
            if (auto* prompt = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
                prompts.push_back (prompt);
        return prompts;
    }

    // Clicks a button of this prompt, whether or not it is the topmost.
    void pressButtonOf (juce::AlertWindow& prompt, const juce::String& text)
    {
        for (auto* child : prompt.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            {
                juce::Component::SafePointer<juce::Component> watched (&prompt);
                bench.click (*button);
                bench.waitUntil ([&] { return watched == nullptr || ! watched->isCurrentlyModal(); }, "the prompt to close");
                return;
            }
        }
        ADD_FAILURE() << "no button " << text;
    }

    static juce::ToggleButton* findToggle (juce::AlertWindow& prompt)
    {
        for (auto* child : prompt.getChildren())
            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
                return toggle;
        return nullptr;
    }

    // The slot of a 0x12, 0x13 or 0x14 message.
    static int slotOf (const SynthProtocol::Message& m) { return SynthProtocol::slotFromBytes (m[6], m[7]).value_or (0); }

    static juce::MemoryBlock readAll (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    // Every file of the folder, hidden ones included, sorted.
    static juce::StringArray listFolder (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    juce::StringArray libraryRowNames()
    {
        juce::StringArray names;
        for (const auto& row : bench.getLibraryRows())
            names.add (row.name);
        return names;
    }

    juce::String deviceRowName (int slot)
    {
        for (const auto& entry : bench.devicePane().allSlots)
            if (entry.slot == slot)
                return entry.name;
        return "(no row)";
    }

    EditorBench bench { EditorBench::ConnectionTimer::held };
};

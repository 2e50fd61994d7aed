#pragma once

#include "support/EditorBench.h"

#include "core/DeviceSlot.h"
#include "core/PresetFile.h"

// A full slot list: the first `used` slots named "Slot n", the rest free.
inline juce::Array<DeviceSlot> makeSlots (int used, int slotCount = 360)
{
    juce::Array<DeviceSlot> slots;
    for (int s = 1; s <= slotCount; ++s)
        slots.add ({ s, s <= used ? "Slot " + juce::String (s) : juce::String(), s <= used ? 1 : -1 });
    return slots;
}

// Library rows without files behind them: the panes only show them.
inline juce::Array<LibraryPreset> makeLibraryRows (int count)
{
    juce::Array<LibraryPreset> rows;
    for (int i = 0; i < count; ++i)
        rows.add ({ 0, juce::File ("/nowhere/preset" + juce::String (i) + ".syx"), "Preset " + juce::String (i), 1 });
    return rows;
}

// Selects the rows by index, adding to the selection, as a ctrl-click would.
inline void selectRows (PresetPane& pane, std::initializer_list<int> rows)
{
    for (auto row : rows)
        pane.list.selectRow (row, true, false);
}

// A job on the editor's device that runs until it is stopped.
inline void startIdleJob (MidiDevice& device)
{
    device.startJob ([] (juce::Thread& thread)
                     {
                         while (! thread.threadShouldExit())
                             juce::Thread::sleep (5);
                     });
}

// Holds the connection timer from now until the next start of the program.
// Scenarios that set the connection state or the status line by hand hold it
// from the start instead (EditorBench::ConnectionTimer::held): the first tick
// can come before the scenario's first line on a slow machine.
inline void holdConnectionTimer (EditorBench& bench)
{
    bench.getEditor().stopTimer();
}

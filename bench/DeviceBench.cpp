// The device's cost per round trip against an emulated synthesizer that
// answers at once. "threaded" answers on the synth's own thread, as a MIDI
// input thread would; "inline" answers inside the send, so that no thread
// hand-over is measured and what remains is the program's own work plus the
// emulator's.

#include "core/FunctionThread.h"
#include "core/SupportedModels.h"
#include "core/Sysex.h"
#include "core/TolvaneDevice.h"
#include "support/DumpFixtures.h"
#include "support/EmulatedSynth.h"
#include "support/VirtualMidiPorts.h"

#include <benchmark/benchmark.h>

namespace
{
struct BenchRig
{
    explicit BenchRig (bool answerInline)
    {
        synth.fillWithPresets();
        synth.setAnswersInline (answerInline);
        ports.plugIn (synth);
        device = std::make_unique<TolvaneDevice> (synth.describe());
        connected = device->connectPorts();
    }

    // The synth records every message; keep that from growing through a long run.
    void forgetRecords (benchmark::State& state, int64_t iteration)
    {
        if (iteration % 1024 != 0)
            return;
        state.PauseTiming();
        synth.clearRecords();
        state.ResumeTiming();
    }

    const ModelDescriptor model = getSupportedModels()[0].descriptor;
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install { ports };
    EmulatedSynth synth { model };
    std::unique_ptr<TolvaneDevice> device;
    bool connected = false;
    // Never started: the waiting operations only test its exit flag.
    FunctionThread thread { "BenchTransfer", {} };
};

const char* modeName (int64_t answerInline)
{
    return answerInline != 0 ? "inline" : "threaded";
}

void perItem (benchmark::State& state, int64_t itemsPerIteration, const char* counterName)
{
    const auto items = static_cast<double> (state.iterations() * itemsPerIteration);
    state.counters[counterName] = benchmark::Counter (items, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StoreAcknowledgedPart (benchmark::State& state)
{
    BenchRig rig (state.range (0) != 0);
    const auto dump = makePresetDump (rig.model, "Bench Store", 3, 3, 150, 7);
    int64_t n = 0;
    for (auto _ : state)
    {
        if (! rig.device->storePresetDump (dump, 42, rig.thread))
            state.SkipWithError ("store failed");
        rig.forgetRecords (state, ++n);
    }
    state.SetLabel (modeName (state.range (0)));
    perItem (state, 3, "s_per_ack");
}
BENCHMARK (BM_StoreAcknowledgedPart)->Arg (0)->Arg (1)->UseRealTime();

void BM_FetchDump (benchmark::State& state)
{
    BenchRig rig (state.range (0) != 0);
    const int slot = 2; // three parts
    int64_t n = 0;
    for (auto _ : state)
    {
        if (rig.device->requestPresetDump (slot, rig.thread).size() != 3)
            state.SkipWithError ("fetch failed");
        rig.forgetRecords (state, ++n);
    }
    state.SetLabel (modeName (state.range (0)));
    perItem (state, 1, "s_per_dump");
}
BENCHMARK (BM_FetchDump)->Arg (0)->Arg (1)->UseRealTime();

void BM_NameList360 (benchmark::State& state)
{
    BenchRig rig (state.range (0) != 0);
    int64_t n = 0;
    for (auto _ : state)
    {
        rig.device->requestNameList (rig.model.slotCount);
        rig.synth.waitUntilIdle();
        if (! rig.device->takeSlotsChanged())
            state.SkipWithError ("name list not applied");
        rig.forgetRecords (state, ++n);
    }
    state.SetLabel (modeName (state.range (0)));
    perItem (state, 1, "s_per_list");
}
BENCHMARK (BM_NameList360)->Arg (0)->Arg (1)->UseRealTime();

// The program's own share of a name list: three 3852-byte parts parsed and
// applied, with no emulator in the way.
void BM_NameList360Handling (benchmark::State& state)
{
    const auto model = getSupportedModels()[0].descriptor;
    EmulatedSynth synth (model);
    synth.fillWithPresets();
    VirtualMidiPorts ports;
    MidiPorts::ScopedInstall install (ports);
    ports.plugIn (synth);
    TolvaneDevice device (synth.describe());
    device.requestNameList (model.slotCount); // not connected: nothing goes out
    synth.setAnswersInline (true);

    // Record a real answer once, through a connected device.
    {
        TolvaneDevice recorder (synth.describe());
        recorder.connectPorts();
        recorder.requestNameList (model.slotCount);
    }
    std::vector<juce::MidiMessage> parts;
    for (const auto& m : synth.getSent())
        parts.emplace_back (m.data(), static_cast<int> (m.size()));

    for (auto _ : state)
    {
        for (const auto& p : parts)
            device.handleIncomingMidiMessage (nullptr, p);
        benchmark::DoNotOptimize (device.takeSlotsChanged());
    }
    perItem (state, 1, "s_per_list");
}
BENCHMARK (BM_NameList360Handling);
} // namespace
